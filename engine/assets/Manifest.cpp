/*
 * Turns a package manifest into its binary form and back, and holds the rules both directions
 * obey. Write runs Validate first and throws on a failure, so its narrowing casts act on checked
 * counts; Read parses into a local manifest, stops at the first fault and runs Validate last.
 * Fields must be written and read in the same order, since the format carries no field names.
 * Record counts are weighed against the bytes left before memory is reserved.
 */
#include "engine/assets/Manifest.h"

#include <set>
#include <stdexcept>
#include <string_view>

#include "engine/assets/ByteIO.h"
#include "engine/assets/SafeName.h"

namespace Engine::Assets {
namespace {

using Detail::ByteReader;
using Detail::ByteWriter;

// Least bytes each record can take, to refuse counts the remaining bytes cannot hold before
// anything is reserved.
constexpr size_t kMinText = 2;
// 2 + 1 + 4 = 7: an empty address, the kind and the bundle index.
constexpr size_t kMinAsset = kMinText + 1 + 4;
// 2 + 8 + 2 + 32 + 2 = 46: an empty name, the size, an empty CRC text, the SHA-256 and a zero tag
// count. These sums must stay lower bounds; one larger than a real record would refuse sound
// files.
constexpr size_t kMinBundle = kMinText + 8 + kMinText + 32 + 2;

// Upper-case digits are refused because the integrity check compares this text exactly with
// Crc32Text, which writes lower case.
bool IsCrcText(std::string_view s) {
    if (s.size() != 8) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

Result<void> ReadTexts(ByteReader& r, std::vector<std::string>& out, const char* what) {
    uint16_t n = 0;
    if (!r.U16(n)) return Failure{std::string("truncated count of ") + what};
    // With 5 bytes left a count of 3 is refused at once, since even three empty texts need 6 bytes
    // for their lengths.
    if (static_cast<size_t>(n) * kMinText > r.Remaining())
        return Failure{std::string("count of ") + what + " exceeds the remaining bytes"};
    out.clear();
    out.reserve(n);
    for (uint16_t i = 0; i < n; ++i) {
        std::string s;
        if (!r.Str16(s)) return Failure{std::string("truncated text in ") + what};
        out.push_back(std::move(s));
    }
    return {};
}

// The cast keeps the count only up to 65535. Validate, which Write runs first, holds the name
// lists to that and tags to 64.
void WriteTexts(ByteWriter& w, const std::vector<std::string>& list) {
    w.U16(static_cast<uint16_t>(list.size()));
    for (const auto& s : list) w.Str16(s);
}

template <typename Pred>
Result<void> CheckList(const std::vector<std::string>& list, const char* what, Pred ok) {
    if (list.size() > ManifestFormat::kMaxNameList) return Failure{std::string("too many entries in ") + what};
    for (const auto& s : list)
        if (!ok(s)) return Failure{std::string("unsafe name in ") + what + ": \"" + s + "\""};
    return {};
}

}  // namespace

const char* EntryKindName(EntryKind kind) {
    switch (kind) {
    case EntryKind::RawFile: return "raw";
    case EntryKind::Asset: return "asset";
    case EntryKind::Scene: return "scene";
    }
    return "unknown";
}

// Linear search. The pointer leads into assets, so it is valid only while that vector stays
// unchanged; null means the address is absent.
const ManifestAsset* PackageManifest::FindAsset(std::string_view address) const {
    for (const auto& a : assets)
        if (a.address == address) return &a;
    return nullptr;
}

// Returns the first failure found. It guards both directions, so a rule added here binds what
// Write produces and what Read accepts.
Result<void> ManifestFormat::Validate(const PackageManifest& m) {
    if (m.formatVersion != kFormatVersion) return Failure{"unsupported format version \"" + m.formatVersion + "\""};
    if (!IsSafePackageName(m.packageName)) return Failure{"unsafe package name \"" + m.packageName + "\""};
    if (!IsSafeVersion(m.packageVersion)) return Failure{"unsafe package version \"" + m.packageVersion + "\""};
    if (m.assets.size() > kMaxAssets) return Failure{"too many assets"};
    if (m.bundles.size() > kMaxBundles) return Failure{"too many bundles"};
    auto component = [](const std::string& s) { return IsSafeComponent(s); };
    auto address = [](const std::string& s) { return IsSafeAddress(s); };
    if (auto e = CheckList(m.BundleNameList, "BundleNameList", component); !e) return e;
    if (auto e = CheckList(m.DependBundleNameList, "DependBundleNameList", component); !e) return e;
    if (auto e = CheckList(m.AssemblyAddresses, "AssemblyAddresses", address); !e) return e;
    if (auto e = CheckList(m.DependAssemblyAddresses, "DependAssemblyAddresses", address); !e) return e;
    std::set<std::string_view> names;
    for (const auto& b : m.bundles) {
        if (!IsSafeComponent(b.name)) return Failure{"unsafe bundle name \"" + b.name + "\""};
        if (!names.insert(b.name).second) return Failure{"duplicate bundle name \"" + b.name + "\""};
        if (!IsCrcText(b.crc)) return Failure{"bad CRC-32 text for bundle \"" + b.name + "\""};
        if (b.tags.size() > kMaxTags) return Failure{"too many tags for bundle \"" + b.name + "\""};
        for (const auto& t : b.tags)
            if (!IsSafeTag(t)) return Failure{"unsafe tag \"" + t + "\""};
    }
    std::set<std::string_view> addresses;
    for (const auto& a : m.assets) {
        if (!IsSafeAddress(a.address)) return Failure{"unsafe address \"" + a.address + "\""};
        if (!addresses.insert(a.address).second) return Failure{"duplicate address \"" + a.address + "\""};
        // Read has refused unknown kinds already, but a manifest given to Write is built in memory
        // and can hold a value cast from any number.
        if (a.kind != EntryKind::RawFile && a.kind != EntryKind::Asset && a.kind != EntryKind::Scene)
            return Failure{"unknown kind for \"" + a.address + "\""};
        // With 3 bundles the indexes 0 to 2 pass and 3 fails; with no bundles no asset can pass.
        if (a.bundle >= m.bundles.size()) return Failure{"bundle index out of range for \"" + a.address + "\""};
    }
    return {};
}

std::vector<uint8_t> ManifestFormat::Write(const PackageManifest& m) {
    if (auto e = Validate(m); !e) throw std::invalid_argument("manifest: " + e.Error());
    ByteWriter w;
    w.U32(kFileSign);
    w.Str16(m.formatVersion);
    w.U8(m.addressable ? 1 : 0);
    w.U32(m.nameStyle);
    w.Str16(m.packageName);
    w.Str16(m.packageVersion);
    WriteTexts(w, m.BundleNameList);
    WriteTexts(w, m.DependBundleNameList);
    w.U32(static_cast<uint32_t>(m.assets.size()));
    for (const auto& a : m.assets) {
        w.Str16(a.address);
        w.U8(static_cast<uint8_t>(a.kind));
        w.U32(a.bundle);
    }
    w.U32(static_cast<uint32_t>(m.bundles.size()));
    for (const auto& b : m.bundles) {
        w.Str16(b.name);
        w.U64(b.size);
        w.Str16(b.crc);
        w.Bytes(b.sha256);
        WriteTexts(w, b.tags);
    }
    WriteTexts(w, m.AssemblyAddresses);
    WriteTexts(w, m.DependAssemblyAddresses);
    // Out returns a reference to the writer's member, so without the move the whole buffer would
    // be copied.
    return std::move(w.Out());
}

Result<PackageManifest> ManifestFormat::Read(std::span<const uint8_t> bytes) {
    ByteReader r(bytes);
    auto fail = [](const std::string& why) { return Failure{"manifest: " + why}; };
    PackageManifest m;
    uint32_t sign = 0;
    if (!r.U32(sign) || sign != kFileSign) return fail("not a manifest (file sign)");
    if (!r.Str16(m.formatVersion)) return fail("truncated format version");
    if (m.formatVersion != kFormatVersion) return fail("unsupported format version");
    uint8_t addressable = 0;
    if (!r.U8(addressable) || addressable > 1) return fail("bad addressable flag");
    m.addressable = addressable == 1;
    if (!r.U32(m.nameStyle)) return fail("truncated name style");
    if (!r.Str16(m.packageName) || !r.Str16(m.packageVersion)) return fail("truncated package name or version");
    if (auto e = ReadTexts(r, m.BundleNameList, "BundleNameList"); !e) return fail(e.Error());
    if (auto e = ReadTexts(r, m.DependBundleNameList, "DependBundleNameList"); !e) return fail(e.Error());

    uint32_t count = 0;
    if (!r.U32(count)) return fail("truncated asset count");
    // The limit is tested first, which keeps the product small: at most 1048576 * 7 = 7340032. Ten
    // assets with 60 bytes left are refused, as they need 70.
    if (count > kMaxAssets || static_cast<size_t>(count) * kMinAsset > r.Remaining())
        return fail("asset count exceeds the limit or the remaining bytes");
    m.assets.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        ManifestAsset a;
        uint8_t kind = 0;
        if (!r.Str16(a.address) || !r.U8(kind) || !r.U32(a.bundle)) return fail("truncated asset");
        // Checked before the cast, so a.kind gets no value outside EntryKind. This relies on Scene
        // being the highest enumerator and on the values having no gap.
        if (kind > static_cast<uint8_t>(EntryKind::Scene)) return fail("unknown kind");
        a.kind = static_cast<EntryKind>(kind);
        m.assets.push_back(std::move(a));
    }

