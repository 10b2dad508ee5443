#pragma once
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/Export.h"
#include "engine/gfx/Texture2D.h"
#include "engine/tasks/Task.h"
#include "framework/SimpleGameSingleton.h"

namespace VornSys::TextureLoader {

// Loads pictures (PNG or JPEG) from local files into non-readable textures and caches them by
// path, and character icons by character id. A scene-scoped singleton; main thread only.
//
// Loads never fail: a missing file (or a directory) gives null silently; data that does not
// decode, and any other error, give null and one error line. A failed load is not cached.
// Cached textures are shared with callers; the loader never destroys one.
class VORN_SYS_API TextureLoader : public VornSys::Base::SimpleGameSingleton<TextureLoader> {
public:
    using TexturePtr = Engine::Gfx::Texture2DPtr;
    using TextureMap = std::unordered_map<std::string, TexturePtr>;

    // The path cache (key: the path exactly as given), created empty on first read.
    TextureMap& TextureDic();
    void SetTextureDic(TextureMap textures);

    // Cached loads by path; an empty path gives null without touching the file system.
    TexturePtr GetTexture(const std::string& path);
    Engine::Task<TexturePtr> GetTextureAsync(std::string path);
    // Uncached load; completes on a later frame once the file has been read, or at once when the
    // file does not exist.
    Engine::Task<TexturePtr> LoadTextureAsync(std::string path);

    // Replaces any entry under path.
    void AddTexture(const std::string& path, TexturePtr texture);
    // Forgets the entry; the texture itself lives on with whoever holds it.
    void UnloadTexture(const std::string& path);
    void ClearTexture();

    // The icon under characterID + "Icon", loaded from path when not cached yet.
    Engine::Task<TexturePtr> LoadCharacterIcon(std::string characterID, std::string path);
    TexturePtr GetCharacterIcon(const std::string& characterID);
    bool IsLoadedCharacterIcon(const std::string& characterID);

private:
    TexturePtr LoadTexture(const std::string& path);

    std::unique_ptr<TextureMap> textureDic;
    std::unique_ptr<TextureMap> characterIconDic;
};

}  // namespace VornSys::TextureLoader
