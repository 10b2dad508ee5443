/*
 * Resolves a camera's size and colour target: a set targetTexture decides both, otherwise the
 * stored size and a buffer made on demand do.
 */
#include "engine/gfx/Camera.h"

namespace Engine::Gfx {

void Camera::SetPixelSize(int width, int height) {
    Texture::CheckSizeForDescriptor(width, height);
    width_ = width;
    height_ = height;
}

int Camera::pixelWidth() const { return targetTexture ? targetTexture->width() : width_; }
int Camera::pixelHeight() const { return targetTexture ? targetTexture->height() : height_; }

RenderTexturePtr Camera::ColorTarget() {
    if (targetTexture) return targetTexture;
    RenderTextureFormat format = allowHDR ? RenderTextureFormat::DefaultHDR : RenderTextureFormat::Default;
    // Changing the size or allowHDR takes effect here, at the next request; earlier holders keep
    // the old buffer alive.
    if (!own_ || own_->width() != width_ || own_->height() != height_ || own_->format() != format) {
        own_ = std::make_shared<RenderTexture>(width_, height_, 24, format);
        own_->name = name + " colour";
    }
    return own_;
}

}  // namespace Engine::Gfx
