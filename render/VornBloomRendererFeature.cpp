/*
 * Records the bloom effect for each camera. The feature's Create builds the pass and its material,
 * and AddRenderPasses hands the pass the camera's colour target before enqueuing it. In Execute,
 * Render first checks whether to draw, then SetParamters moves the volume settings into the
 * material and the pass's members, and SetupVornBloom records the draws from those members. The
 * image goes through an optional blur pyramid and a glow pyramid, and a composite writes the
 * result back to the camera target.
 */
#include "render/VornBloomRendererFeature.h"

#include <array>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/gfx/CommandBuffer.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/Volume.h"
#include "render/VornBloom.h"

using namespace Engine::Gfx;
using VornSys::VornEffect::VornBloom;

namespace {

// sRGB transfer function (IEC 61966-2-1), gamma to linear.
float GammaToLinear(float c) {
    if (c <= 0.04045f) return c / 12.92f;
    return std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// A pyramid size from a float computation: truncated toward zero and kept within what a texture
// can be, so a tiny camera or an extreme aspect never asks for an empty or oversized level.
int LevelSize(float size) {
    if (!(size >= 1.0f)) return 1;  // NaN included
    // Caught before the cast, because converting a float beyond int's range is undefined.
    if (size >= static_cast<float>(kMaxTextureSize)) return kMaxTextureSize;
    return static_cast<int>(size);
}

// Stops at 1, so 5 gives 2, then 1, then 1 again.
int Halve(int size) { return std::max(size >> 1, 1); }

}  // namespace

// One instance serves all cameras, so source, Iteration, LensDirt and the other members hold the
// values of the camera handled last and must be refreshed before drawing.
class VornBloomRendererFeature::VornBloomRenderPass : public ScriptableRenderPass {
public:
    explicit VornBloomRenderPass(std::string tag);

    void Execute(ScriptableRenderContext& context, RenderingData& renderingData) override;
    void Setup(RenderTargetIdentifier src, MaterialPtr mat);
    void SetupVornBloom(CommandBuffer& cmd, RenderingData& renderingData, const MaterialPtr& mat);

private:
    // The upsampling in SetupVornBloom names levels 2, 1 and 0 directly, so a new count here needs
    // new steps there.
    static constexpr int maxBlurPyramidSize = 3;
    // Iteration indexes glowPyramids without a check. Its declared upper bound in VornBloom is
    // also 8; raise the two together.
    static constexpr int maxPyramidSize = 8;

    // Property IDs that name a level's two temporaries when they are allocated, drawn to, sampled
    // and released.
    struct Level {
        std::int32_t down = 0;
        std::int32_t up = 0;
    };

    struct ShaderIDs {
        static const ShaderIDs& Get() {
            // Looked up once, on the first call, which the pass constructor makes; every later
            // pass shares the result.
            static const ShaderIDs ids;
            return ids;
        }
        int MainTex = Shader::PropertyToID("_MainTex");
        int OriginTex = Shader::PropertyToID("_OriginTex");
        int GlowTex = Shader::PropertyToID("_GlowTex");
        int SourceTexLowMip = Shader::PropertyToID("_SourceTexLowMip");
        int BloomParams = Shader::PropertyToID("_Bloom_Params");
        int FilteringParams = Shader::PropertyToID("_Filtering_Params");
        int BlurOffset = Shader::PropertyToID("_BlurOffset");
        int LensDirt = Shader::PropertyToID("_LensDirt");
        int LensDirtIntensity = Shader::PropertyToID("_LensDirtIntensity");
        int LensDirtTexture = Shader::PropertyToID("_LensDirt_Texture");
        int LensDirtParams = Shader::PropertyToID("_LensDirt_Params");
        int FantasticTint = Shader::PropertyToID("_FantasticTint");
        int FantasticIntensity = Shader::PropertyToID("_FantasticIntensity");
        int FullScreenBloomIntensity = Shader::PropertyToID("_FullScreenBloomIntensity");
    };

