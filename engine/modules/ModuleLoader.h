#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Export.h"
#include "engine/modules/ModuleImageSink.h"

namespace Engine::Modules {

enum class LoadCode {
    Ok = 0,
    AlreadyLoaded,   // a module of that name is loaded; nothing was done
    EmptyImage,      // no bytes given
    NoImage,         // the source gave no usable image (it did not decrypt)
    NoMemoryFile,    // neither a memfd nor a temporary file could be made and written
    BadImage,        // the dynamic loader refused the bytes
    MissingEntry,    // the module does not export the entry
    EntryFailed,     // the entry returned non-zero or threw
};

struct LoadResult {
    LoadCode code = LoadCode::Ok;
    std::string message;
    bool Ok() const { return code == LoadCode::Ok; }
};

VORN_ENGINE_API const char* LoadCodeName(LoadCode code);

// Loads decrypted code modules from memory and keeps them for the life of the process.
// Thread-safe; an entry may itself load modules.
class VORN_ENGINE_API ModuleLoader {
public:
    // Maps `plain` (a shared object image) as module `moduleName` and calls its entry. The bytes
    // are overwritten with zeros before this returns, whatever the outcome. A name that is already
    // loaded is skipped with AlreadyLoaded. Only a successful load marks the name as loaded.
    static LoadResult LoadFromMemory(std::string_view moduleName, std::span<uint8_t> plain);

    // Has `produce` write the plain image straight into the memory file, then loads it as above.
    // The image is mapped only when `produce` returns true, so a source whose last piece fails a
    // check (a padding check, say) never has its partial image mapped: NoImage, or NoMemoryFile
    // when the sink could not store a piece. Whatever `produce` throws goes to the caller.
    static LoadResult LoadFromSource(std::string_view moduleName,
                                     const std::function<bool(ModuleImageSink&)>& produce);

    static bool IsLoaded(std::string_view moduleName);
    static std::vector<std::string> LoadedModules();

    // Where the image goes when memfd_create is not available: an unnamed O_TMPFILE file in this
    // folder (default: $TMPDIR or /tmp). `useMemfd` false forces that road.
    static void SetMemoryFileOptions(bool useMemfd, std::filesystem::path tempFolder = {});
};

}  // namespace Engine::Modules
