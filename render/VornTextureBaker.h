#pragma once
#include <optional>
#include <span>
#include <vector>

#include "engine/core/Export.h"
#include "engine/core/Math.h"
#include "engine/gfx/GfxTypes.h"
#include "engine/gfx/Mesh.h"
#include "engine/gfx/Texture.h"

namespace VornSys::TextureBaker {

enum class TargetVertexAttribute { UV3 = 2, UV4 = 3, UV5 = 4, UV6 = 5, UV7 = 6, UV8 = 7, Color = 8 };

// Channel mask bits; a mask is any int value of this type.
enum class TargetColorChannel : int { None = 0, R = 1, G = 2, B = 4, A = 8 };

enum class SourceColorChannel { RGBA = 0, RGB = 1, RG = 2, Red = 3, Green = 4, Blue = 5, Alpha = 6, Grayscale = 7 };
enum class DataSource { MaterialTexture = 0, CustomTexture = 1, SmoothedNormal = 2 };
enum class ChannelDataWriteType { Merge = 0, Override = 1 };

// Combine rule of every job, for one index: the base vector with the components that the mask
// selects replaced by the target's. Only masks 1, 2, 3, 4, 7, 8 and 15 select anything.
struct VORN_SYS_API CombineVector4ChannelJob {
    int colorChannel = 0;
    std::span<const Engine::Gfx::Vector4> originlVectors;
    std::span<const Engine::Gfx::Vector4> targetVectors;
    std::span<Engine::Gfx::Vector4> resultVectors;
    void Execute(int index) const;
};

// Base (x, y, z, 0).
struct VORN_SYS_API CombineVector3ChannelJob {
    int colorChannel = 0;
    std::span<const Engine::Vector3> originlVectors;
    std::span<const Engine::Gfx::Vector4> targetVectors;
    std::span<Engine::Gfx::Vector4> resultVectors;
    void Execute(int index) const;
};

// Base (x, y, 0, 0).
struct VORN_SYS_API CombineVector2ChannelJob {
    int colorChannel = 0;
    std::span<const Engine::Vector2> originlVectors;
    std::span<const Engine::Gfx::Vector4> targetVectors;
    std::span<Engine::Gfx::Vector4> resultVectors;
    void Execute(int index) const;
};

// Base (0, 0, 0, 0).
struct VORN_SYS_API CombineVectorChannelWithoutOriginalVectorsJob {
    int colorChannel = 0;
    std::span<const Engine::Gfx::Vector4> targetVectors;
    std::span<Engine::Gfx::Vector4> resultVectors;
    void Execute(int index) const;
};

// Writes per-vertex data into a mesh's vertex colours or one of its UV sets 2-7, and prepares such
// data. Synchronous; per-vertex work runs on the job system.
class VORN_SYS_API VornTextureBaker {
public:
    // The texture's colour at each vertex's UV set 0 coordinates, sampled by the compute kernel
    // "SampleTextureToColor" with the texture's filter and wrap modes. Without UV set 0 every
    // vertex samples at (0, 0). A null texture throws Engine::NullReference, a missing kernel
    // asset too.
    static std::vector<Engine::Gfx::Vector4> SampleTexture(const Engine::Gfx::Mesh& mesh, Engine::Gfx::TexturePtr texture);
    // Smoothed normals as (x, y, z, 0); nothing for a mesh without tangents.
    static std::optional<std::vector<Engine::Gfx::Vector4>> SmoothedNormal(const Engine::Gfx::Mesh& mesh);
    // Octahedral smoothed normals as (x, y, 0, 0); nothing for a mesh without tangents.
    static std::optional<std::vector<Engine::Gfx::Vector4>> SmoothedNormalV2(const Engine::Gfx::Mesh& mesh);

    // One pass per entry of colorChannels, pass k merging targetVecs[k] under mask k. On vertex
    // colours overrides[k] true starts the pass from zeros; on a UV set only overrides[0] is read,
    // and true keeps the set's existing coordinates as the first base. Throws
    // std::invalid_argument, leaving the mesh unchanged, for a destination outside the enumeration,
    // a target array of another length than the vertex count, or too few targetVecs or overrides
    // entries for the passes that read them.
    static void BakeData(Engine::Gfx::Mesh& mesh, TargetVertexAttribute targetChannel,
                         const std::vector<std::vector<Engine::Gfx::Vector4>>& targetVecs,
                         const std::vector<TargetColorChannel>& colorChannels, const std::vector<bool>& overrides);
};

}  // namespace VornSys::TextureBaker
