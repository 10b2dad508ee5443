// Reading package files and building their objects; the HTTP fetch used by updates and downloads.
#include <openssl/crypto.h>

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <istream>
#include <map>
#include <mutex>
#include <unordered_map>

#include "engine/assets/AssetObjects.h"
#include "engine/assets/Bundle.h"
#include "engine/assets/Integrity.h"
#include "engine/assets/PackageInternal.h"
#include "engine/assets/PackageTree.h"
#include "engine/assets/SafeName.h"
#include "engine/assets/SceneDescription.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/net/BlockingRequest.h"

namespace Engine::Assets::Detail {
namespace fs = std::filesystem;

// Holds, by the instance id of a template's root object, the active flag its description gives.
// BuildAsset adds the entry and ~LoadedAsset removes it.
std::map<uint64_t, bool>& TemplateActiveStates();

namespace {

constexpr uint64_t kMaxLooseFile = 1ull << 31;

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Loose files have no manifest to state their kind, so the suffix decides. "hero.prefab" comes out
// as RawFile, and BuildAsset later recognises it by its own suffix test.
EntryKind LooseKind(std::string_view address) {
    if (EndsWith(address, ".scene")) return EntryKind::Scene;
    if (EndsWith(address, ".asset")) return EntryKind::Asset;
    return EntryKind::RawFile;
}

bool ReadStream(std::istream& in, uint64_t maxSize, uint32_t bufferSize, std::vector<uint8_t>& out) {
    // Keeps the service's figure usable: 0 becomes 1 byte, which still makes progress, and 5000000
    // becomes 1048576.
    size_t chunk = std::clamp<uint32_t>(bufferSize, 1, 1u << 20);
    std::vector<char> buffer(chunk);
    out.clear();
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(chunk));
        std::streamsize n = in.gcount();
        if (n <= 0) break;
        // Tested before the append, so out never grows past maxSize; exactly maxSize bytes are
        // accepted.
        if (out.size() + static_cast<size_t>(n) > maxSize) return false;
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
    return !in.bad();
}

Failure CannotRead(const ManifestBundle& b) {
    return Failure{"cannot read bundle " + b.name + " (or it is larger than the manifest says)"};
}

Failure WrongOffset(const ManifestBundle& b, uint64_t offset) {
    return Failure{"bundle " + b.name + ": data offset " + std::to_string(offset) + " is not the bundle format's"};
}

Failure NotHeld(const ManifestBundle& b, const std::string& address) {
    return Failure{"bundle " + b.name + " does not hold " + address + " as the manifest says"};
}

Result<std::vector<uint8_t>> ReadBundleFile(const PackageView& v, const ManifestBundle& b, const fs::path& path) {
    std::vector<uint8_t> bytes;
    if (v.decryption) {
        BundleFileInfo info{b.name, path.string()};
        uint64_t offset = v.decryption->LoadFromFileOffset(info);
        if (offset != BundleFormat::kDataOffset) return WrongOffset(b, offset);
        std::unique_ptr<std::istream> in = v.decryption->LoadFromStream(info);
        if (!in || !*in) return Failure{"cannot open bundle " + b.name};
        if (!ReadStream(*in, b.size, v.decryption->GetManagedReadBufferSize(), bytes)) return CannotRead(b);
        return bytes;
    }
    if (!ReadFileBytes(path, bytes, b.size)) return CannotRead(b);
    return bytes;
}

// What a bundle file is on disk: a change to its bytes, or another file in its place, changes it.
struct FileIdentity {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modifiedSec = 0, modifiedNsec = 0, changedSec = 0, changedNsec = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

// stat follows symbolic links, so this describes the link's target. After a failed stat the caller
// neither looks up nor remembers a check.
std::optional<FileIdentity> IdentityOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                        static_cast<uint64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec,
                        st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

// File changes are stamped from the coarse clock. A file whose last change was stamped before the
// check began gets a later stamp from any change after it; one stamped since then might not.
timespec CoarseNow() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME_COARSE, &t);
    return t;
}

// Equal stamps count as not before: a file changed at 10 s 400 ns with t at 10 s 400 ns gives
// false, because a further change in that same clock tick would carry the same stamp. The inode
// change time is used since programs can set the modification time to a value they choose, but not
// this one directly.
bool ChangedBefore(const FileIdentity& id, const timespec& t) {
    return id.changedSec < t.tv_sec || (id.changedSec == t.tv_sec && id.changedNsec < t.tv_nsec);
}

using BundleIndex = std::unordered_map<std::string, BundleIndexEntry>;

