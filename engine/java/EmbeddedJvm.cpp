#include "engine/java/EmbeddedJvm.h"

#include <dlfcn.h>
#include <jni.h>

#include <mutex>
#include <stdexcept>

namespace Engine::Java {

std::string EmbeddedJvm::DefaultLibjvmPath() { return VORN_DEFAULT_LIBJVM; }

JavaVM_* EmbeddedJvm::Start(const JvmSettings& settings) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const std::string path = settings.libjvmPath.empty() ? DefaultLibjvmPath() : settings.libjvmPath;
    // Never closed: the VM cannot be unloaded.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!lib) {
        const char* err = dlerror();
        throw std::runtime_error("cannot load " + path + ": " + (err ? err : "unknown error"));
    }
    using CreateFn = jint (*)(JavaVM**, void**, void*);
    using CreatedFn = jint (*)(JavaVM**, jsize, jsize*);
    auto create = reinterpret_cast<CreateFn>(dlsym(lib, "JNI_CreateJavaVM"));
    auto created = reinterpret_cast<CreatedFn>(dlsym(lib, "JNI_GetCreatedJavaVMs"));
    if (!create || !created) throw std::runtime_error(path + " has no JNI_CreateJavaVM");

    JavaVM* existing = nullptr;
    jsize count = 0;
    if (created(&existing, 1, &count) == JNI_OK && count > 0)
        throw std::runtime_error("this process already has a Java VM");

    std::vector<JavaVMOption> options(settings.options.size());
    for (std::size_t i = 0; i < options.size(); ++i) {
        options[i].optionString = const_cast<char*>(settings.options[i].c_str());
        options[i].extraInfo = nullptr;
    }
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    args.ignoreUnrecognized = JNI_FALSE;

    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    const jint rc = create(&vm, reinterpret_cast<void**>(&env), &args);
    if (rc != JNI_OK) throw std::runtime_error("JNI_CreateJavaVM failed with " + std::to_string(rc));
    return vm;
}

}  // namespace Engine::Java
