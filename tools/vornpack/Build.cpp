#include "tools/vornpack/Build.h"

#include <fnmatch.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>

#include "engine/assets/Bundle.h"
#include "engine/assets/Integrity.h"
#include "engine/assets/Manifest.h"
#include "engine/assets/PackageTree.h"
#include "engine/assets/SafeName.h"
#include "engine/assets/SceneDescription.h"
#include "engine/assets/Signature.h"
#include "engine/core/AtomicFile.h"
#include "engine/modules/MetadataImage.h"
#include "startup/AESEncrypt.h"

namespace VornPack {
namespace fs = std::filesystem;
using namespace Engine::Assets;
using VornSys::Patch::Encryption::AESEncrypt;

namespace {

constexpr const char* kConfigAddress = "_DataConfigs/AppInitDataConfigs.asset";
constexpr uint64_t kMaxSourceFile = 1ull << 32;

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

struct Item {
    std::string address;
    EntryKind kind = EntryKind::RawFile;
    std::vector<uint8_t> bytes;
    std::vector<std::string> tags;  // sorted, unique
};

std::vector<uint8_t> ReadOrFail(const fs::path& path) {
    std::vector<uint8_t> b;
    if (!ReadFileBytes(path, b, kMaxSourceFile)) Fail("cannot read " + path.string());
    return b;
}

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

EntryKind KindOf(const std::string& address, const std::vector<uint8_t>& bytes) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (EndsWith(address, ".scene")) {
        if (auto scene = SceneDescription::Parse(text); !scene) Fail(address + ": " + scene.Error());
        return EntryKind::Scene;
    }
    if (EndsWith(address, ".asset")) {
        if (auto record = AssetRecord::Parse(text); !record) Fail(address + ": " + record.Error());
        return EntryKind::Asset;
    }
    return EntryKind::RawFile;
}

std::vector<std::string> TagsOf(const std::string& address, const BuildOptions& o) {
    std::set<std::string> tags;
    bool matched = false;
    for (const auto& rule : o.tagRules) {
        bool hit = EndsWith(rule.pattern, "/") ? address.starts_with(rule.pattern)
                                               : fnmatch(rule.pattern.c_str(), address.c_str(), 0) == 0;
        if (!hit) continue;
        matched = true;
        tags.insert(rule.tags.begin(), rule.tags.end());
    }
    if (!matched) tags.insert(o.defaultTags.begin(), o.defaultTags.end());
    return {tags.begin(), tags.end()};
}

// True when `inner` is `outer` or a folder below it, after resolving "..", "." and links.
bool IsInside(const fs::path& inner, const fs::path& outer) {
    fs::path a = fs::weakly_canonical(fs::absolute(inner)), b = fs::weakly_canonical(fs::absolute(outer));
    auto [mismatch, rest] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    // A trailing separator leaves an empty last element on the outer side.
    return mismatch == b.end() || (std::next(mismatch) == b.end() && mismatch->empty());
}

void AddItem(std::map<std::string, Item>& items, Item item) {
    if (!IsSafeAddress(item.address)) Fail("unsafe address \"" + item.address + "\"");
    std::string address = item.address;
    if (!items.emplace(address, std::move(item)).second) Fail("address given twice: " + address);
}

}  // namespace

