/*
 * Reads a JSON configuration into a StageConfig and refuses values of the wrong type or range
 * before a run starts. Load reads the file under a size limit, hands the text and the file's
 * folder to Parse, and then tests the public key file if that is the key in use. Parse works on
 * text alone and touches no file, so whether a path exists is not its concern. Faults travel as
 * exceptions, and Load puts the configuration's path in front of those from Parse and the key
 * test. Keys that Parse does not look up are ignored.
 */
#include "apps/vornstage/StageConfig.h"

#include <cstdint>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "apps/vornstage/BoundedRead.h"
#include "engine/assets/SafeName.h"
#include "engine/assets/Signature.h"

namespace VornStage {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Purely lexical: links are not followed and nothing has to exist. With base "/cfg", "../s"
// becomes "/s" and "p/./x" becomes "/cfg/p/x".
std::string Resolve(const std::string& base, const std::string& path) {
    // Empty means "not set" to the code that applies the paths; joining it to the base would turn
    // it into the configuration's folder.
    if (path.empty()) return path;
    fs::path p(path);
    if (p.is_absolute() || base.empty()) return p.lexically_normal().string();
    return (fs::path(base) / p).lexically_normal().string();
}

// Null counts as absent, while an empty text is a value and comes back as one.
std::optional<std::string> OptText(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw std::runtime_error(std::string("\"") + key + "\" must be a text");
    return it->get<std::string>();
}

// A whole number in [min, max] (max >= 0); anything else, also a number beyond 64 bits, names the field.
int IntIn(const Json& j, const std::string& field, int min, int max, const std::string& rule) {
    // The unsigned case must come first, because is_number_integer also holds for unsigned values.
    // With max 2, 3 fails the first branch, -1 fails the second, and 2.0 is a float that takes
    // neither branch and is refused.
    bool ok = false;
    if (j.is_number_unsigned()) {
        std::uint64_t v = j.get<std::uint64_t>();
        ok = v <= static_cast<std::uint64_t>(max) && static_cast<std::int64_t>(v) >= min;
    } else if (j.is_number_integer()) {
        std::int64_t v = j.get<std::int64_t>();
        ok = v >= min && v <= max;
    }
    if (!ok) throw std::runtime_error("\"" + field + "\" must be " + rule);
    return static_cast<int>(j.get<std::int64_t>());
}

// A section of the configuration: absent and null are no section.
const Json* Section(const Json& root, const char* key) {
    auto it = root.find(key);
    if (it == root.end() || it->is_null()) return nullptr;
    if (!it->is_object()) throw std::runtime_error(std::string("\"") + key + "\" must be an object");
    // The pointer leads into `root`, so it is valid only while that value lives unchanged.
    return &*it;
}

// Far above any real configuration or key; a stream without end stops here.
constexpr std::size_t kMaxConfigBytes = 4u << 20;
constexpr std::size_t kMaxPublicKeyFileBytes = 1u << 20;

}  // namespace

StageConfig StageConfig::Load(const std::string& path) {
    std::string text;
    // These messages already name the path, so they are thrown outside the try below, which would
    // add it a second time.
    switch (ReadBounded(path, kMaxConfigBytes, text)) {
        case ReadResult::Ok: break;
        case ReadResult::Folder: throw std::runtime_error("configuration " + path + ": is a folder");
        case ReadResult::Unreadable: throw std::runtime_error("cannot read configuration " + path);
        case ReadResult::TooLarge:
            throw std::runtime_error("configuration " + path + ": larger than " + std::to_string(kMaxConfigBytes) +
                                     " bytes");
    }
    try {
        // Making the path absolute first gives a bare "run.json" the current folder as its base
        // instead of an empty one.
        StageConfig c = Parse(text, fs::absolute(fs::path(path)).parent_path().string());
        // The run would take a key that is none without a word, and then blame the server.
        if (!c.publicKey && c.publicKeyFile) ReadPublicKeyFile(*c.publicKeyFile);
        return c;
    } catch (const std::exception& e) {
        throw std::runtime_error("configuration " + path + ": " + e.what());
    }
}

// PublicKeyHex serves only as a test here; the file's text is returned as it was read. Load calls
// this to fail early and drops the result, and the run reads the file again when it sets the key.
std::string StageConfig::ReadPublicKeyFile(const std::string& path) {
    std::string text;
    const std::string named = "keys.publicKeyFile " + path;
    switch (ReadBounded(path, kMaxPublicKeyFileBytes, text)) {
        case ReadResult::Ok: break;
        case ReadResult::Folder: throw std::runtime_error(named + ": is a folder");
        case ReadResult::Unreadable: throw std::runtime_error("cannot read the public key " + path);
        case ReadResult::TooLarge:
            throw std::runtime_error(named + " is not a public key: larger than " +
                                     std::to_string(kMaxPublicKeyFileBytes) + " bytes");
    }
    if (!Engine::Assets::Signature::PublicKeyHex(text)) throw std::runtime_error(named + " is not a public key");
    return text;
}

