// The native audio decoder's entry, bound on first use.
#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <stdexcept>

#include "bridge/NativeBridge.h"

namespace Corvalo {
namespace {

using DecodeAudio = void* (*)(const char* filePath, std::int64_t* arrayLen, std::int32_t* sampleRate,
                              std::int32_t* channelCount);

struct AudioBinding {
    std::mutex mutex;  // guards path and the bind
    std::string path = "libjuvo-oboe.so";
    std::atomic<DecodeAudio> entry{nullptr};
};

AudioBinding& Binding() {
    static AudioBinding* b = new AudioBinding;  // callers may run during exit
    return *b;
}

DecodeAudio Bind() {
    AudioBinding& b = Binding();
    if (DecodeAudio e = b.entry.load(std::memory_order_acquire)) return e;
    std::lock_guard<std::mutex> lock(b.mutex);
    if (DecodeAudio e = b.entry.load(std::memory_order_relaxed)) return e;
    dlerror();
    // Kept loaded for the rest of the process, like the entry.
    void* library = dlopen(b.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        throw std::runtime_error("cannot load the audio decoder library " + b.path + ": " + (why ? why : "unknown error"));
    }
    void* symbol = dlsym(library, "jni_decode_audio");
    if (!symbol) {
        const char* why = dlerror();
        dlclose(library);
        throw std::runtime_error("no entry jni_decode_audio in " + b.path + ": " + (why ? why : "unknown error"));
    }
    auto e = reinterpret_cast<DecodeAudio>(symbol);
    b.entry.store(e, std::memory_order_release);
    return e;
}

}  // namespace

std::string NativeBridge::AudioLibraryPath() {
    AudioBinding& b = Binding();
    std::lock_guard<std::mutex> lock(b.mutex);
    return b.path;
}

void NativeBridge::SetAudioLibraryPath(std::string path) {
    if (path.find('\0') != std::string::npos)
        throw std::invalid_argument("audio decoder library path holds a NUL character");
    AudioBinding& b = Binding();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.path = std::move(path);
}

void* NativeBridge::jni_decode_audio(const std::string& filePath, std::int64_t& arrayLen, std::int32_t& sampleRate,
                                     std::int32_t& channelCount) {
    DecodeAudio decode = Bind();
    // A zero-terminated copy for this call; text after an embedded NUL does not reach the library.
    const std::string path(filePath.c_str());
    return decode(path.c_str(), &arrayLen, &sampleRate, &channelCount);
}

}  // namespace Corvalo
