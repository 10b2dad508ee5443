#include "engine/modules/ModuleLoader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/core/UniqueFd.h"
#include "engine/core/WipeOnExit.h"
#include "engine/modules/ModuleEntry.h"

namespace Engine::Modules {

ModuleImageSink::~ModuleImageSink() = default;

namespace {

struct Loaded {
    std::string name;
    void* handle;
};

struct State {
    std::recursive_mutex mutex;
    std::vector<Loaded> modules;  // handles kept for good: modules are never unloaded
    std::vector<void*> unusable;  // mapped but failed; kept mapped as well
    int nextFd = 0;               // above every number a mapped object was opened under
    bool useMemfd = true;
    std::filesystem::path tempFolder;
};

State& Current() {
    static State state;
    return state;
}

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

int MakeMemoryFile(const State& s, std::string& error) {
    if (s.useMemfd) {
        int fd = memfd_create("vorn-module", MFD_CLOEXEC);
        if (fd >= 0) return fd;
        error = ErrnoText("memfd_create");
    }
    std::filesystem::path folder = s.tempFolder;
    if (folder.empty()) {
        const char* env = std::getenv("TMPDIR");
        folder = env && *env ? env : "/tmp";
    }
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0700);
    if (fd >= 0) return fd;
    if (!error.empty()) error += "; ";
    error += ErrnoText(("O_TMPFILE in " + folder.string()).c_str());
    return -1;
}

bool WriteAll(int fd, std::span<const uint8_t> bytes, std::string& error) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = ErrnoText("write module image");
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Appends the pieces to the memory file; keeps the first failure.
class FileWriter final : public ModuleImageSink {
public:
    explicit FileWriter(int fd) : fd_(fd) {}
    bool Write(std::span<const uint8_t> bytes) override {
        if (!error_.empty() || !WriteAll(fd_, bytes, error_)) return false;
        size_ += bytes.size();
        return true;
    }
    uint64_t Size() const { return size_; }
    // Why a piece could not be stored; empty when all were.
    const std::string& Error() const { return error_; }

private:
    int fd_;
    uint64_t size_ = 0;
    std::string error_;
};

// The dynamic loader knows an object by the path it was opened with, and a closed descriptor's
// number comes back: "/proc/self/fd/N" must never name two modules, or the second dlopen would
// hand back the first module. So an image is opened under a number above every number a mapped
// object was opened under. Only a dlopen that returns a handle spends its number (a failed dlopen
// leaves no object behind); a load that maps nothing gives its number back.
int FreshDescriptor(const State& s, UniqueFd& fd, std::string& error) {
    if (fd.get() >= s.nextFd) return fd.get();
    int moved = fcntl(fd.get(), F_DUPFD_CLOEXEC, s.nextFd);
    if (moved < 0) {
        error = ErrnoText("no fresh descriptor number for the module image");
        return -1;
    }
    fd = UniqueFd(moved);
    return moved;
}

// The entry must be defined by the module itself, not found in one of its dependencies.
ModuleEntryFn FindOwnEntry(void* handle) {
    void* sym = dlsym(handle, VORN_MODULE_ENTRY_NAME);
    if (!sym) return nullptr;
    link_map* own = nullptr;
    link_map* found = nullptr;
    Dl_info info{};
    if (dlinfo(handle, RTLD_DI_LINKMAP, &own) != 0) return nullptr;
    if (dladdr1(sym, &info, reinterpret_cast<void**>(&found), RTLD_DL_LINKMAP) == 0) return nullptr;
    if (found != own) return nullptr;
    return reinterpret_cast<ModuleEntryFn>(sym);
}

LoadResult Fail(LoadCode code, std::string message) { return {code, std::move(message)}; }

}  // namespace

