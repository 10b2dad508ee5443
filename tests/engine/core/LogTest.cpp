/*
 * Checks the log through LogCapture, which collects entries for as long as it lives. Captures can
 * be nested, and the entry bound is a global setting, so a test that changes it has to put it
 * back.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "support/LogCapture.h"

TEST(Log, CapturesEveryLevelAndRestores) {
    {
        VornTest::LogCapture capture;
        Engine::Log::Error("e1");
        Engine::Log::Warning("w1");
        Engine::Log::Info("i1");
        auto entries = capture.Entries();
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries[0].text, "e1");
        EXPECT_EQ(capture.Errors(), std::vector<std::string>{"e1"});
        EXPECT_EQ(capture.Warnings(), std::vector<std::string>{"w1"});
    }
    // While inner lives it takes the entries alone; once it is gone they reach outer again. So
    // outer ends up with "outer" only.
    VornTest::LogCapture outer;
    {
        VornTest::LogCapture inner;
        Engine::Log::Error("inner");
    }
    Engine::Log::Error("outer");
    EXPECT_EQ(outer.Errors(), std::vector<std::string>{"outer"});
}

TEST(Log, OneEntryPerCallFromManyThreads) {
    VornTest::LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) Engine::Log::Error("thread " + std::to_string(t));
        });
    for (auto& th : threads) th.join();
    // 8 threads times 200 calls, with none lost or merged.
    EXPECT_EQ(capture.Count(), 1600u);
}

TEST(Log, EntriesAreCutToTheSetBoundAtACharacterBoundary) {
    VornTest::LogCapture capture;
    Engine::Log::Error(std::string(5000, 'x'));
    Engine::Log::SetMaxEntryBytes(100);
    // "é" is two bytes: the cut never splits one.
    const std::string long1 = std::string(99, 'a') + "\xc3\xa9" + std::string(50, 'b');
    // 99 + 2 + 50 = 151 bytes. Byte 100 falls inside the two-byte character, so the cut moves back
    // to 99.
    Engine::Log::Error(long1);
    // Exactly as long as the bound, so it stays whole and gets no note.
    Engine::Log::Warning(std::string(100, 'c'));
    // 0 lifts the bound, which also keeps it from reaching later tests.
    Engine::Log::SetMaxEntryBytes(0);
    Engine::Log::Error(std::string(5000, 'y'));
    auto entries = capture.Entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].text.size(), 5000u);
    EXPECT_EQ(entries[1].text, std::string(99, 'a') + "... (" + std::to_string(long1.size()) + " bytes)");
    EXPECT_EQ(entries[2].text, std::string(100, 'c'));
    EXPECT_EQ(entries[3].text.size(), 5000u);
    // The note comes on top of the bound and tells the full length, not the length kept.
    EXPECT_EQ(Engine::Log::Cut("\xc3\xa9\xc3\xa9", 3), "\xc3\xa9... (4 bytes)");
}