// Bundle files already checked, by identity: their structure, and a cached file's size, CRC-32 and
// SHA-256 against the manifest's entry. While a file keeps its identity the check stands, so a
// load reads only its entry. Any thread.
class CheckedBundles {
public:
    // Everything a check depended on. For a cached bundle the manifest's size and digests are part
    // of the key, so a manifest with other values does not find the old check. For a built-in file
    // digestChecked stays false and those fields keep their defaults, so the two kinds of check
    // never stand in for each other.
    struct Key {
        std::string path;
        FileIdentity file;
        bool digestChecked = false;
        uint64_t size = 0;
        std::string crc;
        Sha256Digest sha256{};
        auto operator<=>(const Key&) const = default;
    };

    static CheckedBundles& Instance() {
        static CheckedBundles checked;
        return checked;
    }

    // The index of a file checked with the same decryption service, or null.
    std::shared_ptr<const BundleIndex> Find(const Key& key, const std::shared_ptr<IDecryptionServices>& service) {
        std::lock_guard lock(mutex_);
        auto it = checked_.find(key);
        // An expired weak_ptr locks to null, just as one from a check without a service does.
        // withService tells the two apart; otherwise a load without decryption could use an index
        // built through a service that is gone.
        if (it == checked_.end() || it->second.service.lock() != service || it->second.withService != bool(service))
            return nullptr;
        return it->second.index;
    }

    void Remember(const Key& key, const std::shared_ptr<IDecryptionServices>& service,
                  std::shared_ptr<const BundleIndex> index) {
        // Such an index could be held only by evicting every other one, and even then it would
        // exceed the limit.
        if (index->size() > kMaxIndexedEntries) return;
        std::lock_guard lock(mutex_);
        auto [it, added] = checked_.insert_or_assign(key, Checked{service, bool(service), std::move(index)});
        // A key already present keeps its place in the queue, so order_ holds each key once and
        // eviction follows first insertion, not last use.
        if (added) order_.push_back(key);
        entries_ = 0;
        for (const auto& [k, c] : checked_) entries_ += c.index->size();
        // Either limit evicts: a 257th file drops the oldest, and 60000 new entries beside 10000
        // held ones drop the oldest files until at most 65536 entries remain.
        while (!order_.empty() && (checked_.size() > kMaxFiles || entries_ > kMaxIndexedEntries)) {
            auto old = checked_.find(order_.front());
            if (old != checked_.end()) {
                entries_ -= old->second.index->size();
                checked_.erase(old);
            }
            order_.pop_front();
        }
    }

private:
    static constexpr size_t kMaxFiles = 256;
    static constexpr size_t kMaxIndexedEntries = 1u << 16;
    struct Checked {
        // Weak, so remembering a check does not keep a decryption service alive.
        std::weak_ptr<IDecryptionServices> service;
        bool withService = false;
        std::shared_ptr<const BundleIndex> index;
    };
    std::mutex mutex_;
    std::map<Key, Checked> checked_;
    std::deque<Key> order_;
    size_t entries_ = 0;
};

// The stream's length, with the stream put back at its start; nullopt when it cannot seek.
std::optional<uint64_t> StreamLength(std::istream& in) {
    // A stream with failbit set refuses to seek, so the state is cleared before each attempt, and
    // once more before giving up to leave the stream readable for ReadWholeBundle.
    in.clear();
    in.seekg(0, std::ios::end);
    std::streamoff end = in.fail() ? -1 : static_cast<std::streamoff>(in.tellg());
    in.clear();
    in.seekg(0, std::ios::beg);
    if (end < 0 || in.fail()) {
        in.clear();
        return std::nullopt;
    }
    return static_cast<uint64_t>(end);
}

// The length is allocated before any byte is read, so it must come from an index whose bounds were
// checked against the file. A short read returns false; a length of 0 succeeds with an empty
// vector.
bool ReadAt(std::istream& in, uint64_t offset, uint64_t length, std::vector<uint8_t>& out) {
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
    if (in.fail()) return false;
    out.resize(static_cast<size_t>(length));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<uint64_t>(in.gcount()) == length;
}

