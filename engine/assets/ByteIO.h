#pragma once
// Little-endian readers and writers for the package formats. Internal to engine/assets.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Assets::Detail {

// Reads from a byte span; every read checks the bytes that remain first and fails (returns
// false, position unchanged) rather than reading past the end.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    size_t Remaining() const { return bytes_.size() - pos_; }
    size_t Position() const { return pos_; }

    bool U8(uint8_t& v) {
        if (Remaining() < 1) return false;
        v = bytes_[pos_++];
        return true;
    }
    bool U16(uint16_t& v) { return Le(v); }
    bool U32(uint32_t& v) { return Le(v); }
    bool U64(uint64_t& v) { return Le(v); }

    bool Bytes(size_t n, std::span<const uint8_t>& out) {
        if (Remaining() < n) return false;
        out = bytes_.subspan(pos_, n);
        pos_ += n;
        return true;
    }
    // A 16-bit byte length followed by that many bytes.
    bool Str16(std::string& out) {
        uint16_t n = 0;
        size_t start = pos_;
        if (!U16(n)) return false;
        std::span<const uint8_t> b;
        if (!Bytes(n, b)) {
            pos_ = start;
            return false;
        }
        out.assign(reinterpret_cast<const char*>(b.data()), b.size());
        return true;
    }

private:
    template <typename T>
    bool Le(T& v) {
        if (Remaining() < sizeof(T)) return false;
        T r = 0;
        for (size_t i = 0; i < sizeof(T); ++i) r = static_cast<T>(r | (static_cast<T>(bytes_[pos_ + i]) << (8 * i)));
        v = r;
        pos_ += sizeof(T);
        return true;
    }

    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

class ByteWriter {
public:
    void U8(uint8_t v) { out_.push_back(v); }
    void U16(uint16_t v) { Le(v); }
    void U32(uint32_t v) { Le(v); }
    void U64(uint64_t v) { Le(v); }
    void Bytes(std::span<const uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
    void Bytes(std::string_view s) {
        out_.insert(out_.end(), reinterpret_cast<const uint8_t*>(s.data()),
                    reinterpret_cast<const uint8_t*>(s.data()) + s.size());
    }
    // Caller has checked the length fits in 16 bits.
    void Str16(std::string_view s) {
        U16(static_cast<uint16_t>(s.size()));
        Bytes(s);
    }
    std::vector<uint8_t>& Out() { return out_; }

private:
    template <typename T>
    void Le(T v) {
        for (size_t i = 0; i < sizeof(T); ++i) out_.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xff));
    }
    std::vector<uint8_t> out_;
};

}  // namespace Engine::Assets::Detail
