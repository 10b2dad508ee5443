#pragma once
#include <string>

#include "engine/core/Export.h"

namespace Engine {

// The stage's folders, set from the host's settings (tests set temporary ones). Any thread.
// Defaults: data = the working folder, streaming (built-in files) = data + "/StreamingAssets",
// persistent = $XDG_DATA_HOME/vornstage (or ~/.local/share/vornstage), temporary cache =
// the system temporary folder + "/vornstage".
class VORN_ENGINE_API Paths {
public:
    static std::string DataPath();
    static std::string PersistentDataPath();
    static std::string StreamingAssetsPath();
    static std::string TemporaryCachePath();

    static void SetDataPath(std::string path);
    static void SetPersistentDataPath(std::string path);
    static void SetStreamingAssetsPath(std::string path);
    static void SetTemporaryCachePath(std::string path);
    static void Reset();
};

}  // namespace Engine
