#pragma once
#include <memory>
#include <string>

#include "engine/ui/Rect.h"

// The UI only passes textures through to the renderer; it never reads their pixels. Holding them
// through a forward declaration keeps this folder independent of the render layer's headers.
namespace Engine::Gfx {
class Texture;
}

namespace Engine::UI {

using TexturePtr = std::shared_ptr<Engine::Gfx::Texture>;

// A region of a texture, as an image shows it: the texture and the UV rectangle it covers.
struct Sprite {
    TexturePtr texture;
    Rect uv{0, 0, 1, 1};
    std::string name;
};

using SpritePtr = std::shared_ptr<const Sprite>;

}  // namespace Engine::UI
