#include "startup/PatchStream.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace VornSys::Patch::Encryption {

MemoryStream::MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

MemoryStream::~MemoryStream() {
    if (!bytes_.empty()) OPENSSL_cleanse(bytes_.data(), bytes_.size());
}

size_t MemoryStream::Read(std::span<uint8_t> buffer) {
    if (position_ >= bytes_.size()) return 0;
    size_t n = std::min<uint64_t>(buffer.size(), bytes_.size() - position_);
    std::memcpy(buffer.data(), bytes_.data() + position_, n);
    position_ += n;
    return n;
}

void MemoryStream::Reserve(size_t capacity) {
    if (capacity <= bytes_.capacity()) return;
    // Grow by hand so the old block is wiped before it is freed.
    std::vector<uint8_t> grown;
    grown.reserve(std::max(capacity, bytes_.capacity() * 2));
    grown.assign(bytes_.begin(), bytes_.end());
    if (!bytes_.empty()) OPENSSL_cleanse(bytes_.data(), bytes_.size());
    bytes_.swap(grown);
}

void MemoryStream::Write(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return;
    if (position_ > bytes_.max_size() || bytes.size() > bytes_.max_size() - position_) {
        throw std::length_error("MemoryStream: too long");
    }
    size_t end = static_cast<size_t>(position_) + bytes.size();
    if (end > bytes_.size()) {
        Reserve(end);
        bytes_.resize(end);
    }
    std::memcpy(bytes_.data() + position_, bytes.data(), bytes.size());
    position_ = end;
}

void MemoryStream::SetLength(uint64_t length) {
    if (length > bytes_.max_size()) throw std::length_error("MemoryStream: too long");
    if (length < bytes_.size()) {
        OPENSSL_cleanse(bytes_.data() + length, bytes_.size() - length);
    } else {
        Reserve(static_cast<size_t>(length));
    }
    bytes_.resize(static_cast<size_t>(length));
    if (position_ > length) position_ = length;
}

}  // namespace VornSys::Patch::Encryption
