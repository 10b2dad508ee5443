#include "engine/assets/PackageTree.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <stdexcept>

#include "engine/assets/Bundle.h"
#include "engine/assets/Integrity.h"
#include "engine/assets/SafeName.h"
#include "engine/assets/Signature.h"
#include "engine/assets/VersionRecord.h"
#include "engine/core/AtomicFile.h"

namespace Engine::Assets {
namespace fs = std::filesystem;

namespace {

void RequirePackage(std::string_view package) {
    if (!IsSafePackageName(package)) throw std::invalid_argument("unsafe package name \"" + std::string(package) + "\"");
}
void RequireVersion(std::string_view version) {
    if (!IsSafeVersion(version)) throw std::invalid_argument("unsafe version \"" + std::string(version) + "\"");
}

// Manifests are small; this bounds what a hostile tree can make the reader allocate.
constexpr uint64_t kMaxManifestSize = 256u << 20;

}  // namespace

std::string PackageTree::VersionRecordFileName(std::string_view package, std::string_view version) {
    RequirePackage(package);
    RequireVersion(version);
    return std::string(package) + "_" + std::string(version) + ".version";
}

std::string PackageTree::ManifestFileName(std::string_view package, std::string_view crc) {
    RequirePackage(package);
    RequireVersion(crc);
    return std::string(package) + "_" + std::string(crc) + ".manifest";
}

std::string PackageTree::SignatureFileName(std::string_view package, std::string_view crc) {
    return ManifestFileName(package, crc) + ".sig";
}

fs::path PackageTree::BuiltinFolder(const fs::path& builtinRoot, std::string_view package) {
    RequirePackage(package);
    return builtinRoot / kBuildinFolder / std::string(package);
}

void WriteFileAtomic(const fs::path& path, std::span<const uint8_t> bytes, unsigned mode) {
    Engine::WriteFileAtomically(path.string(), bytes.data(), bytes.size(), mode, /*createFolders=*/false);
}

void WriteFileAtomic(const fs::path& path, std::string_view text, unsigned mode) {
    WriteFileAtomic(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), mode);
}

bool ReadFileBytes(const fs::path& path, std::vector<uint8_t>& out, uint64_t maxSize) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    uint64_t size = fs::file_size(path, ec);
    if (ec || size > maxSize) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (static_cast<uint64_t>(in.gcount()) != size) return false;
    // A file that grew meanwhile is not what was measured.
    return in.peek() == std::char_traits<char>::eof();
}

void PackageTree::Write(const fs::path& folder, const Contents& c) {
    RequirePackage(c.package);
    auto m = ManifestFormat::Read(c.manifest);
    if (!m) throw std::invalid_argument(m.Error());
    if (m->packageName != c.package) throw std::invalid_argument("manifest names another package");
    fs::create_directories(folder);
    for (const auto& [name, bytes] : c.bundles) {
        if (!IsSafeComponent(name)) throw std::invalid_argument("unsafe bundle name \"" + name + "\"");
        WriteFileAtomic(folder / name, bytes);
    }
    PackageVersionRecord record;
    record.crc = Crc32Text(c.manifest);
    record.size = static_cast<int64_t>(c.manifest.size());
    WriteFileAtomic(folder / ManifestFileName(c.package, record.crc), c.manifest);
    WriteFileAtomic(folder / SignatureFileName(c.package, record.crc), c.signature);
    std::string json = record.ToJson();
    for (const auto& v : c.versions) WriteFileAtomic(folder / VersionRecordFileName(c.package, v), json);
}

PackageTree::VerifyReport PackageTree::Verify(const fs::path& folder, std::string_view package,
                                              std::string_view version, std::string_view publicKey) {
    VerifyReport rep;
    auto problem = [&](std::string p) { rep.problems.push_back(std::move(p)); };
    if (!IsSafePackageName(package) || !IsSafeVersion(version)) {
        problem("unsafe package name or version");
        return rep;
    }
    std::string recordName = VersionRecordFileName(package, version);
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(folder / recordName, bytes, PackageVersionRecord::kMaxTextSize)) {
        problem("missing version record " + recordName);
        return rep;
    }
    auto record = PackageVersionRecord::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!record) {
        problem(recordName + ": " + record.Error());
        return rep;
    }
    std::string manifestName = ManifestFileName(package, record->crc);
    std::vector<uint8_t> manifestBytes;
    if (!ReadFileBytes(folder / manifestName, manifestBytes, kMaxManifestSize)) {
        problem("missing manifest " + manifestName);
        return rep;
    }
    if (static_cast<int64_t>(manifestBytes.size()) != record->size) problem(manifestName + ": size differs from the version record");
    if (Crc32Text(manifestBytes) != record->crc) problem(manifestName + ": CRC-32 differs from the version record");
    std::vector<uint8_t> sig;
    if (!ReadFileBytes(folder / SignatureFileName(package, record->crc), sig, Signature::kSize + 1))
        problem("missing signature for " + manifestName);
    else if (!Signature::Verify(publicKey, manifestBytes, sig))
        problem(manifestName + ": bad signature");
    if (!rep.Ok()) return rep;  // nothing unsigned is parsed further

    auto read = ManifestFormat::Read(manifestBytes);
    if (!read) {
        problem(manifestName + ": " + read.Error());
        return rep;
    }
    PackageManifest& m = rep.manifest;
    m = std::move(*read);
    if (m.packageName != package) problem(manifestName + ": names package \"" + m.packageName + "\"");
    if (version != kBuildinVersion && m.packageVersion != version)
        problem(manifestName + ": names version \"" + m.packageVersion + "\"");

    // A bundle that cannot be read again after its check is reported with the reason of the last
    // bundle refused before it, if any.
    std::string lastRefusal;
    for (size_t i = 0; i < m.bundles.size(); ++i) {
        const ManifestBundle& b = m.bundles[i];
        if (auto check = CheckBundleFile(folder / b.name, b); !check) {
            problem(b.name + ": " + check.Error());
            continue;
        }
        std::vector<uint8_t> file;
        if (!ReadFileBytes(folder / b.name, file, b.size)) {
            problem(b.name + ": " + lastRefusal);
            continue;
        }
        auto entries = BundleFormat::Read(file);
        if (!entries) {
            lastRefusal = entries.Error();
            problem(b.name + ": " + lastRefusal);
            continue;
        }
        std::set<std::pair<std::string, EntryKind>> want, have;
        for (const auto& a : m.assets)
            if (a.bundle == i) want.emplace(a.address, a.kind);
        for (const auto& e : *entries) have.emplace(e.address, e.kind);
        if (want != have) problem(b.name + ": entries differ from the manifest");
    }
    return rep;
}

}  // namespace Engine::Assets
