#pragma once
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gfx/ComputeBuffer.h"
#include "engine/gfx/GfxTypes.h"
#include "engine/gfx/Texture.h"

namespace Engine::Gfx {

struct ThreadId {
    unsigned x = 0, y = 0, z = 0;
};

class ComputeShader;

// What one kernel invocation sees: the bindings of its kernel and the shader's values.
class VORN_ENGINE_API ComputeContext {
public:
    ComputeContext(const ComputeShader& shader, int kernel) : shader_(shader), kernel_(kernel) {}
    // Throws std::runtime_error when nothing is bound under the name.
    ComputeBuffer& GetBuffer(std::string_view name) const;
    const Gfx::Texture& GetTexture(std::string_view name) const;
    int GetInt(std::string_view name) const;
    float GetFloat(std::string_view name) const;
    Vector4 GetVector(std::string_view name) const;

private:
    const ComputeShader& shader_;
    int kernel_;
};

// A compute shader with named kernels that are CPU functions. Dispatch runs the kernel once per
// thread of every thread group (group size fixed per kernel), groups in parallel. A kernel
// invocation must write only what its thread id owns, so results do not depend on the thread count.
// A copy is an instance of the same kernels with its own bindings and values.
class VORN_ENGINE_API ComputeShader {
public:
    using KernelFn = std::function<void(const ComputeContext&, ThreadId)>;

    explicit ComputeShader(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    // Returns the kernel index.
    int AddKernel(std::string kernelName, std::array<unsigned, 3> threadGroupSize, KernelFn fn);
    bool HasKernel(std::string_view kernelName) const;
    // std::invalid_argument when there is no such kernel.
    int FindKernel(std::string_view kernelName) const;
    std::array<unsigned, 3> GetKernelThreadGroupSizes(int kernel) const;

    void SetBuffer(int kernel, std::string_view name, ComputeBufferPtr buffer);
    void SetTexture(int kernel, std::string_view name, TexturePtr texture);
    void SetInt(std::string_view name, int value) { ints_[std::string(name)] = value; }
    void SetFloat(std::string_view name, float value) { floats_[std::string(name)] = value; }
    void SetVector(std::string_view name, Vector4 value) { vectors_[std::string(name)] = value; }

    // At most this many thread groups along each dimension of one dispatch, as on the GPUs the
    // stage targets; larger work is split into several dispatches by the caller.
    static constexpr unsigned kMaxThreadGroups = 65535;

    // Group counts must be at most kMaxThreadGroups each (std::invalid_argument); 0 runs nothing.
    // All groups run in parallel; returns when every group is done.
    void Dispatch(int kernel, unsigned groupsX, unsigned groupsY, unsigned groupsZ);

    // Named compute shaders, like the shader registry.
    static void Register(std::shared_ptr<ComputeShader> shader);
    static void Unregister(std::string_view name);
    static std::shared_ptr<ComputeShader> Find(std::string_view name);

private:
    friend class ComputeContext;
    struct Kernel {
        std::string name;
        std::array<unsigned, 3> groupSize;
        KernelFn fn;
        std::map<std::string, ComputeBufferPtr, std::less<>> buffers;
        std::map<std::string, TexturePtr, std::less<>> textures;
    };
    Kernel& KernelAt(int kernel);
    const Kernel& KernelAt(int kernel) const;

    std::string name_;
    std::vector<Kernel> kernels_;
    std::map<std::string, int, std::less<>> ints_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Vector4, std::less<>> vectors_;
};

using ComputeShaderPtr = std::shared_ptr<ComputeShader>;

}  // namespace Engine::Gfx
