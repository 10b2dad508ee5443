#include "apps/vornstage/StageConfig.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

namespace VornStage {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

std::string Resolve(const std::string& base, const std::string& path) {
    if (path.empty()) return path;
    fs::path p(path);
    if (p.is_absolute() || base.empty()) return p.lexically_normal().string();
    return (fs::path(base) / p).lexically_normal().string();
}

std::optional<std::string> OptText(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw std::runtime_error(std::string("\"") + key + "\" must be a text");
    return it->get<std::string>();
}

}  // namespace

StageConfig StageConfig::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read configuration " + path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        return Parse(text, fs::absolute(fs::path(path)).parent_path().string());
    } catch (const std::exception& e) {
        throw std::runtime_error("configuration " + path + ": " + e.what());
    }
}

StageConfig StageConfig::Parse(const std::string& text, const std::string& baseFolder) {
    Json root = Json::parse(text);
    if (!root.is_object()) throw std::runtime_error("not a JSON object");
    StageConfig c;

    if (auto it = root.find("appInfo"); it != root.end()) {
        if (it->is_array()) {
            for (const Json& item : *it)
                if (!item.is_string()) throw std::runtime_error("\"appInfo\" items must be texts");
            c.appInfoReply = Json{{"Params", *it}}.dump();
        } else if (it->is_string()) {
            c.appInfoReply = it->get<std::string>();
        } else if (!it->is_null()) {
            throw std::runtime_error("\"appInfo\" must be a list of texts or a text");
        }
    }
    c.characterConfigPath = OptText(root, "characterConfigPath");
    if (c.characterConfigPath) c.characterConfigPath = Resolve(baseFolder, *c.characterConfigPath);
    if (auto it = root.find("assets"); it != root.end() && !it->is_null()) {
        if (!it->is_array()) throw std::runtime_error("\"assets\" must be a list of texts");
        c.assets.emplace();
        for (const Json& item : *it) {
            if (!item.is_string()) throw std::runtime_error("\"assets\" items must be texts");
            c.assets->push_back(item.get<std::string>());
        }
    }
    if (auto it = root.find("paths"); it != root.end() && it->is_object()) {
        c.dataPath = Resolve(baseFolder, OptText(*it, "data").value_or(""));
        c.persistentPath = Resolve(baseFolder, OptText(*it, "persistent").value_or(""));
        c.streamingPath = Resolve(baseFolder, OptText(*it, "streaming").value_or(""));
        c.cachePath = Resolve(baseFolder, OptText(*it, "cache").value_or(""));
    }
    if (auto it = root.find("reachability"); it != root.end() && !it->is_null()) {
        if (!it->is_number_integer() || it->get<int>() < 0 || it->get<int>() > 2)
            throw std::runtime_error("\"reachability\" must be 0, 1 or 2");
        c.reachability = it->get<int>();
    }
    if (auto it = root.find("boot"); it != root.end() && it->is_object()) {
        const Json& b = *it;
        if (auto m = b.find("playMode"); m != b.end()) {
            if (!m->is_number_integer() || m->get<int>() < 0 || m->get<int>() > 2)
                throw std::runtime_error("\"boot.playMode\" must be 0, 1 or 2");
            c.playMode = static_cast<Corvalo::BootPlayMode>(m->get<int>());
        }
        if (auto m = b.find("isLocalServer"); m != b.end()) {
            if (!m->is_boolean()) throw std::runtime_error("\"boot.isLocalServer\" must be true or false");
            c.isLocalServer = m->get<bool>();
        }
        c.localServerPath = OptText(b, "localServerPath").value_or("");
        c.localManifest = OptText(b, "localManifest").value_or("");
        c.packageName = OptText(b, "packageName").value_or("DefaultPackage");
    }
    if (auto it = root.find("keys"); it != root.end() && it->is_object()) {
        c.modulePassword = OptText(*it, "modulePassword");
        c.iv = OptText(*it, "iv");
        c.publicKey = OptText(*it, "publicKey");
        c.publicKeyFile = OptText(*it, "publicKeyFile");
        if (c.publicKeyFile) c.publicKeyFile = Resolve(baseFolder, *c.publicKeyFile);
    }
    return c;
}

}  // namespace VornStage