    if (!r.U32(count)) return fail("truncated bundle count");
    if (count > kMaxBundles || static_cast<size_t>(count) * kMinBundle > r.Remaining())
        return fail("bundle count exceeds the limit or the remaining bytes");
    m.bundles.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        ManifestBundle b;
        std::span<const uint8_t> sha;
        if (!r.Str16(b.name) || !r.U64(b.size) || !r.Str16(b.crc) || !r.Bytes(32, sha)) return fail("truncated bundle");
        // sha is a view into the input of exactly 32 bytes, which is the size of the array it
        // fills.
        std::copy(sha.begin(), sha.end(), b.sha256.begin());
        if (auto e = ReadTexts(r, b.tags, "tags"); !e) return fail(e.Error());
        m.bundles.push_back(std::move(b));
    }
    if (auto e = ReadTexts(r, m.AssemblyAddresses, "AssemblyAddresses"); !e) return fail(e.Error());
    if (auto e = ReadTexts(r, m.DependAssemblyAddresses, "DependAssemblyAddresses"); !e) return fail(e.Error());
    if (r.Remaining() != 0) return fail("trailing bytes");
    // Runs once everything is parsed, because assets come before bundles in the file and a bundle
    // index cannot be judged until the bundles are known.
    if (auto e = Validate(m); !e) return fail(e.Error());
    return m;
}

}  // namespace Engine::Assets