// Objects of a description, in order; returns them by index.
std::vector<GameObject*> CreateObjects(const SceneDescription& d, bool asTemplate) {
    std::vector<GameObject*> made;
    made.reserve(d.objects.size());
    for (size_t i = 0; i < d.objects.size(); ++i) {
        const auto& od = d.objects[i];
        // A negative index means no parent. Otherwise the parent must come earlier in the list,
        // since made holds only the objects created so far: object 2 may name 0 or 1.
        Transform* parent = od.parent >= 0 ? made[static_cast<size_t>(od.parent)]->transform() : nullptr;
        GameObject* g = GameObject::Create(od.name, parent);
        g->SetTag(od.tag);
        // Inactive before any component is added, so Awake waits for activation.
        if (!od.active || (asTemplate && od.parent < 0)) g->SetActive(false);
        for (const auto& cd : od.components) {
            Component* c = g->AddComponent(cd.type);
            if (!c) continue;
            if (auto* f = dynamic_cast<SerializedFields*>(c)) f->ApplyFields(cd.fields);
        }
        made.push_back(g);
    }
    return made;
}

}  // namespace

std::string JoinUrl(const std::string& base, const std::string& file) {
    if (base.empty() || base.back() == '/') return base + file;
    return base + "/" + file;
}

namespace {

// The whole bundle in memory, checked and split: for a stream that cannot seek.
Result<EntryData> ReadWholeBundle(const PackageView& v, const ManifestBundle& b, const fs::path& path, bool fromCache,
                                  const ManifestAsset& a, const std::string& address, std::istream* in) {
    std::vector<uint8_t> bytes;
    // A given stream is read on from where it stands and requires v.decryption, which sets the
    // buffer size. With null the file is opened here.
    if (in) {
        if (!ReadStream(*in, b.size, v.decryption->GetManagedReadBufferSize(), bytes)) return CannotRead(b);
    } else {
        auto file = ReadBundleFile(v, b, path);
        if (!file) return Failure{file.Error()};
        bytes = std::move(*file);
    }
    if (fromCache) {
        if (auto check = CheckBundle(bytes, b); !check)
            return Failure{"cached bundle " + b.name + " does not match the manifest: " + check.Error()};
    }
    auto entries = BundleFormat::Read(bytes);
    if (!entries) return Failure{"bundle " + b.name + " is damaged: " + entries.Error()};
    for (auto& entry : *entries) {
        if (entry.address != address) continue;
        // Addresses are unique in a bundle, so an entry of the wrong kind ends the search and the
        // load fails as not held.
        if (entry.kind != a.kind) break;
        return EntryData{entry.kind, std::move(entry.bytes)};
    }
    return NotHeld(b, address);
}

// The entry's bytes by its place in the index, or the failure a load gives.
Result<EntryData> ReadIndexed(const BundleIndex& index, const ManifestBundle& b, const ManifestAsset& a,
                              const std::string& address, std::istream& in) {
    auto it = index.find(address);
    if (it == index.end() || it->second.kind != a.kind) return NotHeld(b, address);
    EntryData e;
    e.kind = it->second.kind;
    if (!ReadAt(in, it->second.offset, it->second.length, e.bytes)) return CannotRead(b);
    return e;
}

// Reads one entry of a bundle file and nothing else of it once the file has been checked: the
// same checks as a read of the whole bundle (size bound; a cached file's size, CRC-32 and SHA-256
// against the manifest; the bundle's structure), made on the file's first load and again whenever
// the file changes.
Result<EntryData> ReadBundleEntry(const PackageView& v, const ManifestBundle& b, const fs::path& path, bool fromCache,
                                  const ManifestAsset& a, const std::string& address) {
    // Taken before the stat and before the file is opened, so that the test ahead of Remember can
    // tell an old change from one that may overlap this check.
    const timespec start = CoarseNow();
    const std::optional<FileIdentity> before = IdentityOf(path);
    std::unique_ptr<std::istream> in;
    if (v.decryption) {
        BundleFileInfo info{b.name, path.string()};
        uint64_t offset = v.decryption->LoadFromFileOffset(info);
        if (offset != BundleFormat::kDataOffset) return WrongOffset(b, offset);
        in = v.decryption->LoadFromStream(info);
        if (!in || !*in) return Failure{"cannot open bundle " + b.name};
    } else {
        std::error_code ec;
        if (!fs::is_regular_file(path, ec) || !before || before->size > b.size) return CannotRead(b);
        auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
        if (!*file) return CannotRead(b);
        in = std::move(file);
    }
    std::optional<uint64_t> length = StreamLength(*in);
    // Without a length the index cannot be used, so the whole bundle is read into memory and
    // checked on each load. A service's stream is passed on; a plain file is opened anew.
    if (!length) return ReadWholeBundle(v, b, path, fromCache, a, address, v.decryption ? in.get() : nullptr);
    if (*length > b.size) return CannotRead(b);

    CheckedBundles::Key key;
    // Without an identity nothing can show that the file is unchanged, so the lookup is skipped
    // and the full check runs.
    if (before) {
        key.path = path.string();
        key.file = *before;
        key.digestChecked = fromCache;
        if (fromCache) {
            key.size = b.size;
            key.crc = b.crc;
            key.sha256 = b.sha256;
        }
        if (auto index = CheckedBundles::Instance().Find(key, v.decryption)) {
            // The entry is read before the identity is compared again, so a match covers the read
            // itself. Failures are returned this way too, such as an address the bundle does not
            // hold.
            Result<EntryData> e = ReadIndexed(*index, b, a, address, *in);
            // Read from the file that was checked; otherwise it is checked again below.
            if (IdentityOf(path) == before) return e;
        }
    }

    if (fromCache) {
        in->clear();
        in->seekg(0, std::ios::beg);
        // With decryption this digests the bytes the service delivers, so the manifest's values
        // have to match those and not the bytes on disk.
        std::optional<FileDigest> digest = DigestStream(*in);
        if (!digest) return CannotRead(b);
        if (auto check = CheckBundleDigest(*digest, b); !check)
            return Failure{"cached bundle " + b.name + " does not match the manifest: " + check.Error()};
    }
    // DigestStream ran to the end and left eofbit and failbit set, so the stream is cleared and
    // rewound before indexing.
    in->clear();
    in->seekg(0, std::ios::beg);
    auto entries = BundleFormat::Index(*in, *length);
    if (!entries) return Failure{"bundle " + b.name + " is damaged: " + entries.Error()};
    auto index = std::make_shared<BundleIndex>();
    for (auto& entry : *entries) {
        std::string name = entry.address;
        index->emplace(std::move(name), std::move(entry));
    }
    Result<EntryData> e = ReadIndexed(*index, b, a, address, *in);
    // The check is kept only if the file had an identity, was last changed before start and still
    // has that identity now. A file written a moment ago is therefore checked again by the next
    // load. The entry just read is returned either way.
    if (before && ChangedBefore(*before, start) && IdentityOf(path) == before)
        CheckedBundles::Instance().Remember(key, v.decryption, std::move(index));
    return e;
}

}  // namespace

