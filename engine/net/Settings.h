#pragma once
#include <string>

#include "engine/core/Export.h"

namespace Engine::Net {

// Process-wide transport settings, read by every request when it is sent.
// Peer and host-name verification are always on; only the trusted roots can be changed.
class VORN_ENGINE_API Settings {
public:
    // A PEM file of trusted roots used instead of the system store; empty restores the system store.
    static void SetCaFile(std::string path);
    static std::string CaFile();
};

}  // namespace Engine::Net
