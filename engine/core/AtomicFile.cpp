#include "engine/core/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "engine/core/Errno.h"
#include "engine/core/UniqueFd.h"

namespace Engine {
namespace {

// A temporary is named ".<16 hex digits of the target's file name>.tmp.<pid>.<n>": short whatever
// the target's length, hidden, in the target's folder (so the rename stays on one file system),
// and tied to the target's name so that the next write of the same file finds what a crashed
// writer left.
std::string TemporaryPrefix(const std::string& fileName) {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a: stable across builds and runs
    for (unsigned char c : fileName) h = (h ^ c) * 1099511628211ull;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string prefix = ".";
    for (int shift = 60; shift >= 0; shift -= 4) prefix.push_back(kHex[(h >> shift) & 0xF]);
    return prefix + ".tmp.";
}

constexpr std::size_t kPrefixLength = 1 + 16 + 5;  // ".", the hash, ".tmp."

bool IsTemporaryPrefix(std::string_view name) {
    if (name.size() < kPrefixLength || name[0] != '.' || name.substr(17, 5) != ".tmp.") return false;
    for (char c : name.substr(1, 16))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Removes the temporaries in `folder` (those of one target when `prefix` is given) whose writing
// process is gone. Those of live processes (this one included: another thread may be writing the
// same file) stay. Best effort.
void RemoveDeadWritersTemporaries(const std::filesystem::path& folder, std::string_view prefix) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= kPrefixLength || !IsTemporaryPrefix(name)) continue;
        if (!prefix.empty() && name.compare(0, prefix.size(), prefix) != 0) continue;
        pid_t pid = 0;
        const char* first = name.data() + kPrefixLength;
        const char* last = name.data() + name.size();
        auto [end, err] = std::from_chars(first, last, pid);
        if (err != std::errc() || pid <= 0 || end == last || *end != '.') continue;
        if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM) continue;
        ::unlink(it->path().c_str());
    }
}

// Linux follows at most this many links in one path.
constexpr int kMaxLinkHops = 40;

// The file `path` names at the end of its chain of symbolic links, each relative link read from
// the folder of the link that holds it; `path` itself when it is no link or is not there. Writing
// there keeps every link of the chain.
std::string ResolveLinks(const std::string& path) {
    namespace fs = std::filesystem;
    std::string current = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        if (hops == kMaxLinkHops) ThrowErrno(ELOOP, "cannot write " + path);
        std::error_code ec;
        const fs::path text = fs::read_symlink(current, ec);
        if (ec) ThrowErrno(ec.value(), "cannot read the link " + current);
        current = text.is_absolute() ? text.string() : (fs::path(current).parent_path() / text).string();
    }
}

}  // namespace

void CheckReplaceable(const std::string& path) {
    // The rename would put a regular file in place of a device, a pipe or a link to a folder.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw std::system_error(std::make_error_code(std::errc::file_exists), path + " exists and is not a regular file");
}

void RemoveStaleTemporaries(const std::string& folder) { RemoveDeadWritersTemporaries(folder, {}); }

void WriteFileAtomically(const std::string& path, const void* data, std::size_t size, unsigned mode,
                         bool createFolders) {
    namespace fs = std::filesystem;
    CheckReplaceable(path);
    const fs::path ownFolder = fs::path(path).parent_path();
    if (createFolders && !ownFolder.empty()) fs::create_directories(ownFolder);

    // Through a link the file it names is replaced, beside itself, and the link stays.
    const std::string target = ResolveLinks(path);
    const std::string named = target == path ? path : path + " -> " + target;
    const fs::path folder = fs::path(target).parent_path();
    const std::string prefix = TemporaryPrefix(fs::path(target).filename().string());
    RemoveDeadWritersTemporaries(folder, prefix);
    const std::string tmpBase = (folder / prefix).string() + std::to_string(::getpid()) + ".";
    static std::atomic<unsigned> counter{0};
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = tmpBase + std::to_string(counter.fetch_add(1));
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd < 0 && errno != EEXIST) ThrowErrno(errno, "cannot create a temporary file beside " + named);
    }
    if (fd < 0) ThrowErrno(EEXIST, "cannot create a temporary file beside " + named);
    UniqueFd file(fd);
    try {
        const auto* p = static_cast<const char*>(data);
        std::size_t left = size;
        while (left > 0) {
            ssize_t n = ::write(file.get(), p, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                ThrowErrno(errno, "cannot write " + named);
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        if (::fsync(file.get()) != 0) ThrowErrno(errno, "cannot write " + named);
        if (!file.Close()) ThrowErrno(errno, "cannot write " + named);
        if (::rename(tmp.c_str(), target.c_str()) != 0) ThrowErrno(errno, "cannot replace " + named);
    } catch (...) {
        ::unlink(tmp.c_str());
        throw;
    }
    // Make the rename itself durable; the new content is already complete either way.
    UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) ::fsync(dir.get());
}

}  // namespace Engine
