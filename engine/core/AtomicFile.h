#pragma once
#include <cstddef>
#include <string>

#include "engine/core/Export.h"

namespace Engine {

// Replaces `path` with `size` bytes so that a crash or a full disk never leaves a half-written
// file: the bytes go to a unique sibling temporary with a short name (so any target name the
// file system takes works), are synced, and the temporary is renamed over the target (then the
// folder is synced). Temporaries of the same target left by a writer that died are removed. A
// failure removes the temporary and throws std::system_error naming the target, or
// std::filesystem::filesystem_error when a missing folder cannot be made. With `createFolders`
// false a missing folder is a failure. A target that exists and is not a regular file or a link
// to one is refused (std::system_error) before anything is written. A symbolic link (or a chain
// of them, relative ones read from the folder that holds each) is kept: the file it names is
// replaced the same way, beside itself, or made when the link dangles; a chain too long to
// follow is refused.
//
// Throws the writer's std::system_error when `path` exists and is not a regular file or a link to
// one; lets a caller that writes several files refuse before it writes any.
VORN_ENGINE_API void CheckReplaceable(const std::string& path);

// Removes from `folder` the temporaries of every target whose writer died, for a caller whose
// targets' names change from one run to the next (the writer itself removes only those of the
// name it writes). Best effort; a missing folder has none.
VORN_ENGINE_API void RemoveStaleTemporaries(const std::string& folder);

VORN_ENGINE_API void WriteFileAtomically(const std::string& path, const void* data, std::size_t size,
                                         unsigned mode = 0666, bool createFolders = true);

}  // namespace Engine
