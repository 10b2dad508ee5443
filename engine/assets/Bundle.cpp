#include "engine/assets/Bundle.h"

#include <cstring>
#include <set>
#include <stdexcept>
#include <string_view>

#include "engine/assets/ByteIO.h"
#include "engine/assets/SafeName.h"

namespace Engine::Assets {
namespace {
constexpr char kMagic[8] = {'V', 'O', 'R', 'N', 'B', 'N', 'D', 'L'};
constexpr size_t kMinEntry = 1 + 2 + 1 + 8;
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

bool BundleFormat::Read(std::span<const uint8_t> bytes, std::vector<BundleEntry>& out, std::string& error) {
    auto fail = [&](const std::string& why) {
        error = "bundle: " + why;
        return false;
    };
    Detail::ByteReader r(bytes);
    std::span<const uint8_t> magic;
    if (!r.Bytes(sizeof kMagic, magic) || std::memcmp(magic.data(), kMagic, sizeof kMagic) != 0)
        return fail("not a bundle (magic)");
    uint32_t version = 0, count = 0;
    uint64_t bodySize = 0, zero = 0;
    if (!r.U32(version) || !r.U32(count) || !r.U64(bodySize) || !r.U64(zero)) return fail("truncated header");
    if (version != kFormatVersion) return fail("unsupported format version");
    if (zero != 0) return fail("reserved header bytes are not zero");
    if (bodySize != r.Remaining()) return fail("entry byte count does not match the file size");
    if (count > kMaxEntries || static_cast<size_t>(count) * kMinEntry > r.Remaining())
        return fail("entry count exceeds the limit or the remaining bytes");
    out.clear();
    out.reserve(count);
    std::set<std::string> seen;
    for (uint32_t i = 0; i < count; ++i) {
        BundleEntry e;
        uint8_t kind = 0;
        uint64_t length = 0;
        if (!r.U8(kind) || !r.Str16(e.address) || !r.U64(length)) return fail("truncated entry");
        if (kind > static_cast<uint8_t>(EntryKind::Scene)) return fail("unknown kind");
        e.kind = static_cast<EntryKind>(kind);
        if (!IsSafeAddress(e.address)) return fail("unsafe address \"" + e.address + "\"");
        if (!seen.insert(e.address).second) return fail("duplicate address \"" + e.address + "\"");
        std::span<const uint8_t> data;
        if (length > r.Remaining() || !r.Bytes(static_cast<size_t>(length), data)) return fail("entry data past the end");
        e.bytes.assign(data.begin(), data.end());
        out.push_back(std::move(e));
    }
    if (r.Remaining() != 0) return fail("trailing bytes");
    return true;
}

}  // namespace Engine::Assets
