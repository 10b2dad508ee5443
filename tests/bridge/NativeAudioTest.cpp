#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bridge/NativeBridge.h"

namespace {

using Corvalo::NativeBridge;

// Binding is process-wide and happens once, so the whole story is one test, in order.
TEST(NativeAudio, BindsOnceRetriesAfterFailureAndPassesArgumentsThrough) {
    EXPECT_EQ(NativeBridge::AudioLibraryPath(), "libjuvo-oboe.so");
    EXPECT_THROW(NativeBridge::SetAudioLibraryPath(std::string("lib\0evil.so", 11)), std::invalid_argument);
    EXPECT_EQ(NativeBridge::AudioLibraryPath(), "libjuvo-oboe.so");

    std::int64_t len = 0;
    std::int32_t rate = 0, channels = 0;
    NativeBridge::SetAudioLibraryPath("/nonexistent/libjuvo-oboe.so");
    EXPECT_THROW(NativeBridge::jni_decode_audio("a.wav", len, rate, channels), std::runtime_error);
    EXPECT_THROW(NativeBridge::jni_decode_audio("a.wav", len, rate, channels), std::runtime_error);

    NativeBridge::SetAudioLibraryPath(VORN_AUDIO_STUB);
    // Several first callers at once bind it once between them.
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            std::int64_t n = 0;
            std::int32_t r = 0, c = 0;
            if (NativeBridge::jni_decode_audio("x", n, r, c) && n == 1 && r == 48000 && c == 1) ++ok;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok.load(), 4);

    len = 10;
    channels = 1;
    void* result = NativeBridge::jni_decode_audio("歌/song.wav", len, rate, channels);
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(static_cast<const char*>(result), "歌/song.wav");
    EXPECT_EQ(len, 10 + static_cast<std::int64_t>(std::strlen("歌/song.wav")));
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(channels, 2);

    // The bound entry is kept: a later path setting does not unbind it.
    NativeBridge::SetAudioLibraryPath("/nonexistent/other.so");
    EXPECT_NO_THROW(NativeBridge::jni_decode_audio("b.wav", len, rate, channels));
}

}  // namespace
