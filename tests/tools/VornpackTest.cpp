#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "engine/assets/Bundle.h"
#include "engine/assets/Integrity.h"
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

// The smallest shared object header a loader of this machine takes: ELF header and one
// program header, then `tail` bytes. `change` spoils one field.
std::vector<uint8_t> SharedObject(std::size_t tail = 0, const std::function<void(Elf64_Ehdr&)>& change = {}) {
    Elf64_Ehdr h{};
    std::memcpy(h.e_ident, ELFMAG, SELFMAG);
    h.e_ident[EI_CLASS] = ELFCLASS64;
    h.e_ident[EI_DATA] = ELFDATA2LSB;
    h.e_ident[EI_VERSION] = EV_CURRENT;
    h.e_type = ET_DYN;
#if defined(__aarch64__)
    h.e_machine = EM_AARCH64;
#else
    h.e_machine = EM_X86_64;
#endif
    h.e_version = EV_CURRENT;
    h.e_phoff = sizeof(Elf64_Ehdr);
    h.e_ehsize = sizeof(Elf64_Ehdr);
    h.e_phentsize = sizeof(Elf64_Phdr);
    h.e_phnum = 1;
    if (change) change(h);
    std::vector<uint8_t> bytes(sizeof h + sizeof(Elf64_Phdr) + tail, 0);
    std::memcpy(bytes.data(), &h, sizeof h);
    for (std::size_t i = 0; i < tail; ++i) bytes[sizeof h + sizeof(Elf64_Phdr) + i] = static_cast<uint8_t>(i * 7);
    return bytes;
}

void WriteBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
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
    std::vector<uint8_t> module = SharedObject(17);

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
        WriteBytes(dir.Path() / "logic.so", module);
        // keygen replaces no key: the cases that set up again make their keys anew.
        fs::remove(dir.Path() / "key.pem");
        fs::remove(dir.Path() / "key.pub");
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
        auto m = ManifestFormat::Read(ReadAll(tree / PackageTree::ManifestFileName("DefaultPackage", record->crc)));
        EXPECT_TRUE(m) << m.Error();
        return m ? *m : PackageManifest{};
    }

    BundleEntry Entry(const fs::path& tree, const PackageManifest& m, const std::string& address) {
        const ManifestAsset* a = m.FindAsset(address);
        EXPECT_NE(a, nullptr) << address;
        auto read = BundleFormat::Read(ReadAll(tree / m.bundles.at(a->bundle).name));
        EXPECT_TRUE(read) << read.Error();
        std::vector<BundleEntry> entries = read ? *read : std::vector<BundleEntry>{};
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
    EXPECT_EQ(e.size(), 10u + 144u);  // 137 plain bytes: header and nine blocks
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

}

TEST_F(VornpackTest, EveryOutputThroughALinkWritesTheFileItNamesAndKeepsTheLink) {
    fs::path in = dir.Path() / "logic.so", enc = dir.Path() / "logic.enc";
    ASSERT_EQ(Run({"encrypt", in, enc}).code, 0);
    const fs::path links = dir.Path() / "links", store = dir.Path() / "store";
    fs::create_directories(links);
    fs::create_directories(store);
    const fs::path serverRecord = server / "DefaultPackage_1.0.0.version";
    const fs::path builtinRecord = builtin / "BuildinFiles" / "DefaultPackage" / "DefaultPackage_buildin.version";
    struct Case {
        const char* what;
        fs::path link;
        bool fileExists;  // the file the link names is there before (keygen makes keys only anew)
        std::function<RunResult()> run;
    } cases[] = {
        {"encrypt output", links / "out.enc", true, [&] { return Run({"encrypt", in, links / "out.enc"}); }},
        {"decrypt output", links / "out.so", true, [&] { return Run({"decrypt", enc, links / "out.so"}); }},
        {"keygen private key", links / "k.pem", false,
         [&] { return Run({"keygen", "--private", links / "k.pem", "--public", dir / "k.pub"}); }},
        {"keygen public key", links / "k2.pub", false,
         [&] { return Run({"keygen", "--private", dir / "k2.pem", "--public", links / "k2.pub"}); }},
        {"build server tree file", serverRecord, true, [&] { return Run(BuildArgs()); }},
        {"build built-in tree file", builtinRecord, true, [&] { return Run(BuildArgs()); }},
    };
    for (const Case& c : cases) {
        const fs::path file = store / (std::string(c.what) + ".file");
        if (c.fileExists) WriteText(file, "old");
        fs::create_directories(c.link.parent_path());
        fs::remove(c.link);  // a tree an earlier case built
        const fs::path text = fs::relative(file, c.link.parent_path());
        fs::create_symlink(text, c.link);
        auto r = c.run();
        EXPECT_EQ(r.code, 0) << c.what << "\n" << r.output;
        ASSERT_TRUE(fs::is_symlink(c.link)) << c.what;
        EXPECT_EQ(fs::read_symlink(c.link), text) << c.what;
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << c.what;
        EXPECT_NE(ReadAll(file), (std::vector<uint8_t>{'o', 'l', 'd'})) << c.what;
    }
    EXPECT_EQ(ReadAll(store / "decrypt output.file"), module);
    EXPECT_EQ(ReadAll(store / "encrypt output.file"), ReadAll(enc));
    // The trees read through their links are whole.
    EXPECT_EQ(Verify(server).code, 0) << Verify(server).output;
    auto r = Run({"verify", "--tree", builtin.string(), "--builtin", "--package", "DefaultPackage", "--public-key",
                  dir / "key.pub"});
    EXPECT_EQ(r.code, 0) << r.output;
}