Result<EntryData> ReadEntry(const PackageView& v, const std::string& address) {
    if (!IsSafeAddress(address)) return Failure{"unsafe address \"" + address + "\""};
    if (v.mode == PlayMode::EditorSimulateMode) {
        EntryData e;
        e.kind = LooseKind(address);
        if (!ReadFileBytes(v.simulateFolder / address, e.bytes, kMaxLooseFile))
            return Failure{"cannot read " + address + " in " + v.simulateFolder.string()};
        return e;
    }
    if (!v.manifest) return Failure{"package " + v.packageName + " has no active manifest"};
    const ManifestAsset* a = v.manifest->FindAsset(address);
    if (!a || a->bundle >= v.manifest->bundles.size())
        return Failure{"no file " + address + " in package " + v.packageName};
    const ManifestBundle& b = v.manifest->bundles[a->bundle];
    std::error_code ec;
    fs::path cached = v.cacheFolder / b.name, builtin = v.builtinFolder / b.name;
    // Only HostPlayMode looks in the cache, where a cached file wins over a built-in one of the
    // same name. The choice also decides whether the manifest's digests are checked.
    bool fromCache = v.mode == PlayMode::HostPlayMode && !v.cacheFolder.empty() && fs::is_regular_file(cached, ec);
    fs::path path = fromCache ? cached : builtin;
    if (!fromCache && !fs::is_regular_file(builtin, ec))
        return Failure{"bundle " + b.name + " of " + address + " is not downloaded"};
    return ReadBundleEntry(v, b, path, fromCache, *a, address);
}

LoadedAsset::~LoadedAsset() {
    if (GameObject* g = templateObject.get()) {
        // The id is read from the object, so the entry has to go before DestroyAsset.
        TemplateActiveStates().erase(g->InstanceId());
        DestroyAsset(g);
    }
}

Object* LoadedAsset::Get() const {
    if (object) return object.get();
    return templateObject.get();
}

