#include "engine/assets/Bundle.h"

#include <cstring>
#include <istream>
#include <set>
#include <stdexcept>
#include <string_view>

#include "engine/assets/ByteIO.h"
#include "engine/assets/SafeName.h"

namespace Engine::Assets {
namespace {
constexpr char kMagic[8] = {'V', 'O', 'R', 'N', 'B', 'N', 'D', 'L'};
constexpr size_t kMinEntry = 1 + 2 + 1 + 8;

// ByteReader's reads over `size` bytes of a stream, from its position when made.
class StreamReader {
public:
    StreamReader(std::istream& in, uint64_t size) : in_(in), size_(size), start_(in.tellg()) {}

    uint64_t Remaining() const { return size_ - pos_; }
    uint64_t Position() const { return pos_; }

    bool U8(uint8_t& v) { return Le(v); }
    bool U16(uint16_t& v) { return Le(v); }
    bool U32(uint32_t& v) { return Le(v); }
    bool U64(uint64_t& v) { return Le(v); }
    // The bytes stay valid until the next read.
    bool Bytes(size_t n, std::span<const uint8_t>& out) {
        if (Remaining() < n) return false;
        buffer_.resize(n);
        if (!Fill(buffer_.data(), n)) return false;
        out = buffer_;
        return true;
    }
    bool Str16(std::string& out) {
        uint16_t n = 0;
        std::span<const uint8_t> b;
        if (!U16(n) || !Bytes(n, b)) return false;
        out.assign(reinterpret_cast<const char*>(b.data()), b.size());
        return true;
    }
    bool Skip(uint64_t n) {
        if (Remaining() < n || start_ < 0) return false;
        pos_ += n;
        in_.seekg(start_ + static_cast<std::streamoff>(pos_));
        return !in_.fail();
    }

private:
    bool Fill(uint8_t* to, size_t n) {
        in_.read(reinterpret_cast<char*>(to), static_cast<std::streamsize>(n));
        if (static_cast<size_t>(in_.gcount()) != n) return false;
        pos_ += n;
        return true;
    }
    template <typename T>
    bool Le(T& v) {
        uint8_t b[sizeof(T)];
        if (Remaining() < sizeof(T) || !Fill(b, sizeof(T))) return false;
        T r = 0;
        for (size_t i = 0; i < sizeof(T); ++i) r = static_cast<T>(r | (static_cast<T>(b[i]) << (8 * i)));
        v = r;
        return true;
    }

    std::istream& in_;
    uint64_t size_;
    std::streamoff start_;
    uint64_t pos_ = 0;
    std::vector<uint8_t> buffer_;
};

// The checks of a bundle, in file order. `onCount(count)` hears the entry count once the header
// holds; `onEntry(address, kind, length)` takes each entry's data (false: it lies past the end).
template <class Reader, class OnCount, class OnEntry>
Result<void> Walk(Reader& r, OnCount&& onCount, OnEntry&& onEntry) {
    auto fail = [](const std::string& why) { return Failure{"bundle: " + why}; };
    std::span<const uint8_t> magic;
    if (!r.Bytes(sizeof kMagic, magic) || std::memcmp(magic.data(), kMagic, sizeof kMagic) != 0)
        return fail("not a bundle (magic)");
    uint32_t version = 0, count = 0;
    uint64_t bodySize = 0, zero = 0;
    if (!r.U32(version) || !r.U32(count) || !r.U64(bodySize) || !r.U64(zero)) return fail("truncated header");
    if (version != BundleFormat::kFormatVersion) return fail("unsupported format version");
    if (zero != 0) return fail("reserved header bytes are not zero");
    if (bodySize != r.Remaining()) return fail("entry byte count does not match the file size");
    if (count > BundleFormat::kMaxEntries || static_cast<uint64_t>(count) * kMinEntry > r.Remaining())
        return fail("entry count exceeds the limit or the remaining bytes");
    onCount(count);
    std::set<std::string> seen;
    for (uint32_t i = 0; i < count; ++i) {
        std::string address;
        uint8_t kind = 0;
        uint64_t length = 0;
        if (!r.U8(kind) || !r.Str16(address) || !r.U64(length)) return fail("truncated entry");
        if (kind > static_cast<uint8_t>(EntryKind::Scene)) return fail("unknown kind");
        if (!IsSafeAddress(address)) return fail("unsafe address \"" + address + "\"");
        if (!seen.insert(address).second) return fail("duplicate address \"" + address + "\"");
        if (!onEntry(std::move(address), static_cast<EntryKind>(kind), length)) return fail("entry data past the end");
    }
    if (r.Remaining() != 0) return fail("trailing bytes");
    return {};
}

}  // namespace

std::vector<uint8_t> BundleFormat::Write(const std::vector<BundleEntry>& entries) {
    if (entries.size() > kMaxEntries) throw std::invalid_argument("bundle: too many entries");
    std::set<std::string_view> seen;
    Detail::ByteWriter body;
    for (const auto& e : entries) {
        if (!IsSafeAddress(e.address)) throw std::invalid_argument("bundle: unsafe address \"" + e.address + "\"");
        if (!seen.insert(e.address).second) throw std::invalid_argument("bundle: duplicate address \"" + e.address + "\"");
        if (e.kind != EntryKind::RawFile && e.kind != EntryKind::Asset && e.kind != EntryKind::Scene)
            throw std::invalid_argument("bundle: unknown kind");
        body.U8(static_cast<uint8_t>(e.kind));
        body.Str16(e.address);
        body.U64(e.bytes.size());
        body.Bytes(e.bytes);
    }
    Detail::ByteWriter w;
    w.Bytes(std::string_view(kMagic, sizeof kMagic));
    w.U32(kFormatVersion);
    w.U32(static_cast<uint32_t>(entries.size()));
    w.U64(body.Out().size());
    w.U64(0);
    w.Bytes(body.Out());
    return std::move(w.Out());
}

Result<std::vector<BundleEntry>> BundleFormat::Read(std::span<const uint8_t> bytes) {
    Detail::ByteReader r(bytes);
    std::vector<BundleEntry> out;
    Result<void> walked = Walk(
        r,
        [&](uint32_t count) { out.reserve(count); },
        [&](std::string address, EntryKind kind, uint64_t length) {
            std::span<const uint8_t> data;
            if (length > r.Remaining() || !r.Bytes(static_cast<size_t>(length), data)) return false;
            out.push_back(BundleEntry{std::move(address), kind, {data.begin(), data.end()}});
            return true;
        });
    if (!walked) return Failure{walked.Error()};
    return out;
}

Result<std::vector<BundleIndexEntry>> BundleFormat::Index(std::istream& in, uint64_t size) {
    StreamReader r(in, size);
    std::vector<BundleIndexEntry> out;
    Result<void> walked = Walk(
        r,
        [&](uint32_t count) { out.reserve(count); },
        [&](std::string address, EntryKind kind, uint64_t length) {
            if (length > r.Remaining()) return false;
            uint64_t offset = r.Position();
            if (!r.Skip(length)) return false;
            out.push_back(BundleIndexEntry{std::move(address), kind, offset, length});
            return true;
        });
    if (!walked) return Failure{walked.Error()};
    return out;
}

}  // namespace Engine::Assets
