#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Export.h"

namespace VornSys::Patch::Encryption {

// A readable, seekable, writable byte stream. Read may return fewer bytes than asked for
// (0 only at the end), so readers loop.
class VORN_SYS_API Stream {
public:
    virtual ~Stream() = default;
    virtual size_t Read(std::span<uint8_t> buffer) = 0;
    virtual void Write(std::span<const uint8_t> bytes) = 0;
    virtual uint64_t Position() const = 0;
    virtual void Seek(uint64_t position) = 0;
    virtual uint64_t Length() const = 0;
    virtual void SetLength(uint64_t length) = 0;
};

// A growable stream over bytes in memory. Bytes cut off by SetLength or left behind by growth
// are overwritten with zeros, since the stream may hold plain module images.
class VORN_SYS_API MemoryStream : public Stream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> bytes);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    size_t Read(std::span<uint8_t> buffer) override;
    void Write(std::span<const uint8_t> bytes) override;
    uint64_t Position() const override { return position_; }
    void Seek(uint64_t position) override { position_ = position; }
    uint64_t Length() const override { return bytes_.size(); }
    void SetLength(uint64_t length) override;

    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    void Reserve(size_t capacity);

    std::vector<uint8_t> bytes_;
    uint64_t position_ = 0;
};

}  // namespace VornSys::Patch::Encryption
