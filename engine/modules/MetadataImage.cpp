/*
 * Reads, writes and checks a binary list of symbol names: a fixed header, then each name after its
 * 16-bit length, with numbers in little-endian order. Load has Parse turn the bytes into names,
 * then asks Libraries whether the loaded engine or system library defines each one. Reading
 * reports problems as a MetadataResult with a code and message, while Write throws.
 */
#include "engine/modules/MetadataImage.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <limits>
#include <stdexcept>

namespace Engine::Modules {
namespace {

constexpr uint8_t kMagic[4] = {'V', 'M', 'D', 'I'};
// Magic in bytes 0 to 3, version in 4 and 5, a reserved zero in 6 and 7, and the symbol count in 8
// to 11.
constexpr size_t kHeaderSize = 12;

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t ReadU32(const uint8_t* p) {
    // Each byte is widened to unsigned before the shift; as a plain int, a high byte moved by 24
    // could run into the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

MetadataResult Fail(MetadataCode code, std::string message) { return {code, std::move(message)}; }

// Gives dladdr an address inside this library, from which it finds the library's file name.
void Anchor() {}

// The engine and system libraries as loaded in this process, looked up per check since a host
// may load the system library after the engine. The handles only add a reference.
struct Libraries {
    void* engine = nullptr;
    void* sys = nullptr;
    link_map* engineMap = nullptr;
    link_map* sysMap = nullptr;

    Libraries() {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&Anchor), &info) != 0 && info.dli_fname) {
            // RTLD_NOLOAD yields a handle only for a library that is already loaded, so a check
            // never loads one. A null handle is skipped later.
            engine = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
        }
        sys = dlopen("libvornsys.so", RTLD_NOW | RTLD_NOLOAD);
        // Without a link map the library cannot be matched in Exports, so its symbols count as
        // absent.
        if (engine && dlinfo(engine, RTLD_DI_LINKMAP, &engineMap) != 0) engineMap = nullptr;
        if (sys && dlinfo(sys, RTLD_DI_LINKMAP, &sysMap) != 0) sysMap = nullptr;
    }
    ~Libraries() {
        if (engine) dlclose(engine);
        if (sys) dlclose(sys);
    }
    Libraries(const Libraries&) = delete;
    Libraries& operator=(const Libraries&) = delete;

    // True when `name` is a default-visibility symbol defined in one of the two libraries
    // (not merely reachable through them, as libc's are).
    bool Exports(const std::string& name) const {
        for (void* handle : {sys, engine}) {
            if (!handle) continue;
            void* sym = dlsym(handle, name.c_str());
            if (!sym) continue;
            Dl_info info{};
            link_map* map = nullptr;
            // dlsym searches a library's dependencies too, so the address is traced back to the
            // object that holds it: malloc resolves into libc, whose link map equals neither of
            // the two.
            if (dladdr1(sym, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) continue;
            if (map && (map == engineMap || map == sysMap)) return true;
        }
        return false;
    }
};

}  // namespace

MetadataResult MetadataImage::Parse(std::span<const uint8_t> image, std::vector<std::string>& requiredSymbols) {
    // Cleared first, but a failure further on leaves the names read so far, so the list counts
    // only when the result is Ok.
    requiredSymbols.clear();
    if (image.size() < kHeaderSize || std::memcmp(image.data(), kMagic, sizeof kMagic) != 0) {
        return Fail(MetadataCode::BadFormat, "not a metadata image");
    }
    uint16_t version = ReadU16(image.data() + 4);
    if (version != kFormatVersion) {
        return Fail(MetadataCode::UnsupportedVersion, "metadata format version " + std::to_string(version));
    }
    if (ReadU16(image.data() + 6) != 0) return Fail(MetadataCode::BadFormat, "reserved field set");
    uint32_t count = ReadU32(image.data() + 8);
    size_t pos = kHeaderSize;
    // Each entry takes at least 3 bytes; this bounds the reservation by the image size.
    if (count > (image.size() - pos) / 3) return Fail(MetadataCode::BadFormat, "symbol count exceeds image");
    // A 20-byte image has 8 bytes after the header, and 8 / 3 = 2, so a count of 3 does not get
    // this far.
    requiredSymbols.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        // pos never passes the image size, so this subtraction cannot wrap around.
        if (image.size() - pos < 2) return Fail(MetadataCode::BadFormat, "truncated symbol length");
        uint16_t len = ReadU16(image.data() + pos);
        pos += 2;
        if (len == 0) return Fail(MetadataCode::BadFormat, "empty symbol name");
        if (image.size() - pos < len) return Fail(MetadataCode::BadFormat, "truncated symbol name");
        std::string name(reinterpret_cast<const char*>(image.data() + pos), len);
        if (name.find('\0') != std::string::npos) return Fail(MetadataCode::BadFormat, "NUL in symbol name");
        requiredSymbols.push_back(std::move(name));
        pos += len;
    }
    // The names must use up the image exactly.
    if (pos != image.size()) return Fail(MetadataCode::BadFormat, "trailing bytes after symbols");
    return {};
}

// Takes a plain int so that a number outside the enum can be reported. The mode is tested before
// the image, so a bad mode wins over a bad image.
MetadataResult MetadataImage::Load(std::span<const uint8_t> image, int mode) {
    if (mode != static_cast<int>(MetadataMode::Consistent) && mode != static_cast<int>(MetadataMode::SuperSet)) {
        return Fail(MetadataCode::InvalidMode, "unknown metadata mode " + std::to_string(mode));
    }
    std::vector<std::string> symbols;
    MetadataResult parsed = Parse(image, symbols);
    if (!parsed.Ok()) return parsed;
    // Made only once the image has parsed, and kept through the loop so that the handles stay
    // open. The first missing name ends the check; an empty list passes.
    Libraries libs;
    for (const auto& name : symbols) {
        if (!libs.Exports(name)) return Fail(MetadataCode::MissingSymbol, "missing symbol " + name);
    }
    return {};
}

MetadataResult MetadataImage::Load(std::span<const uint8_t> image, MetadataMode mode) {
    return Load(image, static_cast<int>(mode));
}

std::vector<uint8_t> MetadataImage::Write(const std::vector<std::string>& requiredSymbols, uint16_t formatVersion) {
    // Tested before the cast below, which would otherwise cut the count short.
    if (requiredSymbols.size() > std::numeric_limits<uint32_t>::max()) {
        throw std::invalid_argument("too many symbols");
    }
    std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
    PutU16(out, formatVersion);
    PutU16(out, 0);
    PutU32(out, static_cast<uint32_t>(requiredSymbols.size()));
    for (const auto& name : requiredSymbols) {
        // The same limits that Parse enforces, so a name stored here can be read back.
        if (name.empty() || name.size() > std::numeric_limits<uint16_t>::max() ||
            name.find('\0') != std::string::npos) {
            throw std::invalid_argument("symbol name cannot be stored: length 1..65535, no NUL");
        }
        // "ab" is stored as 02 00 61 62.
        PutU16(out, static_cast<uint16_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
    }
    return out;
}

}  // namespace Engine::Modules
