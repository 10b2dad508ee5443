/*
 * Wraps a record's payload in the file header and checks that header on reading. Frame and Unframe
 * must handle the same fields in the same order, since nothing in the file marks where a field
 * starts. Unframe copies no payload: it returns an offset and size for the caller to read from.
 */
#include "framework/BinaryRecord.h"

namespace VornSys::Tools::BinaryDetail {
namespace {
constexpr char kMagic[4] = {'V', 'S', 'O', 'B'};
constexpr std::uint16_t kFormat = 1;
}  // namespace

std::vector<std::uint8_t> Frame(std::string_view key, std::uint32_t version, const std::vector<std::uint8_t>& payload) {
    // The length is stored in 16 bits; a longer key would be cut by the cast below.
    if (key.size() > 0xFFFF) throw BinaryFormatError("type key too long");
    Writer w;
    w.Bytes(kMagic, sizeof kMagic);
    w.Fixed(kFormat);
    w.Fixed(static_cast<std::uint16_t>(key.size()));
    w.Bytes(key.data(), key.size());
    w.Fixed(version);
    w.Fixed(static_cast<std::uint64_t>(payload.size()));
    w.Bytes(payload.data(), payload.size());
    // A member is not moved implicitly on return, so without std::move the buffer would be copied.
    return std::move(w.out);
}

std::pair<std::size_t, std::size_t> Unframe(const std::vector<std::uint8_t>& data, std::string_view key,
                                            std::uint32_t version) {
    Reader r(data.data(), data.size());
    char magic[4];
    r.Bytes(magic, sizeof magic);
    if (std::memcmp(magic, kMagic, sizeof magic) != 0) throw BinaryFormatError("not a binary object file");
    if (r.Fixed<std::uint16_t>() != kFormat) throw BinaryFormatError("unknown binary object file format");
    std::size_t keyLength = r.Fixed<std::uint16_t>();
    // Checked before the string is allocated from a length the file supplies.
    if (keyLength > r.Remaining()) throw BinaryFormatError("binary object file is truncated");
    std::string fileKey(keyLength, '\0');
    r.Bytes(fileKey.data(), keyLength);
    if (fileKey != key)
        throw BinaryFormatError("binary object file holds a " + fileKey + ", not a " + std::string(key));
    std::uint32_t fileVersion = r.Fixed<std::uint32_t>();
    if (fileVersion != version)
        throw BinaryFormatError("binary object file holds version " + std::to_string(fileVersion) + " of " + fileKey +
                                ", not version " + std::to_string(version));
    auto size = r.Fixed<std::uint64_t>();
    if (size != r.Remaining()) throw BinaryFormatError("binary object file is truncated or has trailing bytes");
    // The reader now stands at the payload, so what it has consumed is the offset: with a 13-byte
    // key, 4 + 2 + 2 + 13 + 4 + 8 = 33. The size equals Remaining(), so the cast loses nothing.
    return {data.size() - r.Remaining(), static_cast<std::size_t>(size)};
}

}  // namespace VornSys::Tools::BinaryDetail
