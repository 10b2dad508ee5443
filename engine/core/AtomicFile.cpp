#include "engine/core/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "engine/core/Errno.h"
#include "engine/core/UniqueFd.h"

namespace Engine {

void CheckReplaceable(const std::string& path) {
    // The rename would put a regular file in place of a device, a pipe or a link to a folder.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw std::system_error(std::make_error_code(std::errc::file_exists), path + " exists and is not a regular file");
}

void WriteFileAtomically(const std::string& path, const void* data, std::size_t size, unsigned mode,
                         bool createFolders) {
    namespace fs = std::filesystem;
    CheckReplaceable(path);
    const fs::path folder = fs::path(path).parent_path();
    if (createFolders && !folder.empty()) fs::create_directories(folder);

    static std::atomic<unsigned> counter{0};
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd < 0 && errno != EEXIST) ThrowErrno(errno, "cannot create " + tmp);
    }
    if (fd < 0) ThrowErrno(EEXIST, "cannot create a temporary beside " + path);
    UniqueFd file(fd);
    try {
        const auto* p = static_cast<const char*>(data);
        std::size_t left = size;
        while (left > 0) {
            ssize_t n = ::write(file.get(), p, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                ThrowErrno(errno, "cannot write " + tmp);
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        if (::fsync(file.get()) != 0) ThrowErrno(errno, "cannot flush " + tmp);
        if (!file.Close()) ThrowErrno(errno, "cannot close " + tmp);
        if (::rename(tmp.c_str(), path.c_str()) != 0) ThrowErrno(errno, "cannot replace " + path);
    } catch (...) {
        ::unlink(tmp.c_str());
        throw;
    }
    // Make the rename itself durable; the new content is already complete either way.
    UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) ::fsync(dir.get());
}

}  // namespace Engine