std::string KeyTextOf(const std::string& password) {
    std::string out(4 * ((password.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(password.data()), static_cast<int>(password.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

void Build(const BuildOptions& o) {
    if (!IsSafePackageName(o.package)) Fail("package name must be one path component without '_': " + o.package);
    if (!IsSafeVersion(o.version) || o.version == PackageTree::kBuildinVersion)
        Fail("version must be one path component without '_', not \"buildin\": " + o.version);
    for (const auto& rule : o.tagRules)
        for (const auto& t : rule.tags)
            if (!IsSafeTag(t)) Fail("bad tag \"" + t + "\"");
    for (const auto& t : o.defaultTags)
        if (!IsSafeTag(t)) Fail("bad tag \"" + t + "\"");
    std::vector<uint8_t> key = ReadOrFail(o.privateKey);
    std::string keyPem(key.begin(), key.end());
    OPENSSL_cleanse(key.data(), key.size());

    std::map<std::string, Item> items;
    std::error_code ec;
    if (!fs::is_directory(o.source, ec)) Fail("no source folder " + o.source.string());
    // A tree written into the source would be packed by the next build.
    if (IsInside(o.serverOut, o.source)) Fail("--server-out must not lie inside --source: " + o.serverOut.string());
    if (IsInside(PackageTree::BuiltinFolder(o.builtinOut, o.package), o.source))
        Fail("--builtin-out must not put its files inside --source: " + o.builtinOut.string());
    for (auto it = fs::recursive_directory_iterator(o.source); it != fs::recursive_directory_iterator(); ++it) {
        const auto& entry = *it;
        if (entry.is_symlink()) Fail("symbolic links are not packed: " + entry.path().string());
        if (entry.is_directory()) continue;
        if (!entry.is_regular_file()) Fail("not a regular file: " + entry.path().string());
        Item item;
        item.address = fs::relative(entry.path(), o.source).generic_string();
        if (!IsSafeAddress(item.address)) Fail("file name is not a safe address: " + item.address);
        item.bytes = ReadOrFail(entry.path());
        item.kind = KindOf(item.address, item.bytes);
        AddItem(items, std::move(item));
    }

    std::vector<std::string> assemblyAddresses;
    const std::string keyText = KeyTextOf(o.password);
    for (const auto& m : o.modules) {
        std::vector<uint8_t> plain = ReadOrFail(m.file);
        if (AESEncrypt::IsMarked(plain)) Fail(m.file.string() + " is already encrypted");
        auto cipher = AESEncrypt::Encrypt(plain, keyText);
        OPENSSL_cleanse(plain.data(), plain.size());
        if (!cipher) Fail("cannot encrypt " + m.file.string());
        Item item;
        item.address = m.address;
        const std::string_view head = AESEncrypt::AES_HEAD;
        item.bytes.assign(head.data(), head.data() + head.size());
        item.bytes.insert(item.bytes.end(), cipher->begin(), cipher->end());
        assemblyAddresses.push_back(m.address);
        AddItem(items, std::move(item));
    }
    std::vector<std::string> aotList;
    for (const auto& m : o.metadata) {
        Item item;
        item.address = m.address;
        item.bytes = ReadOrFail(m.file);
        std::vector<std::string> symbols;
        auto parsed = Engine::Modules::MetadataImage::Parse(item.bytes, symbols);
        if (!parsed.Ok()) Fail(m.file.string() + " is not a metadata image: " + parsed.message);
        aotList.push_back(m.address);
        AddItem(items, std::move(item));
    }
    if (!o.startScene.empty()) {
        auto scene = items.find(o.startScene);
        if (scene == items.end() || scene->second.kind != EntryKind::Scene)
            Fail("start scene " + o.startScene + " is not a scene of the package");
        nlohmann::ordered_json fields;
        fields["StartSceneAddress"] = o.startScene;
        fields["AotDllList"] = aotList;
        AssetRecord config{"AppInitDataConfigs", fields};
        std::string text = config.ToJson();
        AddItem(items, Item{kConfigAddress, EntryKind::Asset, {text.begin(), text.end()}, {}});
    } else if (!aotList.empty()) {
        Fail("metadata images are listed in the start configuration, which needs --start-scene");
    }
    for (auto& [address, item] : items) item.tags = TagsOf(address, o);

    // One bundle per top folder and tag set.
    std::map<std::pair<std::string, std::vector<std::string>>, std::vector<const Item*>> groups;
    for (const auto& [address, item] : items) {
        size_t slash = address.find('/');
        std::string top = slash == std::string::npos ? "root" : address.substr(0, slash);
        groups[{top, item.tags}].push_back(&item);
    }
    PackageManifest manifest;
    manifest.packageName = o.package;
    manifest.packageVersion = o.version;
    manifest.AssemblyAddresses = assemblyAddresses;
    PackageTree::Contents server;
    server.package = o.package;
    for (const auto& [key2, members] : groups) {
        std::vector<BundleEntry> entries;
        for (const Item* item : members) entries.push_back({item->address, item->kind, item->bytes});
        std::vector<uint8_t> bytes = BundleFormat::Write(entries);
        ManifestBundle b;
        b.sha256 = Sha256(bytes);
        b.name = key2.first + "_" + HexText(std::span(b.sha256.data(), 8)) + ".bundle";
        b.size = bytes.size();
        b.crc = Crc32Text(bytes);
        b.tags = key2.second;
        uint32_t index = static_cast<uint32_t>(manifest.bundles.size());
        for (const Item* item : members) manifest.assets.push_back({item->address, item->kind, index});
        if (!server.bundles.emplace(b.name, std::move(bytes)).second) Fail("two bundles share the name " + b.name);
        manifest.BundleNameList.push_back(b.name);
        manifest.bundles.push_back(std::move(b));
    }
    if (manifest.bundles.size() > ManifestFormat::kMaxBundles || manifest.assets.size() > ManifestFormat::kMaxAssets)
        Fail("too many files for one package");
    try {
        server.manifest = ManifestFormat::Write(manifest);
    } catch (const std::invalid_argument& e) {
        Fail(e.what());
    }
    auto sig = Signature::Sign(keyPem, server.manifest);
    OPENSSL_cleanse(keyPem.data(), keyPem.size());
    server.signature.assign(sig.begin(), sig.end());

    // Bundle and manifest names change with their content, so what a killed build left is no
    // temporary of a file this build writes: clear the trees of them first.
    const fs::path builtinFolder = PackageTree::BuiltinFolder(o.builtinOut, o.package);
    Engine::RemoveStaleTemporaries(o.serverOut.string());
    Engine::RemoveStaleTemporaries(builtinFolder.string());
    server.versions = {o.version};
    PackageTree::Write(o.serverOut, server);
    PackageTree::Contents builtin = server;
    builtin.versions = {std::string(PackageTree::kBuildinVersion), o.version};
    PackageTree::Write(builtinFolder, builtin);

    std::string crc = Crc32Text(server.manifest);
    std::cout << "package " << o.package << " " << o.version << ": " << manifest.assets.size() << " files in "
              << manifest.bundles.size() << " bundles, manifest " << PackageTree::ManifestFileName(o.package, crc)
              << "\n";
}

}  // namespace VornPack
