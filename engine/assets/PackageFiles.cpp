// Reading package files and building their objects; the HTTP fetch used by updates and downloads.
#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <istream>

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

std::map<uint64_t, bool>& TemplateActiveStates();

namespace {

constexpr uint64_t kMaxLooseFile = 1ull << 31;

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

EntryKind LooseKind(std::string_view address) {
    if (EndsWith(address, ".scene")) return EntryKind::Scene;
    if (EndsWith(address, ".asset")) return EntryKind::Asset;
    return EntryKind::RawFile;
}

bool ReadStream(std::istream& in, uint64_t maxSize, uint32_t bufferSize, std::vector<uint8_t>& out) {
    size_t chunk = std::clamp<uint32_t>(bufferSize, 1, 1u << 20);
    std::vector<char> buffer(chunk);
    out.clear();
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(chunk));
        std::streamsize n = in.gcount();
        if (n <= 0) break;
        if (out.size() + static_cast<size_t>(n) > maxSize) return false;
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
    return !in.bad();
}

bool ReadBundleFile(const PackageView& v, const ManifestBundle& b, const fs::path& path, std::vector<uint8_t>& bytes,
                    std::string& error) {
    if (v.decryption) {
        BundleFileInfo info{b.name, path.string()};
        uint64_t offset = v.decryption->LoadFromFileOffset(info);
        if (offset != BundleFormat::kDataOffset) {
            error = "bundle " + b.name + ": data offset " + std::to_string(offset) + " is not the bundle format's";
            return false;
        }
        std::unique_ptr<std::istream> in = v.decryption->LoadFromStream(info);
        if (!in || !*in) {
            error = "cannot open bundle " + b.name;
            return false;
        }
        if (!ReadStream(*in, b.size, v.decryption->GetManagedReadBufferSize(), bytes)) {
            error = "cannot read bundle " + b.name + " (or it is larger than the manifest says)";
            return false;
        }
        return true;
    }
    if (!ReadFileBytes(path, bytes, b.size)) {
        error = "cannot read bundle " + b.name + " (or it is larger than the manifest says)";
        return false;
    }
    return true;
}