StageConfig StageConfig::Parse(const std::string& text, const std::string& baseFolder) {
    // The parser ends its input at a NUL byte whatever the length it is given; JSON text never
    // holds one, so the byte and what follows it are content after the value.
    if (const auto nul = text.find('\0'); nul != std::string::npos)
        throw std::runtime_error("unexpected NUL byte at byte " + std::to_string(nul) + "; expected end of input");
    Json root = Json::parse(text);
    if (!root.is_object()) throw std::runtime_error("not a JSON object");
    StageConfig c;

    if (auto it = root.find("appInfo"); it != root.end()) {
        if (it->is_array()) {
            for (const Json& item : *it)
                if (!item.is_string()) throw std::runtime_error("\"appInfo\" items must be texts");
            // The list ["a", "b"] becomes the text {"Params":["a","b"]}; a plain text in the
            // branch below is passed on unchanged.
            c.appInfoReply = Json{{"Params", *it}}.dump();
        } else if (it->is_string()) {
            c.appInfoReply = it->get<std::string>();
        } else if (!it->is_null()) {
            throw std::runtime_error("\"appInfo\" must be a list of texts or a text");
        }
    }
    c.characterConfigPath = OptText(root, "characterConfigPath");
    // An empty text stays an empty answer here, which differs from the null given when the key is
    // absent.
    if (c.characterConfigPath) c.characterConfigPath = Resolve(baseFolder, *c.characterConfigPath);
    if (auto it = root.find("assets"); it != root.end() && !it->is_null()) {
        if (!it->is_array()) throw std::runtime_error("\"assets\" must be a list of texts");
        // Set before the loop so that an empty list still counts as given: then no asset exists,
        // whereas an absent list falls back to the streaming folder.
        c.assets.emplace();
        for (const Json& item : *it) {
            if (!item.is_string()) throw std::runtime_error("\"assets\" items must be texts");
            c.assets->push_back(item.get<std::string>());
        }
    }
    if (const Json* p = Section(root, "paths")) {
        // A path left out ends up empty, and ApplySettings then leaves the engine's own path
        // alone.
        c.dataPath = Resolve(baseFolder, OptText(*p, "data").value_or(""));
        c.persistentPath = Resolve(baseFolder, OptText(*p, "persistent").value_or(""));
        c.streamingPath = Resolve(baseFolder, OptText(*p, "streaming").value_or(""));
        c.cachePath = Resolve(baseFolder, OptText(*p, "cache").value_or(""));
    }
    if (auto it = root.find("reachability"); it != root.end() && !it->is_null())
        c.reachability = IntIn(*it, "reachability", 0, 2, "0, 1 or 2");
    if (const Json* section = Section(root, "boot")) {
        const Json& b = *section;
        // Unlike "reachability" above, a null here is refused, since IntIn takes only numbers;
        // isLocalServer likewise needs a real boolean.
        if (auto m = b.find("playMode"); m != b.end())
            c.playMode = static_cast<Corvalo::BootPlayMode>(IntIn(*m, "boot.playMode", 0, 2, "0, 1 or 2"));
        if (auto m = b.find("isLocalServer"); m != b.end()) {
            if (!m->is_boolean()) throw std::runtime_error("\"boot.isLocalServer\" must be true or false");
            c.isLocalServer = m->get<bool>();
        }
        // Taken as written: the two local server fields are not resolved against the
        // configuration's folder.
        c.localServerPath = OptText(b, "localServerPath").value_or("");
        c.localManifest = OptText(b, "localManifest").value_or("");
        c.packageName = OptText(b, "packageName").value_or("DefaultPackage");
        // The boot would only log its refusal and tell the host nothing.
        if (!Engine::Assets::IsSafePackageName(c.packageName))
            throw std::runtime_error("\"boot.packageName\" must be one path component without '_', not \"" +
                                     c.packageName + "\"");
    }
    if (const Json* k = Section(root, "keys")) {
        // These texts stay optional, because an unset one leaves the engine's current setting in
        // place while an empty one would overwrite it.
        c.modulePassword = OptText(*k, "modulePassword");
        c.iv = OptText(*k, "iv");
        c.publicKey = OptText(*k, "publicKey");
        c.publicKeyFile = OptText(*k, "publicKeyFile");
        // Resolved here, so Load and the later run open the same file even if the working folder
        // changes in between.
        if (c.publicKeyFile) c.publicKeyFile = Resolve(baseFolder, *c.publicKeyFile);
    }
    return c;
}

}  // namespace VornStage
