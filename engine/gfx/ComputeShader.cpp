/*
 * Runs compute kernels as plain functions on the CPU. Kernels are added with a fixed group size,
 * given buffers and textures by index, and then dispatched; Dispatch flattens the
 * three-dimensional grid of groups into one range, cuts it into chunks for the job system and
 * calls the kernel once per thread id. During those calls the kernel reaches its bindings and the
 * shader's values through a context that refers back to the shader, looking them up by name each
 * time.
 */
#include "engine/gfx/ComputeShader.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/gfx/Jobs.h"
#include "engine/gfx/NamedRegistry.h"

namespace Engine::Gfx {

// Kernel indices given to setters, Dispatch and the context are checked here. The reference points
// into a vector, so a later AddKernel may invalidate it.
ComputeShader::Kernel& ComputeShader::KernelAt(int kernel) {
    if (kernel < 0 || static_cast<std::size_t>(kernel) >= kernels_.size())
        throw std::out_of_range("compute shader '" + name_ + "': no kernel " + std::to_string(kernel));
    return kernels_[static_cast<std::size_t>(kernel)];
}

const ComputeShader::Kernel& ComputeShader::KernelAt(int kernel) const {
    // The cast only lets both overloads share one check; the other overload changes nothing.
    return const_cast<ComputeShader*>(this)->KernelAt(kernel);
}

int ComputeShader::AddKernel(std::string kernelName, std::array<unsigned, 3> threadGroupSize, KernelFn fn) {
    for (unsigned s : threadGroupSize)
        if (s == 0 || s > 1024) throw std::invalid_argument("compute kernel: bad thread group size");
    // Each axis may pass alone and the product still fail: 32 x 32 x 2 is 2048 threads and is
    // refused, while 8 x 8 x 16 is exactly 1024.
    if (static_cast<std::uint64_t>(threadGroupSize[0]) * threadGroupSize[1] * threadGroupSize[2] > 1024)
        throw std::invalid_argument("compute kernel: more than 1024 threads per group");
    // Names are not checked for duplicates; FindKernel returns the first match, so a later kernel
    // of the same name is reachable only by index.
    kernels_.push_back(Kernel{std::move(kernelName), threadGroupSize, std::move(fn), {}, {}});
    return static_cast<int>(kernels_.size() - 1);
}

bool ComputeShader::HasKernel(std::string_view kernelName) const {
    for (auto& k : kernels_)
        if (k.name == kernelName) return true;
    return false;
}

int ComputeShader::FindKernel(std::string_view kernelName) const {
    for (std::size_t i = 0; i < kernels_.size(); ++i)
        if (kernels_[i].name == kernelName) return static_cast<int>(i);
    throw std::invalid_argument("compute shader '" + name_ + "' has no kernel '" + std::string(kernelName) + "'");
}

std::array<unsigned, 3> ComputeShader::GetKernelThreadGroupSizes(int kernel) const { return KernelAt(kernel).groupSize; }

void ComputeShader::SetBuffer(int kernel, std::string_view name, ComputeBufferPtr buffer) {
    // Binding a name again replaces the earlier buffer, and the kernel shares ownership of what it
    // holds.
    KernelAt(kernel).buffers[std::string(name)] = std::move(buffer);
}

void ComputeShader::SetTexture(int kernel, std::string_view name, TexturePtr texture) {
    KernelAt(kernel).textures[std::string(name)] = std::move(texture);
}

void ComputeShader::Dispatch(int kernel, unsigned groupsX, unsigned groupsY, unsigned groupsZ) {
    const Kernel& k = KernelAt(kernel);
    if (groupsX > kMaxThreadGroups || groupsY > kMaxThreadGroups || groupsZ > kMaxThreadGroups)
        throw std::invalid_argument("Dispatch: more than 65535 thread groups in one dimension");
    // Comes after the checks, so a bad kernel index or an oversized count throws even when another
    // count is 0.
    if (groupsX == 0 || groupsY == 0 || groupsZ == 0 || !k.fn) return;
    const auto size = k.groupSize;
    // At most 65535^3 groups of at most 1024 threads: both fit in 64 bits.
    const std::uint64_t groups = static_cast<std::uint64_t>(groupsX) * groupsY * groupsZ;
    const std::uint64_t threadsPerGroup = static_cast<std::uint64_t>(size[0]) * size[1] * size[2];
    // Whole groups per job chunk, enough invocations to outweigh scheduling; the chunk index is an int.
    constexpr std::uint64_t kInvocationsPerChunk = 2048;
    // An 8 x 8 x 1 group has 64 threads, so a chunk takes 32 groups; a full 1024-thread group
    // gives 2.
    std::uint64_t perChunk = std::max<std::uint64_t>(1, kInvocationsPerChunk / threadsPerGroup);
    const std::uint64_t maxChunks = static_cast<std::uint64_t>(INT32_MAX);
    // Grows the chunks, rounding up, until their number fits an int. With 65535 groups on all
    // three axes a chunk becomes 131067 groups.
    if ((groups + perChunk - 1) / perChunk > maxChunks) perChunk = (groups + maxChunks - 1) / maxChunks;
    const auto chunks = static_cast<int>((groups + perChunk - 1) / perChunk);
    // One context serves all chunks, so bindings and values must not be changed while the dispatch
    // runs.
    ComputeContext context(*this, kernel);
    JobSystem::ParallelFor(0, chunks, 1, [&](int c0, int c1) {
        const std::uint64_t first = static_cast<std::uint64_t>(c0) * perChunk;
        // The last chunk may be short: 100 groups at 32 per chunk make 4 chunks, and the last
        // covers only groups 96 to 99.
        const std::uint64_t last = std::min(groups, static_cast<std::uint64_t>(c1) * perChunk);
        for (std::uint64_t g = first; g < last; ++g) {
            // Undoes the flattening, x running fastest. With groupsX 4 and groupsY 3, g = 17
            // becomes group (1, 1, 1), as 1 + 1 * 4 + 1 * 12 = 17.
            const auto gx = static_cast<unsigned>(g % groupsX);
            const auto gy = static_cast<unsigned>(g / groupsX % groupsY);
            const auto gz = static_cast<unsigned>(g / groupsX / groupsY);
            for (unsigned tz = 0; tz < size[2]; ++tz)
                for (unsigned ty = 0; ty < size[1]; ++ty)
                    for (unsigned tx = 0; tx < size[0]; ++tx)
                        k.fn(context, ThreadId{gx * size[0] + tx, gy * size[1] + ty, gz * size[2] + tz});
        }
    });
}

namespace {
NamedRegistry<ComputeShader>& ComputeShaders() {
    // Built on first use, so shaders can be registered from other static initialisers.
    static NamedRegistry<ComputeShader> registry;
    return registry;
}
}  // namespace

void ComputeShader::Register(std::shared_ptr<ComputeShader> shader) {
    if (!shader) throw std::invalid_argument("ComputeShader::Register: null shader");
    ComputeShaders().Put(std::move(shader));
}

void ComputeShader::Unregister(std::string_view name) { ComputeShaders().Remove(name); }

std::shared_ptr<ComputeShader> ComputeShader::Find(std::string_view name) { return ComputeShaders().Find(name); }

// Context.

ComputeBuffer& ComputeContext::GetBuffer(std::string_view name) const {
    // The shader is const here, but the buffer is only pointed to, so a kernel can still write to
    // its contents.
    const auto& k = shader_.KernelAt(kernel_);
    auto it = k.buffers.find(name);
    // A name bound to a null pointer is treated like one never bound.
    if (it == k.buffers.end() || !it->second)
        throw std::runtime_error("compute kernel '" + k.name + "': no buffer '" + std::string(name) + "'");
    return *it->second;
}

const Texture& ComputeContext::GetTexture(std::string_view name) const {
    const auto& k = shader_.KernelAt(kernel_);
    auto it = k.textures.find(name);
    if (it == k.textures.end() || !it->second)
        throw std::runtime_error("compute kernel '" + k.name + "': no texture '" + std::string(name) + "'");
    return *it->second;
}

// Unlike buffers and textures, a value that was never set does not throw; it reads as zero, and so
// do the float and vector getters below.
int ComputeContext::GetInt(std::string_view name) const {
    auto it = shader_.ints_.find(name);
    return it == shader_.ints_.end() ? 0 : it->second;
}

float ComputeContext::GetFloat(std::string_view name) const {
    auto it = shader_.floats_.find(name);
    return it == shader_.floats_.end() ? 0.0f : it->second;
}

Vector4 ComputeContext::GetVector(std::string_view name) const {
    auto it = shader_.vectors_.find(name);
    return it == shader_.vectors_.end() ? Vector4{} : it->second;
}

}  // namespace Engine::Gfx
