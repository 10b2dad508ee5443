#include "engine/java/EmbeddedJvm.h"

#include <dlfcn.h>
#include <jni.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace Engine::Java {

namespace {

// Everything the VM prints (warnings, -Xcheck:jni reports) goes to stderr: a host program's stdout
// may carry its own line protocol, and the VM writes to stdout by default.
jint JNICALL VmPrint(FILE*, const char* format, va_list args) { return std::vfprintf(stderr, format, args); }

}  // namespace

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

    // The print hook comes first, so that it covers what the VM prints about the options themselves.
    std::vector<JavaVMOption> options(settings.options.size() + 1);
    options[0].optionString = const_cast<char*>("vfprintf");
    options[0].extraInfo = reinterpret_cast<void*>(&VmPrint);
    for (std::size_t i = 0; i < settings.options.size(); ++i) {
        options[i + 1].optionString = const_cast<char*>(settings.options[i].c_str());
        options[i + 1].extraInfo = nullptr;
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
