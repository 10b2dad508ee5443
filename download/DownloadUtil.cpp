/*
 * Gives the downloader its crash points, url scrubbing, checksums and disk operations. Records are
 * replaced through a synced sibling and a rename, so a reader finds either the old or the new
 * text. Most file errors are thrown, while the length and free space queries answer -1 and folder
 * syncing is best effort.
 */
#include "download/DownloadUtil.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "download/CrashPoints.h"
#include "engine/core/Errno.h"
#include "engine/core/Log.h"
#include "engine/core/UniqueFd.h"

namespace VornSys::Download {
namespace {
std::atomic<CrashHandler> g_crashHandler{nullptr};
}

void SetCrashHandler(CrashHandler handler) { g_crashHandler.store(handler); }

// The pointer is loaded once, so the test and the call use the same handler even if another thread
// replaces it in between.
void CrashPoint(const char* point, std::int64_t value) {
    if (CrashHandler h = g_crashHandler.load(std::memory_order_relaxed)) h(point, value);
}

namespace Detail {
namespace {

std::string_view UserInfo(std::string_view url) {
    auto scheme = url.find("://");
    if (scheme == std::string_view::npos) return {};
    auto start = scheme + 3;
    auto end = url.find_first_of("/?#", start);
    std::string_view authority = url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // The last '@' counts, so a password with a raw '@' is covered whole.
    auto at = authority.rfind('@');
    if (at == std::string_view::npos) return {};
    return authority.substr(0, at + 1);
}

using Fd = Engine::UniqueFd;

void CreateParent(const std::string& path) {
    auto parent = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent, which create_directories would reject.
    if (!parent.empty()) std::filesystem::create_directories(parent);
}

}  // namespace

std::string SafeUrl(std::string_view url) {
    auto info = UserInfo(url);
    if (info.empty()) return std::string(url);
    std::string out(url);
    // The pointer difference is a valid position only because `info` views `url` itself.
    out.erase(static_cast<std::size_t>(info.data() - url.data()), info.size());
    return out;
}

std::string Scrub(std::string text, std::string_view url) {
    auto info = UserInfo(url);
    // Also keeps the loop below finite, since an empty text would match at the same place forever.
    if (info.empty()) return text;
    for (auto pos = text.find(info); pos != std::string::npos; pos = text.find(info, pos)) text.erase(pos, info.size());
    return text;
}

// pwrite may store fewer bytes than asked, so the loop advances by what was written and retries
// when a signal interrupts it.
void WriteAt(int fd, const void* data, std::size_t size, std::int64_t offset) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::pwrite(fd, p, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            Engine::ThrowErrno(errno, "write");
        }
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
}

void WriteRecordFile(const std::string& path, std::string_view text) {
    CreateParent(path);
    // Same folder, hence normally the same file system, which rename needs to replace the target
    // in one step.
    const std::string sibling = path + std::string(kRecordSiblingSuffix);
    {
        Fd fd(::open(sibling.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (fd.get() < 0) Engine::ThrowErrno(errno, "open " + sibling);
        try {
            // Written in two halves so that the crash point between them meets an incomplete
            // sibling: 5 bytes go as 2 and 3.
            std::size_t half = text.size() / 2;
            WriteAt(fd.get(), text.data(), half, 0);
            CrashPoint("mid-record-write");
            WriteAt(fd.get(), text.data() + half, text.size() - half, static_cast<std::int64_t>(half));
            // Must come before the rename, or a power loss could leave the final name on missing
            // data.
            if (::fsync(fd.get()) != 0) Engine::ThrowErrno(errno, "fsync " + sibling);
        } catch (...) {
            ::unlink(sibling.c_str());
            throw;
        }
        // Released first so the destructor does not close the descriptor again and the result of
        // close can be checked.
        int f = fd.release();
        if (::close(f) != 0) {
            ::unlink(sibling.c_str());
            Engine::ThrowErrno(errno, "close " + sibling);
        }
    }
    if (::rename(sibling.c_str(), path.c_str()) != 0) {
        // Kept because unlink may overwrite errno.
        int e = errno;
        ::unlink(sibling.c_str());
        Engine::ThrowErrno(e, "rename " + path);
    }
    SyncParentDir(path);
    CrashPoint("after-record-write");
}

// Reads with pread, leaving the descriptor's file position alone; a length of 0 gives 0.
std::uint32_t CrcOfRange(int fd, std::int64_t offset, std::int64_t length) {
    constexpr std::size_t kChunk = 1 << 20;
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kChunk]);
    std::uint32_t crc = 0;
    while (length > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(length, kChunk));
        ssize_t n = ::pread(fd, buffer.get(), want, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            Engine::ThrowErrno(errno, "read");
        }
        // offset + length remains the requested end: for 50 bytes from 100, after 30 read it is
        // 130 + 20 = 150.
        if (n == 0) throw std::runtime_error("file ended before " + std::to_string(offset + length));
        crc = libdeflate_crc32(crc, buffer.get(), static_cast<std::size_t>(n));
        offset += n;
        length -= n;
    }
    return crc;
}

std::uint32_t CrcCombine(std::uint32_t crcA, std::uint32_t crcB, std::int64_t lengthB) {
    // With a narrower offset type the cast below would cut large lengths and give a wrong
    // checksum.
    static_assert(sizeof(z_off_t) >= sizeof(std::int64_t), "zlib's offsets hold a file size");
    return static_cast<std::uint32_t>(crc32_combine(crcA, crcB, static_cast<z_off_t>(lengthB)));
}

void SyncFile(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) Engine::ThrowErrno(errno, "open " + path);
    if (::fsync(fd.get()) != 0) Engine::ThrowErrno(errno, "fsync " + path);
}

void SyncParentDir(const std::string& path) {
    auto parent = std::filesystem::path(path).parent_path();
    std::string dir = parent.empty() ? "." : parent.string();
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) (void)::fsync(fd.get());
}

void CreateSizedFile(const std::string& path, std::int64_t size) {
    CreateParent(path);
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0) Engine::ThrowErrno(errno, "open " + path);
    // Sets the full length at once, the unwritten bytes reading as zeros, so the length does not
    // tell how much data has arrived.
    if (::ftruncate(fd.get(), static_cast<off_t>(size)) != 0) Engine::ThrowErrno(errno, "ftruncate " + path);
    int f = fd.release();
    if (::close(f) != 0) Engine::ThrowErrno(errno, "close " + path);
}

std::int64_t FileLength(const std::string& path) {
    struct stat st {};
    // Folders and other non-regular files also give -1, so Exists is false for them.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool Exists(const std::string& path) { return FileLength(path) >= 0; }

std::int64_t FreeSpace(const std::string& path) {
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    std::error_code ec;
    while (!dir.empty() && !std::filesystem::is_directory(dir, ec)) dir = dir.parent_path();
    struct statvfs st {};
    if (::statvfs(dir.empty() ? "." : dir.c_str(), &st) != 0) return -1;
    // Widened before multiplying so the product is not formed in a 32-bit type; 1000 blocks of
    // 4096 give 4096000.
    const unsigned long long bytes = static_cast<unsigned long long>(st.f_bavail) * st.f_frsize;
    return bytes > static_cast<unsigned long long>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(bytes);
}

void DeleteFileLogged(const std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    // remove also returns false without an error when the file vanished after the check, which is
    // not logged.
    if (!std::filesystem::remove(path, ec) && ec) Engine::Log::Error(ec.message() + ": " + path);
}

}  // namespace Detail
}  // namespace VornSys::Download
