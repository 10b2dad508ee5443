#include "stage/TextureLoader.h"

#include <exception>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <system_error>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Handle.h"
#include "engine/gfx/ImageConversion.h"
#include "engine/net/WebRequest.h"
#include "engine/tasks/Awaiters.h"
#include "framework/LogManager.h"

namespace VornSys::TextureLoader {

using Base::LogManager;
using Engine::Gfx::ImageConversion;
using Engine::Gfx::Texture2D;
using Engine::Net::WebRequest;
using Engine::Net::WebResult;

namespace {

// Only a regular file counts: a directory, a device or a pipe is no picture, and a path with a
// NUL in it would name a different file than the caller wrote.
bool FileExists(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

// The request reads the file as a path, never as url text, so '?', '#' or '%' in a name stay
// part of the file name.
std::unique_ptr<WebRequest> StartRead(const std::string& path) {
    std::unique_ptr<WebRequest> request = WebRequest::LocalFile(std::filesystem::path(path));
    request->Send();
    return request;
}

// The same read, done before returning; other requests are left to the frame loop.
std::unique_ptr<WebRequest> Read(const std::string& path) {
    std::unique_ptr<WebRequest> request = WebRequest::LocalFile(std::filesystem::path(path));
    request->SendAndWait();
    return request;
}

// The picture of a finished read. Data that does not decode gives the 8 x 8 placeholder, which
// callers recognise by its size.
TextureLoader::TexturePtr TextureOf(const WebRequest& request) {
    if (request.Result() != WebResult::Success) {
        throw std::runtime_error(request.Url() + ": " + (request.Error().empty() ? "read failed" : request.Error()));
    }
    auto texture = std::make_shared<Texture2D>(8, 8, Engine::Gfx::TextureFormat::RGBA32);
    std::span<const std::uint8_t> bytes;
    if (request.Body()) bytes = std::span<const std::uint8_t>(request.Body()->data(), request.Body()->size());
    if (!ImageConversion::LoadImage(*texture, bytes, true)) texture->Apply(false, true);
    return texture;
}

bool IsPlaceholder(const Texture2D& texture) { return texture.height() == 8 && texture.width() == 8; }

std::string IconKey(const std::string& characterID) { return characterID + "Icon"; }

// How a load waits for its file: inside the read, before the load goes on, or frame by frame.
enum class Waiting { InRead, Frames };

// One load, for both ways to wait. A read that waits inside itself is done by the time the load
// awaits it, so that load completes before this returns.
Engine::Task<TextureLoader::TexturePtr> Load(std::string path, Waiting how, const char* pathLine,
                                             const char* errorLine) {
    if (!FileExists(path)) co_return nullptr;
    try {
        std::unique_ptr<WebRequest> request = how == Waiting::InRead ? Read(path) : StartRead(path);
        LogManager::Log(pathLine, path);
        WebRequest* pending = request.get();
        auto finished = Engine::WaitUntil([pending] { return pending->IsDone(); });
        co_await finished;
        TextureLoader::TexturePtr texture = TextureOf(*request);
        request.reset();
        if (IsPlaceholder(*texture)) {
            LogManager::LogError(errorLine, path);
            co_return nullptr;
        }
        co_return texture;
    } catch (const std::exception& e) {
        LogManager::LogError(e.what());
        co_return nullptr;
    }
}

}  // namespace

TextureLoader::TextureMap& TextureLoader::TextureDic() {
    if (!textureDic) textureDic = std::make_unique<TextureMap>();
    return *textureDic;
}

void TextureLoader::SetTextureDic(TextureMap textures) { textureDic = std::make_unique<TextureMap>(std::move(textures)); }

TextureLoader::TexturePtr TextureLoader::LoadTexture(const std::string& path) {
    return Load(path, Waiting::InRead, "LoadTexture path: ", "LoadTexture Error: ").Result();
}

Engine::Task<TextureLoader::TexturePtr> TextureLoader::LoadTextureAsync(std::string path) {
    return Load(std::move(path), Waiting::Frames, "LoadTextureAsync path: ", "LoadTextureAsync Error: ");
}

TextureLoader::TexturePtr TextureLoader::GetTexture(const std::string& path) {
    if (path.empty()) return nullptr;
    TextureMap& cache = TextureDic();
    if (!cache.contains(path)) {
        if (TexturePtr texture = LoadTexture(path)) cache[path] = std::move(texture);
    }
    auto it = cache.find(path);
    return it != cache.end() ? it->second : nullptr;
}

Engine::Task<TextureLoader::TexturePtr> TextureLoader::GetTextureAsync(std::string path) {
    if (path.empty()) co_return nullptr;
    if (!TextureDic().contains(path)) {
        Engine::Handle<TextureLoader> self(this);
        TexturePtr texture = co_await LoadTextureAsync(path);
        // The loader may have gone with its scene while the file was read.
        if (!self) co_return texture;
        if (texture) TextureDic()[path] = std::move(texture);
    }
    TextureMap& cache = TextureDic();
    auto it = cache.find(path);
    co_return it != cache.end() ? it->second : nullptr;
}

void TextureLoader::AddTexture(const std::string& path, TexturePtr texture) { TextureDic()[path] = std::move(texture); }

void TextureLoader::UnloadTexture(const std::string& path) { TextureDic().erase(path); }

void TextureLoader::ClearTexture() {}

Engine::Task<TextureLoader::TexturePtr> TextureLoader::LoadCharacterIcon(std::string characterID, std::string path) {
    std::string key = IconKey(characterID);
    if (!characterIconDic) characterIconDic = std::make_unique<TextureMap>();
    if (auto it = characterIconDic->find(key); it != characterIconDic->end()) co_return it->second;
    if (path.empty()) co_return nullptr;
    Engine::Handle<TextureLoader> self(this);
    TexturePtr texture = co_await LoadTextureAsync(path);
    if (texture && self) (*characterIconDic)[key] = texture;
    co_return texture;
}

TextureLoader::TexturePtr TextureLoader::GetCharacterIcon(const std::string& characterID) {
    if (characterID.empty() || !IsLoadedCharacterIcon(characterID)) return nullptr;
    return characterIconDic->at(IconKey(characterID));
}

bool TextureLoader::IsLoadedCharacterIcon(const std::string& characterID) {
    return characterIconDic && characterIconDic->contains(IconKey(characterID));
}

VORN_REGISTER_COMPONENT(TextureLoader, "TextureLoader")

}  // namespace VornSys::TextureLoader
