#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "engine/assets/Bundle.h"
#include "engine/assets/Manifest.h"
#include "engine/assets/PackageTree.h"
#include "engine/assets/SceneDescription.h"
#include "engine/assets/VersionRecord.h"
#include "engine/modules/MetadataImage.h"
#include "startup/AESEncrypt.h"
#include "startup/EncryptionSettings.h"
#include "support/TempDir.h"
#include "support/TextLines.h"

using namespace Engine::Assets;
namespace fs = std::filesystem;
using VornSys::Patch::Encryption::AESEncrypt;
using VornSys::Patch::Encryption::EncryptionSettings;

namespace {

struct RunResult {
    int code = -1;
    std::string output;
};

// Runs the built tool with `args` (no shell), stdout and stderr together in `output`.
RunResult Vornpack(const std::vector<std::string>& args, const fs::path& logFile) {
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        std::vector<char*> argv;
        std::string tool = VORNPACK_PATH;
        argv.push_back(tool.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(tool.c_str(), argv.data());
        _exit(127);
    }
    RunResult r;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.code = WEXITSTATUS(status);
    std::ifstream in(logFile);
    r.output.assign(std::istreambuf_iterator<char>(in), {});
    return r;
}

void WriteText(const fs::path& p, std::string_view text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::vector<uint8_t> ReadAll(const fs::path& p) {
    std::vector<uint8_t> b;
    EXPECT_TRUE(ReadFileBytes(p, b)) << p;
    return b;
}

// Base64 of the UTF-8 bytes of the module password: the key text modules are packed with.
std::string KeyText() {
    std::string pw = EncryptionSettings::ModulePassword();
    std::string out(4 * ((pw.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(pw.data()), static_cast<int>(pw.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

class VornpackTest : public ::testing::Test {
protected:
    VornTest::TempDir dir;
    fs::path src = dir.Path() / "src";
    fs::path server = dir.Path() / "server";
    fs::path builtin = dir.Path() / "builtin";
    fs::path log = dir.Path() / "log.txt";
    std::vector<uint8_t> module{'\x7f', 'E', 'L', 'F', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

    RunResult Run(const std::vector<std::string>& args) { return Vornpack(args, log); }

    void SetUp() override {
        WriteText(src / "Pictures" / "a.png", "not really a picture");
        WriteText(src / "Pictures" / "deep" / "b.jpg", "jpeg");
        WriteText(src / "Scenes" / "Start.scene",
                  R"({"objects":[{"name":"Stage","components":[{"type":"StageLogic","fields":{"speed":2}}]},)"
                  R"({"name":"Light","parent":0,"active":false}]})");
        WriteText(src / "Data" / "song.asset", R"({"type":"SongRecord","fields":{"title":"x"}})");
        WriteText(src / "readme.txt", "raw");
        auto image = Engine::Modules::MetadataImage::Write({"some_symbol"});
        std::ofstream(dir.Path() / "meta.img", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        std::ofstream(dir.Path() / "logic.so", std::ios::binary)
            .write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
        ASSERT_EQ(Run({"keygen", "--private", dir / "key.pem", "--public", dir / "key.pub"}).code, 0);
    }

    std::vector<std::string> BuildArgs() {
        return {"build", "--source", src.string(), "--package", "DefaultPackage", "--version", "1.0.0",
                "--server-out", server.string(), "--builtin-out", builtin.string(), "--private-key", dir / "key.pem",
                "--tag", "Pictures/=buildin,pics", "--tag", "*.txt=docs", "--module", dir / "logic.so",
                "--metadata", dir / "meta.img", "--start-scene", "Scenes/Start.scene"};
    }

    RunResult Verify(const fs::path& tree, std::string key = "") {
        if (key.empty()) key = dir / "key.pub";
        return Run({"verify", "--tree", tree.string(), "--package", "DefaultPackage", "--version", "1.0.0",
                    "--public-key", key});
    }

    PackageManifest ReadManifest(const fs::path& tree) {
        std::vector<uint8_t> rec = ReadAll(tree / "DefaultPackage_1.0.0.version");
        auto record = PackageVersionRecord::Parse(std::string(rec.begin(), rec.end()));
        EXPECT_TRUE(record);
        PackageManifest m;
        std::string error;
        EXPECT_TRUE(ManifestFormat::Read(ReadAll(tree / PackageTree::ManifestFileName("DefaultPackage", record->crc)), m, error))
            << error;
        return m;
    }

    BundleEntry Entry(const fs::path& tree, const PackageManifest& m, const std::string& address) {
        const ManifestAsset* a = m.FindAsset(address);
        EXPECT_NE(a, nullptr) << address;
        std::vector<BundleEntry> entries;
        std::string error;
        EXPECT_TRUE(BundleFormat::Read(ReadAll(tree / m.bundles.at(a->bundle).name), entries, error)) << error;
        for (auto& e : entries)
            if (e.address == address) return e;
        ADD_FAILURE() << address;
        return {};
    }
};

}  // namespace

TEST_F(VornpackTest, BuildThenVerifyBothTrees) {
    auto r = Run(BuildArgs());
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(Verify(server).code, 0) << Verify(server).output;
    r = Run({"verify", "--tree", builtin.string(), "--builtin", "--package", "DefaultPackage", "--public-key",
             dir / "key.pub"});
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(fs::exists(builtin / "BuildinFiles" / "DefaultPackage" / "DefaultPackage_buildin.version"));
    EXPECT_EQ(fs::status(dir.Path() / "key.pem").permissions() & fs::perms::group_all, fs::perms::none);

    PackageManifest m = ReadManifest(server);
    EXPECT_EQ(m.packageName, "DefaultPackage");
    EXPECT_EQ(m.packageVersion, "1.0.0");
    EXPECT_EQ(m.AssemblyAddresses, std::vector<std::string>{"Modules/logic.so.bytes"});
    EXPECT_EQ(m.BundleNameList.size(), m.bundles.size());
    struct Want {
        std::string address;
        EntryKind kind;
        std::vector<std::string> tags;
    } wants[] = {
        {"Pictures/a.png", EntryKind::RawFile, {"buildin", "pics"}},
        {"Pictures/deep/b.jpg", EntryKind::RawFile, {"buildin", "pics"}},
        {"Scenes/Start.scene", EntryKind::Scene, {"buildin"}},
        {"Data/song.asset", EntryKind::Asset, {"buildin"}},
        {"readme.txt", EntryKind::RawFile, {"docs"}},
        {"Modules/logic.so.bytes", EntryKind::RawFile, {"buildin"}},
        {"Metadata/meta.img.bytes", EntryKind::RawFile, {"buildin"}},
        {"_DataConfigs/AppInitDataConfigs.asset", EntryKind::Asset, {"buildin"}},
    };
    EXPECT_EQ(m.assets.size(), std::size(wants));
    for (const auto& w : wants) {
        const ManifestAsset* a = m.FindAsset(w.address);
        ASSERT_NE(a, nullptr) << w.address;
        EXPECT_EQ(a->kind, w.kind) << w.address;
        EXPECT_EQ(m.bundles[a->bundle].tags, w.tags) << w.address;
    }

    auto config = AssetRecord::Parse(
        [&] { auto e = Entry(server, m, "_DataConfigs/AppInitDataConfigs.asset"); return std::string(e.bytes.begin(), e.bytes.end()); }());
    ASSERT_TRUE(config);
    EXPECT_EQ(config->type, "AppInitDataConfigs");
    EXPECT_EQ(config->fields["StartSceneAddress"], "Scenes/Start.scene");
    EXPECT_EQ(config->fields["AotDllList"], nlohmann::ordered_json::array({"Metadata/meta.img.bytes"}));

    // The packed module is the patch format under the key text of the default password.
    BundleEntry packed = Entry(server, m, "Modules/logic.so.bytes");
    ASSERT_GT(packed.bytes.size(), AESEncrypt::AES_HEAD.size());
    EXPECT_EQ(std::string(packed.bytes.begin(), packed.bytes.begin() + 10), "AESEncrypt");
    auto plain = AESEncrypt::Decrypt(std::span(packed.bytes).subspan(10), KeyText());
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, module);
}

TEST_F(VornpackTest, VerifyFailsAfterTampering) {
    ASSERT_EQ(Run(BuildArgs()).code, 0);
    PackageManifest m = ReadManifest(server);
    const std::string bundle = m.bundles[0].name;
    std::vector<uint8_t> rec = ReadAll(server / "DefaultPackage_1.0.0.version");
    std::string manifestName =
        PackageTree::ManifestFileName("DefaultPackage", PackageVersionRecord::Parse(std::string(rec.begin(), rec.end()))->crc);
    auto other = dir.Path() / "other";
    ASSERT_EQ(Run({"keygen", "--private", other / "k.pem", "--public", other / "k.pub"}).code, 1);  // no such folder
    fs::create_directories(other);
    ASSERT_EQ(Run({"keygen", "--private", other / "k.pem", "--public", other / "k.pub"}).code, 0);

    struct Case {
        const char* what;
        std::function<void(const fs::path&)> tamper;
        std::string key;
    } cases[] = {
        {"bundle byte flipped", [&](const fs::path& t) {
             auto b = ReadAll(t / bundle);
             b[b.size() / 2] ^= 1;
             WriteFileAtomic(t / bundle, b);
         }, ""},
        {"bundle cut short", [&](const fs::path& t) { fs::resize_file(t / bundle, 40); }, ""},
        {"bundle missing", [&](const fs::path& t) { fs::remove(t / bundle); }, ""},
        {"manifest byte flipped", [&](const fs::path& t) {
             auto b = ReadAll(t / manifestName);
             b[20] ^= 1;
             WriteFileAtomic(t / manifestName, b);
         }, ""},
        {"signature flipped", [&](const fs::path& t) {
             auto b = ReadAll(t / (manifestName + ".sig"));
             b[0] ^= 1;
             WriteFileAtomic(t / (manifestName + ".sig"), b);
         }, ""},
        {"signature missing", [&](const fs::path& t) { fs::remove(t / (manifestName + ".sig")); }, ""},
        {"record names ../x", [&](const fs::path& t) {
             WriteFileAtomic(t / "DefaultPackage_1.0.0.version", std::string_view(R"({"crc":"../x","size":1,"version":1})"));
         }, ""},
        {"another public key", [](const fs::path&) {}, (other / "k.pub").string()},
        {"malformed public key", [](const fs::path&) {}, "abc"},
    };
    for (const auto& c : cases) {
        fs::path copy = dir.Path() / "copy";
        fs::remove_all(copy);
        fs::copy(server, copy, fs::copy_options::recursive);
        ASSERT_EQ(Verify(copy).code, 0) << c.what;
        c.tamper(copy);
        auto r = Verify(copy, c.key);
        EXPECT_EQ(r.code, 1) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find("vornpack: "), std::string::npos) << c.what;
    }
}

TEST_F(VornpackTest, BuildRefusesUnsafeOrBrokenInput) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::string>&)> change;
    } cases[] = {
        {"file name with a blank", [&](auto&) { WriteText(src / "Pictures" / "a b.png", "x"); }},
        {"broken scene", [&](auto&) { WriteText(src / "Scenes" / "Bad.scene", R"({"objects":[{"name":"A","parent":3}]})"); }},
        {"broken asset record", [&](auto&) { WriteText(src / "Data" / "bad.asset", "[]"); }},
        {"config given twice", [&](auto&) { WriteText(src / "_DataConfigs" / "AppInitDataConfigs.asset", R"({"type":"T","fields":{}})"); }},
        {"package name with _", [](auto& a) { a[4] = "Default_Package"; }},
        {"version ../x", [](auto& a) { a[6] = "../x"; }},
        {"version buildin", [](auto& a) { a[6] = "buildin"; }},
        {"start scene is not a scene", [](auto& a) { a.back() = "readme.txt"; }},
        {"metadata that is no image", [&](auto& a) { a[a.size() - 3] = (dir.Path() / "logic.so").string(); }},
        {"module address climbing", [&](auto& a) { a[a.size() - 5] = (dir.Path() / "logic.so").string() + "=../m"; }},
        {"bad tag", [](auto& a) { a[14] = "Pictures/=bad tag"; }},
        {"missing key", [&](auto& a) { a[12] = (dir.Path() / "nope.pem").string(); }},
        {"public key as private", [&](auto& a) { a[12] = (dir.Path() / "key.pub").string(); }},
        {"server tree is the source", [&](auto& a) { a[8] = src.string(); }},
        {"server tree inside the source", [&](auto& a) { a[8] = (src / "out").string(); }},
        {"built-in tree inside the source", [&](auto& a) { a[10] = (src / "Pictures" / ".." / "b").string(); }},
        {"module password the stage refuses", [](auto& a) { a.insert(a.end(), {"--password", "Otherpasswrd_12"}); }},
    };
    for (const auto& c : cases) {
        fs::remove_all(src);
        fs::remove_all(server);
        SetUp();
        auto args = BuildArgs();
        c.change(args);
        auto r = Run(args);
        EXPECT_EQ(r.code, 1) << c.what << "\n" << r.output;
        EXPECT_FALSE(fs::exists(server / "DefaultPackage_1.0.0.version")) << c.what;
    }
}

TEST_F(VornpackTest, OutsideValuesInMessagesAreCut) {
    const std::string huge(100000, 'P');
    std::vector<std::vector<std::string>> runs = {BuildArgs(), BuildArgs(), BuildArgs()};
    runs[0][4] = huge;                           // package name
    runs[1][14] = "Pictures/=" + huge + " x";    // tag
    runs[2][12] = (dir.Path() / huge).string();  // private key path
    for (const auto& args : runs) {
        auto r = Run(args);
        EXPECT_EQ(r.code, 1) << r.output.substr(0, 300);
        EXPECT_NE(r.output.find("PPPP"), std::string::npos) << r.output.substr(0, 300);
        EXPECT_LE(VornTest::LongestLine(r.output), 4200u);
    }
}

TEST_F(VornpackTest, EncryptAndDecryptModuleFiles) {
    fs::path in = dir.Path() / "logic.so", enc = dir.Path() / "logic.enc", dec = dir.Path() / "logic.dec";
    ASSERT_EQ(Run({"encrypt", in, enc}).code, 0);
    auto e = ReadAll(enc);
    EXPECT_EQ(e.size(), 10u + 32u);  // 17 plain bytes: header and two blocks
    auto viaLibrary = AESEncrypt::Decrypt(std::span(e).subspan(10), KeyText());
    ASSERT_TRUE(viaLibrary);
    EXPECT_EQ(*viaLibrary, module);
    ASSERT_EQ(Run({"decrypt", enc, dec}).code, 0);
    EXPECT_EQ(ReadAll(dec), module);
    EXPECT_EQ(fs::status(dec).permissions() & fs::perms::others_all, fs::perms::none);

    EXPECT_EQ(Run({"encrypt", enc, dir / "twice"}).code, 1);
    EXPECT_EQ(Run({"decrypt", in, dir / "plain"}).code, 1);
    EXPECT_EQ(Run({"decrypt", enc, dir / "wrong", "--password", "Wrongpasswrd_999"}).code, 1);
    EXPECT_FALSE(fs::exists(dir.Path() / "wrong"));
    // Another password and IV on both sides round-trip.
    std::vector<std::string> secrets = {"--password", "Otherpasswrd_123", "--iv", "AAECAwQFBgcICQoLDA0ODw=="};
    auto withSecrets = [&](std::vector<std::string> a) {
        a.insert(a.end(), secrets.begin(), secrets.end());
        return a;
    };
    ASSERT_EQ(Run(withSecrets({"encrypt", in, dir / "o.enc"})).code, 0);
    EXPECT_NE(ReadAll(dir.Path() / "o.enc"), e);
    EXPECT_EQ(Run({"decrypt", dir / "o.enc", dir / "o.bad"}).code, 1);
    ASSERT_EQ(Run(withSecrets({"decrypt", dir / "o.enc", dir / "o.dec"})).code, 0);
    EXPECT_EQ(ReadAll(dir.Path() / "o.dec"), module);
    EXPECT_EQ(Run({"decrypt", enc, dec, "--iv", "not base64"}).code, 1);

    // The stage loads modules only under a password of its form, so the tool packs under no other.
    for (const char* pw : {"", "short", "Otherpasswrd123", "Otherpasswr1_123", "Otherpasswrd_1234"}) {
        auto r = Run({"encrypt", in, dir / "refused.enc", "--password", pw});
        EXPECT_EQ(r.code, 1) << pw;
        EXPECT_NE(r.output.find("module password must be 12 letters, '_' and 3 digits"), std::string::npos) << r.output;
    }
    EXPECT_FALSE(fs::exists(dir.Path() / "refused.enc"));
}

TEST_F(VornpackTest, OutputsReplaceOnlyRegularFiles) {
    fs::path fifo = dir.Path() / "fifo", folder = dir.Path() / "folder", folderLink = dir.Path() / "folder-link";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(folder);
    fs::create_symlink(folder, folderLink);
    fs::path in = dir.Path() / "logic.so", enc = dir.Path() / "logic.enc";
    ASSERT_EQ(Run({"encrypt", in, enc}).code, 0);
    for (const fs::path& target : {fifo, folder, folderLink}) {
        const std::vector<std::vector<std::string>> commands = {
            {"encrypt", in, target},
            {"decrypt", enc, target},
            {"keygen", "--private", target, "--public", dir / "k.pub"},
            {"keygen", "--private", dir / "k.pem", "--public", target},
        };
        for (const auto& args : commands) {
            auto r = Run(args);
            EXPECT_EQ(r.code, 1) << args[0] << " " << target << "\n" << r.output;
            EXPECT_NE(r.output.find(target.string() + " exists and is not a regular file"), std::string::npos)
                << r.output;
        }
    }
    EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(fs::is_symlink(folderLink));
    EXPECT_FALSE(fs::exists(dir.Path() / "k.pem"));

    // A link to a regular file is written through as before: the link is replaced, its file kept.
    fs::path file = dir.Path() / "file", fileLink = dir.Path() / "file-link";
    WriteText(file, "kept");
    fs::create_symlink(file, fileLink);
    EXPECT_EQ(Run({"encrypt", in, fileLink}).code, 0);
    EXPECT_EQ(ReadAll(fileLink).size(), 42u);
    EXPECT_EQ(ReadAll(file).size(), 4u);
}

TEST_F(VornpackTest, KeygenRefusesOneFileForBothKeys) {
    fs::path key = dir.Path() / "both";
    for (const fs::path& publicPath : {key, dir.Path() / "." / "both", dir.Path() / ".." / dir.Path().filename() / "both"}) {
        auto r = Run({"keygen", "--private", key, "--public", publicPath});
        EXPECT_EQ(r.code, 1) << publicPath << "\n" << r.output;
        EXPECT_NE(r.output.find("--private and --public name the same file"), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(key));
    }
    // Also when that file is already there.
    WriteText(key, "old");
    EXPECT_EQ(Run({"keygen", "--private", key, "--public", dir / "./both"}).code, 1);
    EXPECT_EQ(ReadAll(key).size(), 3u);
}

TEST_F(VornpackTest, VerifyNamesAPublicKeyItCannotRead) {
    ASSERT_EQ(Run(BuildArgs()).code, 0);
    WriteText(dir.Path() / "empty.pub", "");
    WriteText(dir.Path() / "garbage.pub", "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n");
    fs::create_directories(dir.Path() / "keyfolder");
    for (const std::string& key : {dir / "empty.pub", dir / "garbage.pub", dir / "key.pem", dir / "keyfolder",
                                   std::string("abc"), std::string(64, 'z')}) {
        auto r = Verify(server, key);
        EXPECT_EQ(r.code, 1) << key << "\n" << r.output;
        EXPECT_NE(r.output.find("vornpack: --public-key " + key + " cannot be read as a public key"), std::string::npos)
            << r.output;
        EXPECT_EQ(r.output.find("bad signature"), std::string::npos) << r.output;
    }
}