TEST_F(VornpackTest, EncryptAndDecryptRefuseOneFileAsInputAndOutput) {
    fs::path plain = dir.Path() / "plain.so", enc = dir.Path() / "plain.enc";
    WriteBytes(plain, module);
    ASSERT_EQ(Run({"encrypt", plain, enc}).code, 0);
    fs::create_directories(dir.Path() / "sub");
    for (const fs::path& file : {plain, enc}) {
        const std::string name = file.filename().string();
        const fs::path link = dir.Path() / ("link-" + name), chain = dir.Path() / "sub" / ("chain-" + name),
                       hard = dir.Path() / ("hard-" + name);
        fs::create_symlink(name, link);
        fs::create_symlink("../link-" + name, chain);
        fs::create_hard_link(file, hard);
        const std::vector<uint8_t> before = ReadAll(file);
        const char* command = file == plain ? "encrypt" : "decrypt";
        for (const std::string& out : {file.string(), (dir.Path() / "." / name).string(),
                                       (dir.Path() / "sub" / ".." / name).string(), link.string(), chain.string(),
                                       hard.string()}) {
            auto r = Run({command, file, out});
            EXPECT_EQ(r.code, 1) << command << " " << out << "\n" << r.output;
            EXPECT_NE(r.output.find("vornpack: input and output name the same file"), std::string::npos) << r.output;
            EXPECT_EQ(ReadAll(file), before) << command << " " << out;
            EXPECT_TRUE(fs::is_symlink(link));
        }
    }
}

TEST_F(VornpackTest, DecryptWritesOnlyASharedObjectTheStageCouldLoad) {
    fs::path enc = dir.Path() / "logic.enc";
    ASSERT_EQ(Run({"encrypt", dir / "logic.so", enc}).code, 0);
    const std::vector<uint8_t> file = ReadAll(enc);
    const auto cipher = std::span(file).subspan(AESEncrypt::AES_HEAD.size());
    // Passwords that the padding alone would take: about one in 256.
    std::vector<std::string> passingPadding;
    for (int i = 0; i < 4000 && passingPadding.size() < 4; ++i) {
        std::string password = "Wrongpasswrd_" + std::to_string(i);
        std::string keyText(4 * ((password.size() + 2) / 3) + 1, '\0');
        keyText.resize(static_cast<std::size_t>(
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(keyText.data()),
                            reinterpret_cast<const unsigned char*>(password.data()), static_cast<int>(password.size()))));
        if (AESEncrypt::Decrypt(cipher, keyText)) passingPadding.push_back(password);
    }
    ASSERT_FALSE(passingPadding.empty());
    for (const std::string& password : passingPadding) {
        auto r = Run({"decrypt", enc, dir / "wrong", "--password", password});
        EXPECT_EQ(r.code, 1) << password << "\n" << r.output;
        EXPECT_NE(r.output.find("vornpack: " + enc.string() + " does not decrypt with this key and IV"), std::string::npos)
            << r.output;
        EXPECT_FALSE(fs::exists(dir.Path() / "wrong")) << password;
    }

    // Under the right password, content no loader here would take reads as a wrong password too.
    struct Case {
        const char* what;
        std::vector<uint8_t> plain;
    } cases[] = {
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"empty", {}},
        {"header cut short", [&] { auto b = SharedObject(); b.resize(40); return b; }()},
        {"no ELF mark", SharedObject(0, [](Elf64_Ehdr& h) { h.e_ident[EI_MAG1] = 'X'; })},
        {"32-bit class", SharedObject(0, [](Elf64_Ehdr& h) { h.e_ident[EI_CLASS] = ELFCLASS32; })},
        {"big-endian", SharedObject(0, [](Elf64_Ehdr& h) { h.e_ident[EI_DATA] = ELFDATA2MSB; })},
        {"another machine", SharedObject(0, [](Elf64_Ehdr& h) { h.e_machine = EM_RISCV; })},
        {"an executable", SharedObject(0, [](Elf64_Ehdr& h) { h.e_type = ET_EXEC; })},
        {"a relocatable object", SharedObject(0, [](Elf64_Ehdr& h) { h.e_type = ET_REL; })},
        {"program headers past the end", SharedObject(0, [](Elf64_Ehdr& h) { h.e_phnum = 3; })},
        {"program header size", SharedObject(0, [](Elf64_Ehdr& h) { h.e_phentsize = 32; })},
    };
    for (const Case& c : cases) {
        WriteBytes(dir.Path() / "content", c.plain);
        ASSERT_EQ(Run({"encrypt", dir / "content", dir / "content.enc"}).code, 0) << c.what;
        auto r = Run({"decrypt", dir / "content.enc", dir / "content.dec"});
        EXPECT_EQ(r.code, 1) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find("does not decrypt with this key and IV"), std::string::npos) << c.what << r.output;
        EXPECT_FALSE(fs::exists(dir.Path() / "content.dec")) << c.what;
    }
    // A larger shared object, and a real one of this machine (the engine library), decrypt.
    Dl_info engine{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&Engine::Assets::Sha256), &engine), 0);
    for (const std::vector<uint8_t>& plain : {SharedObject(5000), ReadAll(engine.dli_fname)}) {
        WriteBytes(dir.Path() / "content", plain);
        ASSERT_EQ(Run({"encrypt", dir / "content", dir / "content.enc"}).code, 0);
        auto r = Run({"decrypt", dir / "content.enc", dir / "content.dec"});
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_EQ(ReadAll(dir.Path() / "content.dec"), plain);
        fs::remove(dir.Path() / "content.dec");
    }

    // The limit of the format is told where decrypt is described.
    auto help = Run({"decrypt", "--help"});
    EXPECT_EQ(help.code, 0);
    const std::string line = "the module format cannot always tell a wrong password";
    EXPECT_NE(help.output.find(line), std::string::npos) << help.output;
    std::ifstream readme(std::string(VORN_SOURCE_DIR) + "/README.md");
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(readme), {}).find(line), std::string::npos);
}

