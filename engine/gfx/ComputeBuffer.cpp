/*
 * Backs a buffer with one zero-filled byte vector whose size is fixed at construction as count
 * times stride. Bulk copies and element access check the valid flag first, then their range, and
 * only then touch the bytes. Release ends that life for good, since nothing here sets the flag
 * again.
 */
#include "engine/gfx/ComputeBuffer.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Engine::Gfx {

ComputeBuffer::ComputeBuffer(int count, int stride, ComputeBufferType type) : count_(count), stride_(stride), type_(type) {
    // A count of 0 is accepted and gives an empty buffer.
    if (count < 0 || stride <= 0 || stride > 2048)
        throw std::invalid_argument("ComputeBuffer: bad count or stride");
    // Both are ints, so the product fits in 64 bits.
    std::uint64_t size = static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(stride);
    // The limit is inclusive: 1048576 elements of 2048 bytes pass, one more throws.
    if (size > (std::uint64_t{1} << 31)) throw std::invalid_argument("ComputeBuffer: larger than 2 GiB");
    bytes_.assign(static_cast<std::size_t>(size), 0);
}

void ComputeBuffer::Release() {
    valid_ = false;
    bytes_.clear();
    // clear() keeps the capacity, so this asks the vector to give the memory back.
    bytes_.shrink_to_fit();
}

void ComputeBuffer::SetBytes(const void* data, std::size_t size, std::size_t offset) {
    if (!valid_) throw std::logic_error("ComputeBuffer: used after Release");
    // Offset is tested before the subtraction, which would otherwise wrap around.
    if (size % static_cast<std::size_t>(stride_) != 0 || offset > bytes_.size() || size > bytes_.size() - offset)
        throw std::invalid_argument("ComputeBuffer::SetData: data does not fit the buffer");
    if (size) std::memcpy(bytes_.data() + offset, data, size);
}

void ComputeBuffer::GetBytes(void* out, std::size_t size, std::size_t offset) const {
    if (!valid_) throw std::logic_error("ComputeBuffer: used after Release");
    if (offset > bytes_.size() || size > bytes_.size() - offset)
        throw std::invalid_argument("ComputeBuffer::GetData: more than the buffer holds");
    if (size) std::memcpy(out, bytes_.data() + offset, size);
}

const std::uint8_t* ComputeBuffer::ElementPointer(std::size_t index, std::size_t size) const {
    // Must come first: count_ keeps its value after Release, so the index test alone would still
    // pass.
    if (!valid_) throw std::logic_error("ComputeBuffer: used after Release");
    if (size > static_cast<std::size_t>(stride_) || index >= static_cast<std::size_t>(count_))
        throw std::out_of_range("ComputeBuffer: element " + std::to_string(index));
    return bytes_.data() + index * static_cast<std::size_t>(stride_);
}

}  // namespace Engine::Gfx
