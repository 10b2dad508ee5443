#pragma once
#include <string>
#include <vector>

#include "engine/core/Export.h"

struct JavaVM_;

namespace Engine::Java {

struct VORN_ENGINE_API JvmSettings {
    // libjvm to load; empty means the JDK 17 server VM this build was configured with.
    std::string libjvmPath;
    // VM options as given to the java launcher, e.g. "-Djava.class.path=...", "-Xcheck:jni".
    std::vector<std::string> options;
};

// Starts a JVM inside this process by loading libjvm at run time, so nothing links against it.
// JNI allows one VM per process and none after it is destroyed: the VM lives until the process ends.
class VORN_ENGINE_API EmbeddedJvm {
public:
    // Creates the VM (the calling thread becomes attached); throws std::runtime_error on failure,
    // including when this process already has a VM.
    static JavaVM_* Start(const JvmSettings& settings);
    static std::string DefaultLibjvmPath();
};

}  // namespace Engine::Java