// Objects of a description, in order; returns them by index.
std::vector<GameObject*> CreateObjects(const SceneDescription& d, bool asTemplate) {
    std::vector<GameObject*> made;
    made.reserve(d.objects.size());
    for (size_t i = 0; i < d.objects.size(); ++i) {
        const auto& od = d.objects[i];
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

bool IsHttpUrl(std::string_view url) {
    auto lower = [](std::string_view u, std::string_view prefix) {
        if (u.size() <= prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(u[i])) != prefix[i]) return false;
        return true;
    };
    return lower(url, "http://") || lower(url, "https://");
}

std::string JoinUrl(const std::string& base, const std::string& file) {
    if (base.empty() || base.back() == '/') return base + file;
    return base + "/" + file;
}

std::optional<EntryData> ReadEntry(const PackageView& v, const std::string& address, std::string& error) {
    if (!IsSafeAddress(address)) {
        error = "unsafe address \"" + address + "\"";
        return std::nullopt;
    }
    if (v.mode == PlayMode::EditorSimulateMode) {
        EntryData e;
        e.kind = LooseKind(address);
        if (!ReadFileBytes(v.simulateFolder / address, e.bytes, kMaxLooseFile)) {
            error = "cannot read " + address + " in " + v.simulateFolder.string();
            return std::nullopt;
        }
        return e;
    }
    if (!v.manifest) {
        error = "package " + v.packageName + " has no active manifest";
        return std::nullopt;
    }
    const ManifestAsset* a = v.manifest->FindAsset(address);
    if (!a || a->bundle >= v.manifest->bundles.size()) {
        error = "no file " + address + " in package " + v.packageName;
        return std::nullopt;
    }
    const ManifestBundle& b = v.manifest->bundles[a->bundle];
    std::error_code ec;
    fs::path cached = v.cacheFolder / b.name, builtin = v.builtinFolder / b.name;
    bool fromCache = v.mode == PlayMode::HostPlayMode && !v.cacheFolder.empty() && fs::is_regular_file(cached, ec);
    fs::path path = fromCache ? cached : builtin;
    if (!fromCache && !fs::is_regular_file(builtin, ec)) {
        error = "bundle " + b.name + " of " + address + " is not downloaded";
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    if (!ReadBundleFile(v, b, path, bytes, error)) return std::nullopt;
    if (fromCache) {
        std::string check = CheckBundle(bytes, b);
        if (!check.empty()) {
            error = "cached bundle " + b.name + " does not match the manifest: " + check;
            return std::nullopt;
        }
    }
    std::vector<BundleEntry> entries;
    std::string why;
    if (!BundleFormat::Read(bytes, entries, why)) {
        error = "bundle " + b.name + " is damaged: " + why;
        return std::nullopt;
    }
    for (auto& entry : entries) {
        if (entry.address != address) continue;
        if (entry.kind != a->kind) break;
        return EntryData{entry.kind, std::move(entry.bytes)};
    }
    error = "bundle " + b.name + " does not hold " + address + " as the manifest says";
    return std::nullopt;
}

LoadedAsset::~LoadedAsset() {
    if (GameObject* g = templateObject.get()) {
        TemplateActiveStates().erase(g->InstanceId());
        DestroyAsset(g);
    }
}

Object* LoadedAsset::Get() const {
    if (object) return object.get();
    return templateObject.get();
}

std::shared_ptr<LoadedAsset> BuildAsset(const std::string& address, const EntryData& entry, bool rawFile,
                                        std::string& error) {
    auto out = std::make_shared<LoadedAsset>();
    out->address = address;
    std::string_view text(reinterpret_cast<const char*>(entry.bytes.data()), entry.bytes.size());
    if (rawFile) {
        out->object = std::make_unique<TextAsset>(address, entry.bytes);
        return out;
    }
    if (entry.kind == EntryKind::Scene) {
        error = address + " is a scene; load it as a scene";
        return nullptr;
    }
    if (entry.kind == EntryKind::Asset) {
        auto record = AssetRecord::Parse(text, &error);
        if (!record) return nullptr;
        out->object = std::make_unique<DataAsset>(address, record->type, record->fields);
        return out;
    }
    if (EndsWith(address, ".prefab")) {
        auto d = SceneDescription::Parse(text, &error);
        if (!d) return nullptr;
        size_t roots = std::count_if(d->objects.begin(), d->objects.end(), [](const auto& o) { return o.parent < 0; });
        if (roots != 1) {
            error = address + ": a template has exactly one root object";
            return nullptr;
        }
        auto made = CreateObjects(*d, true);
        GameObject* root = made.front();
        DontDestroyOnLoad(root);
        TemplateActiveStates()[root->InstanceId()] = d->objects.front().active;
        out->templateObject = root;
        return out;
    }
    out->object = std::make_unique<TextAsset>(address, entry.bytes);
    return out;
}

std::shared_ptr<LoadedAsset> BuildScene(const std::string& address, const EntryData& entry, std::string& error) {
    if (entry.kind != EntryKind::Scene) {
        error = address + " is not a scene";
        return nullptr;
    }
    std::string_view text(reinterpret_cast<const char*>(entry.bytes.data()), entry.bytes.size());
    auto d = SceneDescription::Parse(text, &error);
    if (!d) return nullptr;
    auto desc = std::make_shared<SceneDescription>(std::move(*d));
    SceneManager::RegisterScene(address, [desc](Scene&) { CreateObjects(*desc, false); });
    auto out = std::make_shared<LoadedAsset>();
    out->address = address;
    out->sceneName = address;
    return out;
}

Fetcher::Result Fetcher::Get(const std::string& url, uint64_t maxBytes, int timeoutSeconds,
                             const std::function<void(uint64_t)>& onBytes) {
    Result r;
    Net::BlockingRequest req(url);
    int64_t ms = static_cast<int64_t>(std::clamp(timeoutSeconds, 1, 24 * 3600)) * 1000;
    req.SetResponseTimeoutMs(ms);
    req.SetReadWriteTimeoutMs(ms);
    {
        std::lock_guard lock(mutex_);
        if (aborted_) {
            r.error = "aborted";
            return r;
        }
        active_ = &req;
    }
    struct Clear {
        Fetcher* f;
        ~Clear() {
            std::lock_guard lock(f->mutex_);
            f->active_ = nullptr;
        }
    } clear{this};
    if (!req.Send()) {
        r.error = req.ErrorText().empty() ? "request failed" : req.ErrorText();
        return r;
    }
    int64_t length = req.ContentLength();
    if (length >= 0 && static_cast<uint64_t>(length) > maxBytes) {
        r.error = "response of " + std::to_string(length) + " bytes is larger than expected";
        return r;
    }
    std::vector<uint8_t> buffer(64 * 1024);
    for (;;) {
        int64_t n = req.ReadBody(buffer.data(), buffer.size());
        if (n < 0) {
            r.error = req.ErrorText().empty() ? "read failed" : req.ErrorText();
            return r;
        }
        if (n == 0) break;
        if (r.body.size() + static_cast<uint64_t>(n) > maxBytes) {
            r.error = "response is larger than expected";
            return r;
        }
        r.body.insert(r.body.end(), buffer.begin(), buffer.begin() + n);
        if (onBytes) onBytes(r.body.size());
    }
    r.ok = true;
    return r;
}

void Fetcher::Abort() {
    std::lock_guard lock(mutex_);
    aborted_ = true;
    if (active_) active_->Abort();
}

}  // namespace Engine::Assets::Detail