const char* LoadCodeName(LoadCode code) {
    switch (code) {
        case LoadCode::Ok: return "Ok";
        case LoadCode::AlreadyLoaded: return "AlreadyLoaded";
        case LoadCode::EmptyImage: return "EmptyImage";
        case LoadCode::NoImage: return "NoImage";
        case LoadCode::NoMemoryFile: return "NoMemoryFile";
        case LoadCode::BadImage: return "BadImage";
        case LoadCode::MissingEntry: return "MissingEntry";
        case LoadCode::EntryFailed: return "EntryFailed";
    }
    return "Unknown";
}

LoadResult ModuleLoader::LoadFromMemory(std::string_view moduleName, std::span<uint8_t> plain) {
    WipeOnExit wipe(plain);
    return LoadFromSource(moduleName, [plain](ModuleImageSink& sink) { return sink.Write(plain); });
}

LoadResult ModuleLoader::LoadFromSource(std::string_view moduleName,
                                        const std::function<bool(ModuleImageSink&)>& produce) {
    State& s = Current();
    std::lock_guard lock(s.mutex);
    std::string name(moduleName);
    std::string error;
    UniqueFd fd(MakeMemoryFile(s, error));
    if (!fd) return Fail(LoadCode::NoMemoryFile, "module " + name + ": " + error);
    FileWriter sink(fd.get());
    bool produced = produce(sink);
    if (!sink.Error().empty()) return Fail(LoadCode::NoMemoryFile, "module " + name + ": " + sink.Error());
    if (!produced) return Fail(LoadCode::NoImage, "module " + name + ": no usable image");
    // Checked once the source has had its say, so a source that fails is reported as such.
    for (const auto& m : s.modules) {
        if (m.name == name) return Fail(LoadCode::AlreadyLoaded, "module " + name + " is already loaded");
    }
    if (sink.Size() == 0) return Fail(LoadCode::EmptyImage, "module " + name + ": no bytes");

    int number = FreshDescriptor(s, fd, error);
    if (number < 0) return Fail(LoadCode::NoMemoryFile, "module " + name + ": " + error);
    std::string path = "/proc/self/fd/" + std::to_string(number);
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* text = dlerror();
        return Fail(LoadCode::BadImage, "module " + name + ": " + (text ? text : "dlopen failed"));
    }
    s.nextFd = number + 1;
    // The mapping keeps the image alive; the descriptor is no longer needed.
    fd.Close();

    ModuleEntryFn entry = FindOwnEntry(handle);
    if (!entry) {
        s.unusable.push_back(handle);
        return Fail(LoadCode::MissingEntry, "module " + name + " exports no " VORN_MODULE_ENTRY_NAME);
    }
    int rc = 0;
    try {
        rc = entry();
    } catch (const std::exception& e) {
        s.unusable.push_back(handle);
        return Fail(LoadCode::EntryFailed, "module " + name + " entry threw: " + e.what());
    } catch (...) {
        s.unusable.push_back(handle);
        return Fail(LoadCode::EntryFailed, "module " + name + " entry threw");
    }
    if (rc != 0) {
        s.unusable.push_back(handle);
        return Fail(LoadCode::EntryFailed, "module " + name + " entry returned " + std::to_string(rc));
    }
    s.modules.push_back({name, handle});
    return {};
}

bool ModuleLoader::IsLoaded(std::string_view moduleName) {
    State& s = Current();
    std::lock_guard lock(s.mutex);
    for (const auto& m : s.modules) {
        if (m.name == moduleName) return true;
    }
    return false;
}

std::vector<std::string> ModuleLoader::LoadedModules() {
    State& s = Current();
    std::lock_guard lock(s.mutex);
    std::vector<std::string> names;
    for (const auto& m : s.modules) names.push_back(m.name);
    return names;
}

void ModuleLoader::SetMemoryFileOptions(bool useMemfd, std::filesystem::path tempFolder) {
    State& s = Current();
    std::lock_guard lock(s.mutex);
    s.useMemfd = useMemfd;
    s.tempFolder = std::move(tempFolder);
}

}  // namespace Engine::Modules
