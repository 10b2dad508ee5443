#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Export.h"
#include "engine/gfx/GfxTypes.h"
#include "engine/gfx/RenderTexture.h"

namespace Engine::Gfx {

class Material;
class PassContext;

// A named CPU shader: a list of passes, each a kernel that draws one full-screen pass into the
// destination. Shaders are registered by name (Register/Find). Property names resolve to ids once
// (PropertyToID); ids are stable for the process. Global properties are what kernels read when
// the material has no value of its own.
class VORN_ENGINE_API Shader {
public:
    using Kernel = std::function<void(PassContext&)>;
    struct Pass {
        std::string name;
        Kernel kernel;
    };

    Shader(std::string name, std::vector<Pass> passes);

    const std::string& name() const { return name_; }
    int passCount() const { return static_cast<int>(passes_.size()); }
    // std::out_of_range for a bad index.
    const Pass& GetPass(int index) const;
    // -1 when there is no pass of that name.
    int FindPass(std::string_view passName) const;

    static int PropertyToID(std::string_view propertyName);
    // The name of an id from PropertyToID ("" for an unknown id).
    static std::string PropertyName(int id);

    // Replaces a shader of the same name.
    static void Register(std::shared_ptr<Shader> shader);
    static void Unregister(std::string_view shaderName);
    // Null when no shader has that name.
    static std::shared_ptr<Shader> Find(std::string_view shaderName);

    static void SetGlobalTexture(int id, TexturePtr texture);
    static void SetGlobalTexture(std::string_view propertyName, TexturePtr texture);
    static TexturePtr GetGlobalTexture(int id);
    static void SetGlobalFloat(int id, float value);
    static void SetGlobalFloat(std::string_view propertyName, float value);
    static float GetGlobalFloat(int id);
    static void SetGlobalVector(int id, Vector4 value);
    static void SetGlobalVector(std::string_view propertyName, Vector4 value);
    static Vector4 GetGlobalVector(int id);
    static bool HasGlobalTexture(int id);
    // Tests: forgets every global value.
    static void ClearGlobals();

private:
    std::string name_;
    std::vector<Pass> passes_;
};

using ShaderPtr = std::shared_ptr<Shader>;

// What a kernel gets for one pass: the material, its source ("_MainTex"), the destination. Reads
// look at the material first, then at the global properties. DrawPixels renders every destination
// pixel, bands of rows in parallel, into a separate block that replaces the destination's content
// when all rows are done, so a kernel may sample the destination itself. Results must depend only
// on the pixel, never on the row split.
class VORN_ENGINE_API PassContext {
public:
    PassContext(const Material& material, RenderTexture& destination, int passIndex);

    const Material& material() const { return material_; }
    RenderTexture& destination() const { return destination_; }
    int passIndex() const { return passIndex_; }

    // "_MainTex" of the material, else the global one; may be null.
    TexturePtr source() const;
    TexturePtr GetTexture(int id) const;
    float GetFloat(int id) const;
    int GetInt(int id) const;
    Vector4 GetVector(int id) const;
    Color GetColor(int id) const { return Color(GetVector(id)); }
    bool IsKeywordEnabled(std::string_view keyword) const;

    // fn(x, y, u, v) -> colour of destination pixel (x, y); (u, v) is its centre in 0..1. The
    // kernel is inlined into the row loop.
    template <class Fn>
    void DrawPixels(Fn&& fn) const {
        DrawRows([&fn](int y, float v) { return [&fn, y, v](int x, float u) { return fn(x, y, u, v); }; });
    }

    // rowFn(y, v) -> pixel(x, u) -> colour: what depends on the row alone is worked out once
    // per row, before its pixels.
    template <class RowFn>
    void DrawRows(RowFn&& rowFn) const {
        const int w = destination_.width();
        const int h = destination_.height();
        const StorageRule rule = destination_.storageRule();
        const std::size_t stride = BytesPerTexel(rule.precision);
        const std::size_t rowBytes = static_cast<std::size_t>(w) * stride;
        const float invW = 1.0f / static_cast<float>(w);
        const float invH = 1.0f / static_cast<float>(h);
        RenderRows([&](std::byte* out, int y0, int y1) {
            constexpr int kRun = 64;
            Color run[kRun];
            for (int y = y0; y < y1; ++y) {
                const auto pixel = rowFn(y, (static_cast<float>(y) + 0.5f) * invH);
                std::byte* row = out + static_cast<std::size_t>(y) * rowBytes;
                for (int x0 = 0; x0 < w; x0 += kRun) {
                    const int n = w - x0 < kRun ? w - x0 : kRun;
                    for (int i = 0; i < n; ++i) {
                        const int x = x0 + i;
                        run[i] = pixel(x, (static_cast<float>(x) + 0.5f) * invW);
                    }
                    TexelCodec::EncodeRun(run, n, rule, row + static_cast<std::size_t>(x0) * stride);
                }
            }
        });
    }

    // Copies the source's texels as they are when it has the destination's size and format (a
    // store through the destination's rule would give the same bytes); false otherwise.
    bool CopyTexels(const Texture& source) const;

private:
    using RowsFn = std::function<void(std::byte* out, int y0, int y1)>;
    // Runs rows(out, y0, y1) over bands of the destination's rows into a new block, then makes the
    // block the destination's content.
    void RenderRows(const RowsFn& rows) const;

    const Material& material_;
    RenderTexture& destination_;
    int passIndex_;
};

}  // namespace Engine::Gfx