Result<std::shared_ptr<LoadedAsset>> BuildAsset(const std::string& address, const EntryData& entry, bool rawFile) {
    auto out = std::make_shared<LoadedAsset>();
    out->address = address;
    std::string_view text(reinterpret_cast<const char*>(entry.bytes.data()), entry.bytes.size());
    // Tested before the kind, so a scene or an asset record can also be loaded as plain bytes.
    if (rawFile) {
        out->object = std::make_unique<TextAsset>(address, entry.bytes);
        return out;
    }
    if (entry.kind == EntryKind::Scene) return Failure{address + " is a scene; load it as a scene"};
    if (entry.kind == EntryKind::Asset) {
        auto record = AssetRecord::Parse(text);
        if (!record) return Failure{record.Error()};
        out->object = std::make_unique<DataAsset>(address, record->type, record->fields);
        return out;
    }
    if (EndsWith(address, ".prefab")) {
        auto d = SceneDescription::Parse(text);
        if (!d) return Failure{d.Error()};
        // Counted before anything is created, so a failure leaves no objects behind. An empty
        // description gives 0 and fails as well.
        size_t roots = std::count_if(d->objects.begin(), d->objects.end(), [](const auto& o) { return o.parent < 0; });
        if (roots != 1) return Failure{address + ": a template has exactly one root object"};
        auto made = CreateObjects(*d, true);
        // Parents come before their children, so the single root is the first object made.
        GameObject* root = made.front();
        DontDestroyOnLoad(root);
        // CreateObjects forces a template's root inactive, so the flag from the description would
        // be lost if it were not kept here.
        TemplateActiveStates()[root->InstanceId()] = d->objects.front().active;
        out->templateObject = root;
        return out;
    }
    out->object = std::make_unique<TextAsset>(address, entry.bytes);
    return out;
}

Result<std::shared_ptr<LoadedAsset>> BuildScene(const std::string& address, const EntryData& entry) {
    if (entry.kind != EntryKind::Scene) return Failure{address + " is not a scene"};
    std::string_view text(reinterpret_cast<const char*>(entry.bytes.data()), entry.bytes.size());
    auto d = SceneDescription::Parse(text);
    if (!d) return Failure{d.Error()};
    // The callback holds a share, so the description lives as long as the callback does, and each
    // run builds new objects from the one parsed copy.
    auto desc = std::make_shared<SceneDescription>(std::move(*d));
    SceneManager::RegisterScene(address, [desc](Scene&) { CreateObjects(*desc, false); });
    auto out = std::make_shared<LoadedAsset>();
    out->address = address;
    out->sceneName = address;
    return out;
}

Result<std::vector<uint8_t>> Fetcher::Get(const std::string& url, uint64_t maxBytes, int timeoutSeconds,
                                          const std::function<void(uint64_t)>& onBytes) {
    Net::BlockingRequest req(url);
    // A timeout of 0 or less becomes 1 second, or 1000 ms; 100000 seconds is cut to 86400, or
    // 86400000 ms.
    int64_t ms = static_cast<int64_t>(std::clamp(timeoutSeconds, 1, 24 * 3600)) * 1000;
    req.SetResponseTimeoutMs(ms);
    req.SetReadWriteTimeoutMs(ms);
    {
        std::lock_guard lock(mutex_);
        // Testing aborted_ and publishing the request happen under one lock, so an Abort either
        // comes first and is seen here, or comes later and finds active_ set. Separate locks would
        // leave a gap in which it could be missed.
        if (aborted_) return Failure{"aborted"};
        active_ = &req;
    }
    // Declared after req and so destroyed before it on each return below. active_ must not point
    // at the request once that is gone, because Abort calls through it.
    Net::ClearRequestOnExit clear(mutex_, active_);
    if (!req.Send()) return Failure{req.ErrorText().empty() ? "request failed" : req.ErrorText()};
    int64_t length = req.ContentLength();
    if (length >= 0 && static_cast<uint64_t>(length) > maxBytes)
        return Failure{"response of " + std::to_string(length) + " bytes is larger than expected"};
    std::vector<uint8_t> body, buffer(64 * 1024);
    for (;;) {
        int64_t n = req.ReadBody(buffer.data(), buffer.size());
        if (n < 0) return Failure{req.ErrorText().empty() ? "read failed" : req.ErrorText()};
        if (n == 0) break;
        // Also covers a response whose length was not stated. With maxBytes 100000, two full reads
        // of 65536 bytes make 131072 and fail before the second is stored.
        if (body.size() + static_cast<uint64_t>(n) > maxBytes) return Failure{"response is larger than expected"};
        body.insert(body.end(), buffer.begin(), buffer.begin() + n);
        // Reports the running total, not the size of the last block.
        if (onBytes) onBytes(body.size());
    }
    return body;
}

// Can be called from another thread while Get waits, since Get gives up its lock before Send.
// While aborted_ is set, a later Get returns before sending anything.
void Fetcher::Abort() {
    std::lock_guard lock(mutex_);
    aborted_ = true;
    if (active_) active_->Abort();
}

}  // namespace Engine::Assets::Detail
