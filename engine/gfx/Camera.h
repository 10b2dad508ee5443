#pragma once
#include <memory>
#include <string>

#include "engine/gfx/RenderTexture.h"

namespace Engine::Gfx {

enum class CameraType { Game = 1, SceneView = 2, Preview = 4 };
enum class CameraClearFlags { SolidColor, Nothing };

// A camera of the render pipeline. It renders into targetTexture when set, otherwise into a
// colour buffer of its own of pixelWidth x pixelHeight (half-float when allowHDR).
class VORN_ENGINE_API Camera {
public:
    std::string name;
    RenderTexturePtr targetTexture;
    bool allowHDR = true;
    bool renderPostProcessing = true;
    bool enabled = true;
    CameraType cameraType = CameraType::Game;
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor{0, 0, 0, 0};
    // Cameras render in ascending depth.
    float depth = 0;

    // Size when there is no target texture.
    void SetPixelSize(int width, int height);
    int pixelWidth() const;
    int pixelHeight() const;

    // The colour target this camera renders into (made on first use when it has no target texture).
    RenderTexturePtr ColorTarget();

private:
    int width_ = 1920;
    int height_ = 1080;
    RenderTexturePtr own_;
};

using CameraPtr = std::shared_ptr<Camera>;

}  // namespace Engine::Gfx
