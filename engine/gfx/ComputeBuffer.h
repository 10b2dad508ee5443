#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "engine/core/Export.h"

namespace Engine::Gfx {

enum class ComputeBufferType { Default, Structured, Raw };

// count elements of stride bytes. SetData/GetData move whole elements: the span's byte size must
// be a multiple of the stride and fit (std::invalid_argument). After Release the buffer is invalid
// and every access throws std::logic_error.
class VORN_ENGINE_API ComputeBuffer {
public:
    ComputeBuffer(int count, int stride, ComputeBufferType type = ComputeBufferType::Default);

    int count() const { return count_; }
    int stride() const { return stride_; }
    ComputeBufferType type() const { return type_; }
    bool IsValid() const { return valid_; }
    void Release();

    template <class T>
    void SetData(std::span<const T> data) {
        static_assert(std::is_trivially_copyable_v<T>);
        SetBytes(data.data(), data.size_bytes(), 0);
    }
    template <class T>
    void SetData(const std::vector<T>& data) {
        SetData(std::span<const T>(data));
    }
    template <class T>
    void GetData(std::span<T> out) const {
        static_assert(std::is_trivially_copyable_v<T>);
        GetBytes(out.data(), out.size_bytes(), 0);
    }
    template <class T>
    std::vector<T> GetData() const {
        std::vector<T> out(ByteSize() / sizeof(T));
        GetData(std::span<T>(out));
        return out;
    }

    // Element access for kernels: element `index` as T (sizeof(T) <= stride), bounds-checked
    // (std::out_of_range). Distinct indices may be written from different threads.
    template <class T>
    T Read(std::size_t index) const {
        static_assert(std::is_trivially_copyable_v<T>);
        T v;
        std::memcpy(&v, ElementPointer(index, sizeof(T)), sizeof(T));
        return v;
    }
    template <class T>
    void Write(std::size_t index, const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        std::memcpy(const_cast<std::uint8_t*>(ElementPointer(index, sizeof(T))), &v, sizeof(T));
    }

    std::size_t ByteSize() const { return bytes_.size(); }

private:
    void SetBytes(const void* data, std::size_t size, std::size_t offset);
    void GetBytes(void* out, std::size_t size, std::size_t offset) const;
    const std::uint8_t* ElementPointer(std::size_t index, std::size_t size) const;

    int count_;
    int stride_;
    ComputeBufferType type_;
    bool valid_ = true;
    std::vector<std::uint8_t> bytes_;
};

using ComputeBufferPtr = std::shared_ptr<ComputeBuffer>;

}  // namespace Engine::Gfx