    void Render(CommandBuffer& cmd, RenderingData& renderingData);
    void SetParamters();
    void Blit(int texID, CommandBuffer& cmd, const RenderTargetIdentifier& input, const RenderTargetIdentifier& dest,
              const MaterialPtr& mat, int pass);

    // Not owned: the constructor fetches it from the volume stack, and its values are read anew
    // for each camera.
    VornBloom* vornBloom = nullptr;
    MaterialPtr material;
    std::string profilerTag;
    bool FantasticBloom = false;
    std::int32_t Iteration = 2;
    float RTDownScaling = 3.0f;
    bool BlurOnly = false;
    bool allowMSAA = false;
    float DirtIntensity = 0.0f;
    TexturePtr DirtTexture;
    bool LensDirt = false;
    std::array<Level, maxBlurPyramidSize> blurPyramids{};
    std::array<Level, maxPyramidSize> glowPyramids{};
    RenderTargetIdentifier source;
    int sourceTmp = 0;
};

VornBloomRendererFeature::VornBloomRenderPass::VornBloomRenderPass(std::string tag) : profilerTag(std::move(tag)) {
    vornBloom = VolumeManager::Instance().stack().GetComponent<VornBloom>();
    for (int i = 0; i < maxPyramidSize; ++i) {
        // Each level needs its own name because all levels of a pyramid are alive at the same
        // time.
        glowPyramids[i].down = Shader::PropertyToID("_GlowMipDown" + std::to_string(i));
        glowPyramids[i].up = Shader::PropertyToID("_GlowMipUp" + std::to_string(i));
    }
    for (int i = 0; i < maxBlurPyramidSize; ++i) {
        blurPyramids[i].down = Shader::PropertyToID("_FantasyBloomMipDown" + std::to_string(i));
        blurPyramids[i].up = Shader::PropertyToID("_FantasyBloomMipUp" + std::to_string(i));
    }
    sourceTmp = Shader::PropertyToID("_SourceTmp");
    ShaderIDs::Get();
}

void VornBloomRendererFeature::VornBloomRenderPass::Setup(RenderTargetIdentifier src, MaterialPtr mat) {
    source = std::move(src);
    material = std::move(mat);
}

void VornBloomRendererFeature::VornBloomRenderPass::Execute(ScriptableRenderContext& context,
                                                            RenderingData& renderingData) {
    std::shared_ptr<CommandBuffer> cmd = CommandBufferPool::Get(profilerTag);
    try {
        Render(*cmd, renderingData);
        // Reached only when recording finished, so an exception in Render never submits a
        // half-recorded effect.
        context.ExecuteCommandBuffer(*cmd);
    } catch (...) {
        CommandBufferPool::Release(cmd);
        throw;
    }
    cmd->Clear();
    CommandBufferPool::Release(cmd);
}

void VornBloomRendererFeature::VornBloomRenderPass::Render(CommandBuffer& cmd, RenderingData& renderingData) {
    const CameraData& camera = renderingData.cameraData;
    // Returning here leaves the command buffer empty, and the camera image stays as it was.
    if (!vornBloom->IsActive() || camera.isSceneViewCamera || !camera.postProcessEnabled) return;
    // Creation already logged the missing material; there is nothing to draw with.
    if (!material) return;
    // Must run before SetupVornBloom, which reads the members filled here.
    SetParamters();
    allowMSAA = vornBloom->IsAllowMSAA.value();
    SetupVornBloom(cmd, renderingData, material);
}

void VornBloomRendererFeature::VornBloomRenderPass::SetParamters() {
    const ShaderIDs& ids = ShaderIDs::Get();
    const VornBloom& s = *vornBloom;

    Color tint = s.tint.value();
    tint = Color(GammaToLinear(tint.r), GammaToLinear(tint.g), GammaToLinear(tint.b), tint.a);
    const float luminance = 0.2126729f * tint.r + 0.7151522f * tint.g + 0.072175f * tint.b;
    // Dividing by luminance keeps the tint's hue but drops its brightness: a linear grey of 0.5
    // becomes about 1, and pure red becomes about 4.7 in red. Black has no luminance to divide by
    // and counts as white.
    tint = luminance > 0.0f ? tint * (1.0f / luminance) : Color(1, 1, 1, 1);
    material->SetVector(ids.BloomParams, Vector4(s.Intensity.value(), tint.r, tint.g, tint.b));

    const float scatterValue = s.scatter.value();
    // Written so that NaN fails the comparison and becomes 0.
    const float scatter01 = scatterValue >= 0.0f ? std::min(scatterValue, 1.0f) : 0.0f;
    // Maps 0..1 to 0.05..0.95, so neither end is reached fully; the default 0.7 gives 0.68.
    const float scatterFactor = 0.05f + 0.9f * scatter01;
    // The setting is in gamma space while the filter gets linear values: the default 0.9 becomes
    // about 0.787, and the half passed beside it about 0.394.
    const float threshold = GammaToLinear(s.Threshold.value());
    material->SetVector(ids.FilteringParams, Vector4(scatterFactor, 65472.0f, threshold, threshold * 0.5f));

    Iteration = s.Iteration.value();
    RTDownScaling = s.RTDownScaling.value();
    material->SetFloat(ids.BlurOffset, s.BlurOffset.value());

    DirtIntensity = s.dirtIntensity.value();
    DirtTexture = s.dirtTexture.value();
    // Zero is written explicitly because the material outlives this call and would keep an earlier
    // 1. The LensDirt flag also guards the texture access in SetupVornBloom.
    if (DirtIntensity == 0.0f || !DirtTexture) {
        material->SetFloat(ids.LensDirt, 0.0f);
        LensDirt = false;
    } else {
        material->SetFloat(ids.LensDirt, 1.0f);
        material->SetFloat(ids.LensDirtIntensity, DirtIntensity);
        material->SetTexture(ids.LensDirtTexture, DirtTexture);
        LensDirt = true;
    }

    FantasticBloom = s.FantasticBloom.value();
    if (FantasticBloom) {
        material->SetColor(ids.FantasticTint, s.FantasticTint.value());
        material->SetFloat(ids.FantasticIntensity, s.FantasticIntensity.value());
        material->SetFloat(ids.FullScreenBloomIntensity, s.FullScreenBloomIntensity.value());
    }
    BlurOnly = s.BlurOnly.value();
}

void VornBloomRendererFeature::VornBloomRenderPass::SetupVornBloom(CommandBuffer& cmd, RenderingData& renderingData,
                                                                   const MaterialPtr& mat) {
    const ShaderIDs& ids = ShaderIDs::Get();
    const RenderTextureDescriptor& target = renderingData.cameraData.cameraTargetDescriptor;
    const int W = target.width;
    const int H = target.height;
    // Temporaries that hold the camera image keep the camera target's range and precision.
    const RenderTextureFormat imageFormat = target.colorFormat;
    const float aspect = static_cast<float>(W) / static_cast<float>(H);

    if (LensDirt) {
        const float dirtAspect = static_cast<float>(DirtTexture->width()) / static_cast<float>(DirtTexture->height());
        float sx = 1, sy = 1, ox = 0, oy = 0;
        // Scale and offset select a centred part of the dirt texture with the camera's
        // proportions, so dirt is cropped rather than stretched. A square texture on a 1920x1080
        // camera gives sy = 0.5625 and oy = 0.21875, with x left whole.
        if (dirtAspect > aspect) {
            sx = aspect / dirtAspect;
            ox = (1.0f - sx) * 0.5f;
        } else if (aspect > dirtAspect) {
            sy = dirtAspect / aspect;
            oy = (1.0f - sy) * 0.5f;
        }
        mat->SetVector(ids.LensDirtParams, Vector4(sx, sy, ox, oy));
    }

    const bool copied = !allowMSAA;
    // The final composite writes to source while it still samples the camera image through S; the
    // copy keeps the two apart.
    if (copied) {
        cmd.GetTemporaryRT(sourceTmp, W, H, 0, FilterMode::Bilinear, imageFormat);
        cmd.Blit(source, sourceTmp);
    }
    const RenderTargetIdentifier S = copied ? RenderTargetIdentifier(sourceTmp) : source;

    const bool fantasy = FantasticBloom || BlurOnly;
    if (fantasy) {
        // The fixed width makes the blur cover the same share of the screen at any camera
        // resolution. At 16:9 the levels are 640x360, 320x180 and 160x90.
        int w = 640;
        int h = LevelSize(640.0f / aspect);
        RenderTargetIdentifier input = S;
        for (int i = 0; i < maxBlurPyramidSize; ++i) {
            cmd.GetTemporaryRT(blurPyramids[i].down, w, h, 0, FilterMode::Bilinear, imageFormat);
            cmd.GetTemporaryRT(blurPyramids[i].up, w, h, 0, FilterMode::Bilinear, imageFormat);
            Blit(ids.MainTex, cmd, input, blurPyramids[i].down, mat, 1);
            input = blurPyramids[i].down;
            w = Halve(w);
            h = Halve(h);
        }
        // Goes from the smallest level back up; level 0's `up` ends with the finished blur.
        Blit(ids.MainTex, cmd, blurPyramids[2].down, blurPyramids[1].up, mat, 2);
        Blit(ids.MainTex, cmd, blurPyramids[1].up, blurPyramids[0].up, mat, 2);

        // Shows the blur itself and skips the glow. The releases at the end of the method are not
        // reached from here, so this branch must give back its own temporaries.
        if (BlurOnly) {
            cmd.Blit(blurPyramids[0].up, source);
            for (const Level& level : blurPyramids) {
                cmd.ReleaseTemporaryRT(level.down);
                cmd.ReleaseTemporaryRT(level.up);
            }
            if (copied) cmd.ReleaseTemporaryRT(sourceTmp);
            return;
        }
    }

    // A 1920x1080 camera with the default scaling of 3 starts the glow at 640x360; the default two
    // iterations add 320x180.
    int w = LevelSize(static_cast<float>(W) / RTDownScaling);
    int h = LevelSize(static_cast<float>(H) / RTDownScaling);
    cmd.GetTemporaryRT(glowPyramids[0].down, w, h, 0, FilterMode::Bilinear, RenderTextureFormat::DefaultHDR);
    cmd.GetTemporaryRT(glowPyramids[0].up, w, h, 0, FilterMode::Bilinear, RenderTextureFormat::DefaultHDR);
    Blit(ids.MainTex, cmd, S, glowPyramids[0].down, mat, 0);
    for (int i = 1; i < Iteration; ++i) {
        w = Halve(w);
        h = Halve(h);
        cmd.GetTemporaryRT(glowPyramids[i].down, w, h, 0, FilterMode::Bilinear, RenderTextureFormat::DefaultHDR);
        cmd.GetTemporaryRT(glowPyramids[i].up, w, h, 0, FilterMode::Bilinear, RenderTextureFormat::DefaultHDR);
        Blit(ids.MainTex, cmd, glowPyramids[i - 1].down, glowPyramids[i].down, mat, 1);
    }
    for (int k = Iteration - 2; k >= 0; --k) {
        // The smallest level's `up` is never drawn, so the first step reads its `down`. With three
        // iterations, k = 1 joins down[1] with down[2], then k = 0 joins down[0] with up[1].
        const int lowMip = k == Iteration - 2 ? glowPyramids[k + 1].down : glowPyramids[k + 1].up;
        cmd.SetGlobalTexture(ids.SourceTexLowMip, lowMip);
        Blit(ids.MainTex, cmd, glowPyramids[k].down, glowPyramids[k].up, mat, 3);
    }
    // With one level no upsample fills level 0's `up`; the prefiltered level is the glow then.
    const int glow = Iteration > 1 ? glowPyramids[0].up : glowPyramids[0].down;

    cmd.SetGlobalTexture(ids.OriginTex, S);
    // The two composites take different main inputs: pass 5 gets the blurred image, with the glow
    // bound separately, while pass 4 gets the glow itself.
    if (FantasticBloom) {
        cmd.SetGlobalTexture(ids.GlowTex, glow);
        Blit(ids.MainTex, cmd, blurPyramids[0].up, source, mat, 5);
    } else {
        Blit(ids.MainTex, cmd, glow, source, mat, 4);
    }

    // BlurOnly has already returned, so the blur pyramid exists here exactly when FantasticBloom
    // is on.
    if (FantasticBloom) {
        for (const Level& level : blurPyramids) {
            cmd.ReleaseTemporaryRT(level.down);
            cmd.ReleaseTemporaryRT(level.up);
        }
    }
    // Same bound as the allocation above, so the levels released are exactly those requested.
    for (int i = 0; i < Iteration; ++i) {
        cmd.ReleaseTemporaryRT(glowPyramids[i].down);
        cmd.ReleaseTemporaryRT(glowPyramids[i].up);
    }
    if (copied) cmd.ReleaseTemporaryRT(sourceTmp);
}

void VornBloomRendererFeature::VornBloomRenderPass::Blit(int texID, CommandBuffer& cmd,
                                                         const RenderTargetIdentifier& input,
                                                         const RenderTargetIdentifier& dest, const MaterialPtr& mat,
                                                         int pass) {
    // Bound globally rather than on the material, so the binding is recorded in order with the
    // draws and each draw sees its own input.
    cmd.SetGlobalTexture(texID, input);
    // The old content of dest is not loaded, so a pass drawn through here must write every pixel
    // and cannot blend with what was there.
    cmd.SetRenderTarget(dest, RenderBufferLoadAction::DontCare, RenderBufferStoreAction::Store,
                        RenderBufferLoadAction::DontCare, RenderBufferStoreAction::DontCare);
    // Identity matrices keep the camera's transform out of the full-screen draw.
    cmd.SetViewProjectionMatrices(Matrix4x4::identity(), Matrix4x4::identity());
    cmd.DrawFullScreen(mat, pass);
}

// Feature.

VornBloomRendererFeature::VornBloomRendererFeature() = default;
// Defined here, where the pass class is complete, because unique_ptr needs the full type to delete
// it.
VornBloomRendererFeature::~VornBloomRendererFeature() = default;

void VornBloomRendererFeature::Create() {
    m_ScriptablePass = std::make_unique<VornBloomRenderPass>("VornBloom");
    // Copied once, so a later change to the settings takes effect only at the next Create.
    m_ScriptablePass->renderPassEvent = settings.renderPassEvent;
    if (!material && shader) {
        material = std::make_shared<Material>(shader);
        material->hideFlags = HideFlags::HideAndDontSave;
    }
    if (!material) Engine::Log::Error("Error,material is Null!");
}

void VornBloomRendererFeature::AddRenderPasses(ScriptableRenderer& renderer, RenderingData&) {
    if (!m_ScriptablePass) return;  // not created yet
    // Repeated for each camera because the colour target belongs to the renderer passed in. A null
    // material is accepted here; Render then draws nothing.
    m_ScriptablePass->Setup(renderer.cameraColorTarget(), material);
    // The renderer gets a plain pointer and the feature keeps ownership, so the pass must not be
    // replaced while it is still queued.
    renderer.EnqueuePass(m_ScriptablePass.get());
}
