/* Decodes nothing: reports the path's length added to the given length as the sample count,
   a fixed rate, the given channel count plus one, and returns a buffer (one per thread) holding
   the path it was given, so a test can see what arrived. */
#include <stdint.h>
#include <string.h>

static _Thread_local char last_path[4096];

void* jni_decode_audio(const char* filePath, int64_t* arrayLen, int32_t* sampleRate, int32_t* channelCount) {
    size_t n = strlen(filePath);
    if (n >= sizeof last_path) n = sizeof last_path - 1;
    memcpy(last_path, filePath, n);
    last_path[n] = '\0';
    *arrayLen = (int64_t)n + *arrayLen;
    *sampleRate = 48000;
    *channelCount = *channelCount + 1;
    return last_path;
}