TEST_F(VornpackTest, KeygenRefusesAnExistingKeyFile) {
    fs::path priv = dir.Path() / "k.pem", pub = dir.Path() / "k.pub";
    struct Case {
        const char* what;
        bool privateThere, publicThere;
        std::string problem;
    } cases[] = {
        {"private key there", true, false, "--private " + priv.string() + " exists"},
        {"public key there", false, true, "--public " + pub.string() + " exists"},
        {"both there", true, true, "--private " + priv.string() + " exists"},
    };
    for (const Case& c : cases) {
        fs::remove(priv);
        fs::remove(pub);
        if (c.privateThere) WriteText(priv, "old private");
        if (c.publicThere) WriteText(pub, "old public");
        auto r = Run({"keygen", "--private", priv, "--public", pub});
        EXPECT_EQ(r.code, 1) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find("vornpack: " + c.problem), std::string::npos) << c.what << "\n" << r.output;
        EXPECT_EQ(fs::exists(priv), c.privateThere) << c.what;
        EXPECT_EQ(fs::exists(pub), c.publicThere) << c.what;
        if (c.privateThere) {
            EXPECT_EQ(ReadAll(priv).size(), 11u) << c.what;
        }
        if (c.publicThere) {
            EXPECT_EQ(ReadAll(pub).size(), 10u) << c.what;
        }
    }
    // Once both are out of the way the pair is made.
    fs::remove(priv);
    fs::remove(pub);
    EXPECT_EQ(Run({"keygen", "--private", priv, "--public", pub}).code, 0);
}

TEST_F(VornpackTest, BuildRemovesTheTemporariesOfAKilledBuild) {
    ASSERT_EQ(Run(BuildArgs()).code, 0);
    pid_t ended = fork();
    if (ended == 0) _exit(0);
    int status = 0;
    waitpid(ended, &status, 0);
    const fs::path builtinFolder = builtin / "BuildinFiles" / "DefaultPackage";
    const std::string dead = ".0123456789abcdef.tmp." + std::to_string(ended) + ".0";
    const std::string deadOther = ".fedcba9876543210.tmp." + std::to_string(ended) + ".17";
    // A writer still alive (this test) keeps its temporary; files of other kinds are no temporaries.
    const std::string live = ".00000000000000aa.tmp." + std::to_string(getpid()) + ".3";
    const std::vector<std::string> kept = {live, ".hidden", ".0123456789ABCDEF.tmp." + std::to_string(ended) + ".0",
                                           "x.tmp." + std::to_string(ended) + ".0"};
    for (const fs::path& folder : {server, builtinFolder}) {
        for (const std::string& name : {dead, deadOther}) WriteText(folder / name, "half a bundle");
        for (const std::string& name : kept) WriteText(folder / name, "kept");
    }
    ASSERT_EQ(Run(BuildArgs()).code, 0);
    for (const fs::path& folder : {server, builtinFolder}) {
        EXPECT_FALSE(fs::exists(folder / dead)) << folder;
        EXPECT_FALSE(fs::exists(folder / deadOther)) << folder;
        for (const std::string& name : kept) EXPECT_TRUE(fs::exists(folder / name)) << folder / name;
    }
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
