#include "render/VornTextureBaker.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "engine/core/NullReference.h"
#include "engine/gfx/ComputeBuffer.h"
#include "engine/gfx/ComputeShader.h"
#include "engine/gfx/Jobs.h"
#include "render/VornSmoothNormals.h"

namespace VornSys::TextureBaker {

using Engine::Vector2;
using Engine::Vector3;
using Engine::Gfx::Vector4;

namespace {

constexpr int kBatchSize = 100;
constexpr const char* kKernelAsset = "SampleTextureToColor";
constexpr const char* kKernelName = "SampleTextureToColor";
constexpr const char* kIndexOffset = "IndexOffset";

Vector4 Combine(int mask, Vector4 base, Vector4 target) {
    switch (mask) {
        case 1: base.x = target.x; break;
        case 2: base.y = target.y; break;
        case 3: base.x = target.x, base.y = target.y; break;
        case 4: base.z = target.z; break;
        case 7: base.x = target.x, base.y = target.y, base.z = target.z; break;
        case 8: base.w = target.w; break;
        case 15: base = target; break;
        default: break;
    }
    return base;
}

template <class Job>
void Run(const Job& job, std::size_t n) {
    Engine::Gfx::JobSystem::ScheduleParallelFor(static_cast<int>(n), kBatchSize, [&job](int i) { job.Execute(i); })
        .Complete();
}

// The registry owns the asset; the held reference is looked up again once the asset is gone.
std::shared_ptr<Engine::Gfx::ComputeShader> KernelAsset() {
    static std::mutex mutex;
    static std::weak_ptr<Engine::Gfx::ComputeShader> held;
    std::lock_guard lock(mutex);
    std::shared_ptr<Engine::Gfx::ComputeShader> shader = held.lock();
    if (!shader) {
        shader = Engine::Gfx::ComputeShader::Find(kKernelAsset);
        if (!shader) throw Engine::NullReference("compute shader asset '" + std::string(kKernelAsset) + "' not found");
        held = shader;
    }
    return shader;
}

// Thread groups of 8 along x, at most kMaxThreadGroups a dispatch, each part told its first index.
void DispatchInParts(Engine::Gfx::ComputeShader& shader, int kernel, int n) {
    using Engine::Gfx::ComputeShader;
    const std::size_t groups = (static_cast<std::size_t>(n) + 7) / 8;
    for (std::size_t first = 0; first < groups; first += ComputeShader::kMaxThreadGroups) {
        const std::size_t count = std::min<std::size_t>(ComputeShader::kMaxThreadGroups, groups - first);
        shader.SetInt(kIndexOffset, static_cast<int>(first * 8));  // below n
        shader.Dispatch(kernel, static_cast<unsigned>(count), 1, 1);
    }
}

const std::vector<Vector4>& TargetOf(const std::vector<std::vector<Vector4>>& targetVecs, std::size_t k, std::size_t n) {
    if (k >= targetVecs.size()) throw std::invalid_argument("BakeData: no target array for pass " + std::to_string(k));
    if (targetVecs[k].size() != n)
        throw std::invalid_argument("BakeData: target array " + std::to_string(k) + " does not have one entry per vertex");
    return targetVecs[k];
}

bool OverrideOf(const std::vector<bool>& overrides, std::size_t k) {
    if (k >= overrides.size()) throw std::invalid_argument("BakeData: no override flag for pass " + std::to_string(k));
    return overrides[k];
}

}  // namespace

void CombineVector4ChannelJob::Execute(int index) const {
    const auto i = static_cast<std::size_t>(index);
    resultVectors[i] = Combine(colorChannel, originlVectors[i], targetVectors[i]);
}

void CombineVector3ChannelJob::Execute(int index) const {
    const auto i = static_cast<std::size_t>(index);
    const Vector3 o = originlVectors[i];
    resultVectors[i] = Combine(colorChannel, Vector4(o.x, o.y, o.z, 0.0f), targetVectors[i]);
}

void CombineVector2ChannelJob::Execute(int index) const {
    const auto i = static_cast<std::size_t>(index);
    const Vector2 o = originlVectors[i];
    resultVectors[i] = Combine(colorChannel, Vector4(o.x, o.y, 0.0f, 0.0f), targetVectors[i]);
}

void CombineVectorChannelWithoutOriginalVectorsJob::Execute(int index) const {
    const auto i = static_cast<std::size_t>(index);
    resultVectors[i] = Combine(colorChannel, Vector4(), targetVectors[i]);
}

std::vector<Vector4> VornTextureBaker::SampleTexture(const Engine::Gfx::Mesh& mesh, Engine::Gfx::TexturePtr texture) {
    using Engine::Gfx::ComputeBuffer;
    using Engine::Gfx::ComputeBufferType;
    if (!texture) throw Engine::NullReference("SampleTexture: no texture");
    const int n = static_cast<int>(mesh.vertices().size());
    std::vector<Vector2> uvs;
    mesh.GetUVs(0, uvs);

    // Each call binds its inputs to its own instance of the shared kernel asset, so calls from
    // several threads never see each other's bindings while their jobs read them.
    Engine::Gfx::ComputeShader shader = *KernelAsset();
    const int kernel = shader.FindKernel(kKernelName);
    auto output = std::make_shared<ComputeBuffer>(n, 16);
    auto uvBuffer = std::make_shared<ComputeBuffer>(n, 8, ComputeBufferType::Structured);
    if (!uvs.empty()) uvBuffer->SetData(uvs);
    shader.SetTexture(kernel, "InputTexture", texture);
    shader.SetBuffer(kernel, "UVs", uvBuffer);
    shader.SetBuffer(kernel, "OutputColor", output);
    try {
        DispatchInParts(shader, kernel, n);
    } catch (...) {
        uvBuffer->Release();
        output->Release();
        throw;
    }
    uvBuffer->Release();
    std::vector<Vector4> colors(static_cast<std::size_t>(n));
    output->GetData(std::span<Vector4>(colors));
    output->Release();
    return colors;
}

std::optional<std::vector<Vector4>> VornTextureBaker::SmoothedNormal(const Engine::Gfx::Mesh& mesh) {
    auto normals = SmoothNormals::VornSmoothNormals::ComputeSmoothedNormalsV3(mesh);
    if (!normals) return std::nullopt;
    std::vector<Vector4> out;
    out.reserve(normals->size());
    for (const Vector3& v : *normals) out.emplace_back(v.x, v.y, v.z, 0.0f);
    return out;
}

std::optional<std::vector<Vector4>> VornTextureBaker::SmoothedNormalV2(const Engine::Gfx::Mesh& mesh) {
    auto codes = SmoothNormals::VornSmoothNormals::ComputeSmoothedNormals(mesh);
    if (!codes) return std::nullopt;
    std::vector<Vector4> out;
    out.reserve(codes->size());
    for (const Vector2& v : *codes) out.emplace_back(v.x, v.y, 0.0f, 0.0f);
    return out;
}

void VornTextureBaker::BakeData(Engine::Gfx::Mesh& mesh, TargetVertexAttribute targetChannel,
                                const std::vector<std::vector<Vector4>>& targetVecs,
                                const std::vector<TargetColorChannel>& colorChannels, const std::vector<bool>& overrides) {
    const int destination = static_cast<int>(targetChannel);
    if (destination < 2 || destination > 8) throw std::invalid_argument("BakeData: unknown destination");
    const std::size_t n = mesh.vertices().size();
    std::vector<Vector4> base(n), target(n), result(n);
    const std::size_t passes = colorChannels.size();

    if (targetChannel == TargetVertexAttribute::Color) {
        bool hasBase = false;
        if (mesh.HasVertexAttribute(Engine::Gfx::VertexAttribute::Color)) {
            const auto& colors = mesh.colors();
            for (std::size_t i = 0; i < n; ++i) base[i] = colors[i].ToVector4();
            hasBase = true;
        }
        for (std::size_t k = 0; k < passes; ++k) {
            target = TargetOf(targetVecs, k, n);
            const int mask = static_cast<int>(colorChannels[k]);
            if (!hasBase || OverrideOf(overrides, k))
                Run(CombineVectorChannelWithoutOriginalVectorsJob{mask, target, result}, n);
            else
                Run(CombineVector4ChannelJob{mask, base, target, result}, n);
            if (k + 1 < passes) {
                base = result;
                hasBase = true;
            }
        }
        std::vector<Engine::Gfx::Color> colors(n);
        for (std::size_t i = 0; i < n; ++i) colors[i] = Engine::Gfx::Color(result[i]);
        mesh.SetColors(colors);
        return;
    }

    const int set = destination;
    for (std::size_t k = 0; k < passes; ++k) {
        target = TargetOf(targetVecs, k, n);
        const int mask = static_cast<int>(colorChannels[k]);
        if (k > 0) {
            Run(CombineVector4ChannelJob{mask, base, target, result}, n);
        } else if (mesh.GetUVDimension(set) != 0 && OverrideOf(overrides, 0)) {
            switch (mesh.GetUVDimension(set)) {
                case 4:
                    mesh.GetUVs(set, base);
                    Run(CombineVector4ChannelJob{mask, base, target, result}, n);
                    break;
                case 3: {
                    std::vector<Vector3> base3;
                    mesh.GetUVs(set, base3);
                    Run(CombineVector3ChannelJob{mask, base3, target, result}, n);
                    break;
                }
                case 2: {
                    std::vector<Vector2> base2;
                    mesh.GetUVs(set, base2);
                    Run(CombineVector2ChannelJob{mask, base2, target, result}, n);
                    break;
                }
                default:
                    throw std::invalid_argument("BakeData: UV set " + std::to_string(set) + " has an unsupported width");
            }
        } else {
            Run(CombineVectorChannelWithoutOriginalVectorsJob{mask, target, result}, n);
        }
        if (k + 1 < passes) base = result;
    }
    mesh.SetUVs(set, std::span<const Vector4>(result));
}

}  // namespace VornSys::TextureBaker
