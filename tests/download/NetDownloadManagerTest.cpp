/*
 * Drives the whole download manager against a local HTTP server, with files made slow or held back
 * so that the tests can catch them in transit. Requests enter through DownloadAsync, frames run by
 * the test move jobs through preparation and processing, and part threads fetch the bytes in real
 * time between frames. Jobs are cached by url until cleared, and the manager, its settings and its
 * counters are static, so the base fixture resets them around each test. Most tests end by waiting
 * for the jobs to end and the manager to go idle, then compare the saved file with what the server
 * sent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

#include "DownloadTestFixture.h"
#include "download/TestAccess.h"
#include "download/VornDownloaders.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"

using namespace VornSys::Download;
using VornTest::HttpRule;
using VornTest::PatternBytes;
using VornTest::ReadFileText;

namespace {
// Name(3) is m3.bin and Path(3) is /m3.bin. The manager saves under the last piece of the url, so
// Target(Name(i)) finds what was served at Path(i).
std::string Name(int i) {
    std::string s = "m";
    s += std::to_string(i);
    s += ".bin";
    return s;
}
std::string Path(int i) {
    std::string s = "/";
    s += Name(i);
    return s;
}
}  // namespace

// Adds a server to the base fixture. TearDown runs before members are destroyed, so the server is
// still there while the last preparations report back.
class NetDownloadManager : public VornTest::DownloadTest {
protected:
    VornTest::HttpTestServer server;

    // Files served slowly enough that frames see them transfer.
    std::vector<std::string> AddSlowFiles(int count, std::int64_t size, int pauseMs) {
        // Returned in file order, so that contents[i] belongs to Path(i).
        std::vector<std::string> contents;
        for (int i = 0; i < count; ++i) {
            const std::string path = Path(i);
            // The seed differs per file, so bytes saved under the wrong name would be noticed.
            contents.push_back(PatternBytes(static_cast<size_t>(size), static_cast<uint32_t>(100 + i)));
            server.AddFile(path, contents.back());
            HttpRule r;
            // A full part of 16384 bytes goes out in four pieces with a pause between them.
            r.trickleBytes = 4096;
            r.tricklePauseMs = pauseMs;
            server.SetRule(path, r);
        }
        return contents;
    }
};

TEST_F(NetDownloadManager, DeduplicatesAndRunsFiveFilesAtOnce) {
    auto contents = AddSlowFiles(8, 3 * kPart, 5);
    // Every answer is held after its first block until five jobs transfer at once, so that the peak
    // does not depend on how fast the machine runs the first ones.
    for (int i = 0; i < 8; ++i) {
        // This rule starts out fresh, so the trickle values are given again next to the stall.
        HttpRule r;
        r.trickleBytes = 4096;
        r.tricklePauseMs = 5;
        r.stallAfterBytes = 4096;
        r.stallMs = 60000;
        server.SetRule(Path(i), r);
    }
    std::vector<std::shared_ptr<DownloadInfo>> infos;
    for (int i = 0; i < 8; ++i) {
        auto info = std::make_shared<DownloadInfo>();
        info->url = server.Url(Path(i));
        info->savePath = save;
        info->crc = VornTest::Crc8(contents[static_cast<size_t>(i)]);
        infos.push_back(info);
    }
    infos.push_back(infos[2]);  // the same url twice: the same job twice
    auto batch = VornDownloadManager::DownloadAsync(infos);
    // Nine entries but eight different jobs: the batch keeps the repeated entry, while the cache
    // below holds one job per url.
    ASSERT_EQ(batch->Jobs().size(), 9u);
    EXPECT_EQ(batch->Jobs()[2], batch->Jobs()[8]);
    EXPECT_EQ(VornDownloadManager::CacheCount(), 8u);
    size_t peak = 0;
    int peakPreparing = 0;
    // Samples both queues between frames; the highest values seen are checked against the limits
    // later on.
    auto watch = [&] {
        peak = std::max(peak, VornDownloadManager::Processing().size());
        peakPreparing = std::max(peakPreparing, VornDownloadManager::PrepareingCount());
    };
    // Waits for the five slots to fill, because the peak proves nothing until the limit has been
    // reached.
    ASSERT_TRUE(RunUntil([&] {
        watch();
        return VornDownloadManager::Processing().size() >= 5;
    }));
    // While the five are held, frames let none of the other three in.
    for (int f = 0; f < 50; ++f) {
        Frame();
        watch();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(peak, 5u);
    // Lets the held answers go on, so the five can finish and make room for the other three.
    server.EndStalls();
    ASSERT_TRUE(RunUntil([&] {
        watch();
        return !batch->KeepWaiting() && !VornDownloadManager::Working();
    }));
    EXPECT_EQ(peak, 5u);
    EXPECT_LE(peakPreparing, 5);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(batch->Jobs()[static_cast<size_t>(i)]->State.load(), DownloadState::Success);
        EXPECT_EQ(ReadFileText(Target(Name(i))), contents[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(VornDownloadManager::PrepareingCount(), 0);
    // Ended jobs stay cached until cleared.
    EXPECT_EQ(VornDownloadManager::DownloadAsync(infos[0]), batch->Jobs()[0]);
    VornDownloadManager::ClearAllDownloads();
    EXPECT_EQ(VornDownloadManager::CacheCount(), 0u);
    // Eight files of 49152 bytes make 393216. The repeated url is not counted twice, and clearing
    // the downloads leaves the total as it was.
    EXPECT_EQ(VornDownloadManager::TotalSize(), 8 * 3 * kPart);
}

// A batch without jobs reports that it is still waiting, so a caller must not loop on KeepWaiting
// for a list that may be empty.
TEST_F(NetDownloadManager, EmptyBatchKeepsWaiting) {
    VornDownloaders batch;
    EXPECT_TRUE(batch.KeepWaiting());
    auto empty = VornDownloadManager::DownloadAsync(std::vector<std::shared_ptr<DownloadInfo>>{});
    EXPECT_TRUE(empty->KeepWaiting());
}

TEST_F(NetDownloadManager, PauseCyclesLeakNoSlotAndResume) {
    // Six files are one more than may run at once, so each pause finds a job that is waiting as
    // well as jobs in transfer.
    auto contents = AddSlowFiles(6, 4 * kPart, 3);
    std::vector<VornDownloadManager::Job> jobs;
    for (int i = 0; i < 6; ++i)
        jobs.push_back(VornDownloadManager::DownloadAsync(server.Url(Path(i)), save, nullptr, 0,
                                                          VornTest::Crc8(contents[static_cast<size_t>(i)])));
    std::atomic<int> updatedCalls{0};
    VornSysUpdater::updated = [&] { ++updatedCalls; };
    for (int cycle = 0; cycle < 6; ++cycle) {
        // The threshold grows by 20000 per cycle, up to 120000 of 393216 bytes in all. Each pause
        // therefore comes after new progress and well before the end.
        ASSERT_TRUE(RunUntil([&] { return VornDownloadManager::TotalDownloadedBytes() > (cycle + 1) * 20000; }));
        VornDownloadManager::Pause();
        VornDownloadManager::Pause();  // a second pause changes nothing
        EXPECT_TRUE(VornDownloadManager::IsPause());
        for (auto& job : VornDownloadManager::Processing())
            EXPECT_NE(job->State.load(), DownloadState::Progressing);
        const auto bytes = VornDownloadManager::TotalDownloadedBytes();
        const int before = updatedCalls.load();
        // Frames go on during the pause, and the updater still raises its event once in each; just
        // the downloads stand still.
        for (int i = 0; i < 10; ++i) Frame();
        EXPECT_EQ(VornDownloadManager::TotalDownloadedBytes(), bytes);  // nothing advances while paused
        EXPECT_EQ(updatedCalls.load(), before + 10);
        VornDownloadManager::UnPause();
    }
    ASSERT_TRUE(RunUntil([&] {
        return std::all_of(jobs.begin(), jobs.end(), [](auto& j) { return Ended(j); }) && !VornDownloadManager::Working();
    }));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(jobs[static_cast<size_t>(i)]->State.load(), DownloadState::Success) << jobs[static_cast<size_t>(i)]->Error();
        EXPECT_EQ(ReadFileText(Target(Name(i))), contents[static_cast<size_t>(i)]);
        // Success must also remove the temporary file and the record that the pauses relied on.
        EXPECT_TRUE(NoLeftovers(Name(i)));
    }
    EXPECT_EQ(VornDownloadManager::PrepareingCount(), 0);
    // 6 * 65536 = 393216. A resume that added its file's size again would push the total above
    // this.
    EXPECT_EQ(VornDownloadManager::TotalSize(), 6 * 4 * kPart);  // each job counted once
}

TEST_F(NetDownloadManager, APauseRightAfterPartsFinishKeepsThemOnRecord) {
    const std::string bytes = PatternBytes(3 * kPart, 61);
    server.AddFile("/pz.bin", bytes);
    // The size is given up front and is three parts long, few enough to run side by side. They
    // must all have been started when the wait below ends, since no later frame starts another.
    auto job = VornDownloadManager::DownloadAsync(server.Url("/pz.bin"), save, nullptr, static_cast<std::int64_t>(bytes.size()),
                                                  VornTest::Crc8(bytes));
    ASSERT_TRUE(RunUntil([&] { return job->State.load() == DownloadState::Progressing; }));
    // No frame from here on: the parts end on their threads and are never reaped before the pause.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The byte counter is used because it moves on the part threads, without any frame.
    while (VornDownloadManager::TotalDownloadedBytes() < static_cast<std::int64_t>(bytes.size())) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    VornDownloadManager::Pause();
    // Pause itself has to take in the finished parts and write them down, as no frame did so. The
    // search below relies on the exact key order of the record's text.
    const std::string record = ReadFileText(Target("pz.bin.cache"));
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(record.find("{\"PartNo\":" + std::to_string(i) + ",\"Finished\":true"), std::string::npos) << record;
    // The resume finds every part on record and fetches nothing again.
    server.ClearLog();
    VornDownloadManager::UnPause();
    ASSERT_TRUE(Finish(job));
    EXPECT_EQ(job->State.load(), DownloadState::Success) << job->Error();
    EXPECT_EQ(ReadFileText(Target("pz.bin")), bytes);
    // The log was cleared before the resume, so an empty list means that nothing was requested
    // since.
    EXPECT_TRUE(server.RequestsFor("/pz.bin").empty());
}

TEST_F(NetDownloadManager, CallbacksReenterTheManagerFromAnyThread) {
    auto contents = AddSlowFiles(4, 2 * kPart, 1);
    std::mutex m;
    std::vector<VornDownloadManager::Job> followUps;
    std::atomic<int> done{0};
    // Builds a callback that starts the next file. The index is captured by value because the
    // parameter is gone once chain returns; the rest refers to locals of the test.
    auto chain = [&](int next) {
        return [&, next](VornDownloader&) {
            ++done;
            // The manager must not hold a plain lock while it calls back, or these calls would
            // block for good.
            VornDownloadManager::Pause();
            VornDownloadManager::UnPause();
            auto job = VornDownloadManager::DownloadAsync(server.Url(Path(next)), save, nullptr, 0,
                                                          VornTest::Crc8(contents[static_cast<size_t>(next)]));
            // Locked after DownloadAsync returns, so the test's mutex is not held during a call
            // into the manager.
            std::lock_guard lock(m);
            followUps.push_back(job);
        };
    };
    // File 0 leads to file 2 and file 1 to file 3, so all four arrive although two are requested
    // here.
    auto a = VornDownloadManager::DownloadAsync(server.Url("/m0.bin"), save, chain(2), 0, VornTest::Crc8(contents[0]));
    auto b = VornDownloadManager::DownloadAsync(server.Url("/m1.bin"), save, chain(3), 0, VornTest::Crc8(contents[1]));
    ASSERT_TRUE(RunUntil([&] {
        std::lock_guard lock(m);
        // The size is checked first; until both callbacks have run, the two elements may not
        // exist.
        return followUps.size() == 2 && Ended(followUps[0]) && Ended(followUps[1]) && !VornDownloadManager::Working();
    }));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadFileText(Target(Name(i))), contents[static_cast<size_t>(i)]);

    // A callback that clears everything, and one that asks for an ended url again.
    VornDownloadManager::ClearAllDownloads();
    // With the cache cleared and the file gone, the same url has to be downloaded anew.
    std::filesystem::remove(Target("m0.bin"));
    std::atomic<bool> cleared{false};
    auto c = VornDownloadManager::DownloadAsync(server.Url("/m0.bin"), save, [&](VornDownloader& self) {
        // The job is still cached while its own callback runs, so asking for its url returns that
        // very job.
        EXPECT_EQ(VornDownloadManager::DownloadAsync(self.infoPtr()).get(), &self);
        VornDownloadManager::ClearAllDownloads();
        cleared = true;
    }, 0, VornTest::Crc8(contents[0]));
    ASSERT_TRUE(RunUntil([&] { return cleared.load() && !VornDownloadManager::Working(); }));
    EXPECT_EQ(c->State.load(), DownloadState::Success);
    EXPECT_EQ(VornDownloadManager::CacheCount(), 0u);
    // Follow-up jobs were given no callback, and the last one does not count, so two is the full
    // number.
    EXPECT_EQ(done.load(), 2);
}

TEST_F(NetDownloadManager, ClearAllDownloadsEmptiesEveryQueue) {
    // Seven files exceed the five that may run, so there is work in more than one queue when the
    // clear comes.
    auto contents = AddSlowFiles(7, 2 * kPart, 10);
    for (int i = 0; i < 7; ++i) VornDownloadManager::DownloadAsync(server.Url(Path(i)), save);
    ASSERT_TRUE(RunUntil([&] { return !VornDownloadManager::Processing().empty(); }));
    VornDownloadManager::ClearAllDownloads();
    // The queues are empty as soon as the call returns, without a frame in between.
    EXPECT_FALSE(VornDownloadManager::Working());
    EXPECT_TRUE(VornDownloadManager::Prepareing().empty());
    // Preparations that were running report back and hand their slots back.
    ASSERT_TRUE(RunUntil([&] { return VornDownloadManager::PrepareingCount() == 0; }));
    EXPECT_FALSE(VornDownloadManager::Working());
    // The records written on cancel let a new request resume.
    server.ClearRules();
    // The checksum is passed this time, so the resumed file is verified as a whole, including
    // bytes kept from the cancelled run.
    auto job = VornDownloadManager::DownloadAsync(server.Url("/m0.bin"), save, nullptr, 0, VornTest::Crc8(contents[0]));
    ASSERT_TRUE(Finish(job));
    EXPECT_EQ(job->State.load(), DownloadState::Success);
    EXPECT_EQ(ReadFileText(Target("m0.bin")), contents[0]);
}

TEST_F(NetDownloadManager, UpdaterIsCreatedOnceAndClearsOnDestroy) {
    auto* first = VornSysUpdater::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject()->name(), "VornSysUpdater");
    // SetUp has already made this call once; the second must find the existing updater and leave
    // it in place.
    VornSysUpdater::InitializeOnLoad();  // an updater exists: nothing new
    EXPECT_EQ(VornSysUpdater::Instance(), first);
    Engine::SceneManager::RegisterScene("Other", [](Engine::Scene&) {});
    Engine::SceneManager::LoadScene("Other");
    // The frame lets the scene change take effect before the updater is looked up again.
    Frame();
    EXPECT_EQ(VornSysUpdater::Instance(), first);  // survives scene loads

    auto contents = AddSlowFiles(1, 2 * kPart, 20);
    // A job has to be in progress here, or the empty queues after the destroy would prove nothing.
    VornDownloadManager::DownloadAsync(server.Url("/m0.bin"), save);
    ASSERT_TRUE(RunUntil([&] { return !VornDownloadManager::Processing().empty(); }));
    Engine::Destroy(first->gameObject());
    // Destroying an object takes effect with the frame, so the checks wait for it.
    Frame();
    EXPECT_EQ(VornSysUpdater::Instance(), nullptr);
    EXPECT_EQ(VornDownloadManager::CacheCount(), 0u);
    EXPECT_TRUE(VornDownloadManager::Processing().empty());
}

TEST_F(NetDownloadManager, SpeedLimitHoldsPartsBack) {
    const std::string bytes = PatternBytes(3 * kPart, 77);
    server.AddFile("/lim.bin", bytes);
    VornDownloadConfig::LimitSpeed = true;
    VornDownloadConfig::LimitedSpeed = 8192;
    std::int64_t clock = 1000;
    // With time standing still the window keeps all it has counted, so going over the limit once
    // holds the parts until the setting changes.
    TestAccess::SetLimiterClock([&] { return clock; });  // frozen: the window never drains by itself
    auto job = VornDownloadManager::DownloadAsync(server.Url("/lim.bin"), save, nullptr, 0, VornTest::Crc8(bytes));
    ASSERT_TRUE(RunUntil([&] { return VornDownloadManager::TotalDownloadedBytes() > 8192; }));
    for (int i = 0; i < 50; ++i) Frame();
    // Every part sleeps once the window holds more than the limit.
    EXPECT_LE(VornDownloadManager::TotalDownloadedBytes(), 8192 + 5 * 4096);
    // Turning the limit off must be enough to wake the sleeping parts; the clock is not moved.
    VornDownloadConfig::LimitSpeed = false;
    ASSERT_TRUE(Finish(job));
    EXPECT_EQ(job->State.load(), DownloadState::Success);
    EXPECT_EQ(ReadFileText(Target("lim.bin")), bytes);
}

TEST_F(NetDownloadManager, FiveFilesOfManyTinyPartsAreByteExact) {
    // Over a thousand 1 KiB parts per file, five files at once: streams change hands thousands of
    // times, and every part's bytes must land at its own offset.
    TestAccess::SetPartSize(1024);
    constexpr int kFiles = 5;
#if defined(__SANITIZE_THREAD__)
    // The race detector sees a shared stream at once; fewer parts keep the run short.
    constexpr std::int64_t kSize = 100 * 1024 + 333;
    constexpr int kRounds = 1;
#else
    // 1048576 + 333 bytes make 1024 full parts and a last one of 333, so the short final part is
    // covered too.
    constexpr std::int64_t kSize = 1024 * 1024 + 333;
    constexpr int kRounds = 2;
#endif
    // A size check alone would accept bytes written at the wrong offset, so in that mode the
    // content comparison below is what finds them.
    for (const CheckType mode : {CheckType::FileSize, CheckType::CRC32}) {
        for (int round = 0; round < kRounds; ++round) {
            VornDownloadConfig::CheckType = mode;
            std::vector<std::string> contents;
            std::vector<VornDownloadManager::Job> jobs;
            for (int i = 0; i < kFiles; ++i) {
                // Gives each round its own names: round 1 with i = 3 uses file 8.
                const int n = round * kFiles + i;
                contents.push_back(PatternBytes(static_cast<size_t>(kSize), static_cast<uint32_t>(500 + n)));
                server.AddFile(Path(n), contents.back());
                // Each part arrives in a few writes, so that a part still writes when others end.
                HttpRule trickle;
                trickle.trickleBytes = 256;
                trickle.tricklePauseMs = 1;
                server.SetRule(Path(n), trickle);
                // Passing the size spares a size query, so jobs reach the transfer sooner.
                jobs.push_back(VornDownloadManager::DownloadAsync(server.Url(Path(n)), save, nullptr, kSize,
                                                                  VornTest::Crc8(contents.back())));
            }
            // Frames back to back, so that parts end while the scheduler runs.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            // Frames run here without the pause that RunUntil makes, to put more pressure on the
            // moment when parts end.
            while (!std::all_of(jobs.begin(), jobs.end(), [](const auto& j) { return Ended(j); }) ||
                   VornDownloadManager::Working()) {
                ASSERT_LT(std::chrono::steady_clock::now(), deadline);
                Frame();
            }
            for (int i = 0; i < kFiles; ++i) {
                const std::string name = Name(round * kFiles + i);
                EXPECT_EQ(jobs[static_cast<size_t>(i)]->State.load(), DownloadState::Success)
                    << name << ": " << jobs[static_cast<size_t>(i)]->Error();
                // Compared inside EXPECT_TRUE so that a mismatch does not print a megabyte of
                // binary data.
                EXPECT_TRUE(ReadFileText(Target(name)) == contents[static_cast<size_t>(i)]) << name << " differs";
                std::filesystem::remove(Target(name));
            }
            // The second mode starts again at file 0 with the same urls. Without this clear it
            // would be handed the ended jobs from the cache and download nothing.
            VornDownloadManager::ClearAllDownloads();
        }
    }
}

TEST_F(NetDownloadManager, SettingsChangeSafelyWhileJobsRun) {
    // A file without a length keeps the prepare thread asking for it, reading the retry count.
    HttpRule r;
    // The answer carries no length and ends when the connection closes, so the size remains
    // unknown and preparation cannot succeed.
    r.length = HttpRule::Length::CloseDelimited;
    r.delayMs = 5;
    server.AddFile("/nolen.bin", "abc");
    server.SetRule("/nolen.bin", r);
    server.AddFile("/ok.bin", PatternBytes(3 * kPart, 9));
    auto failing = VornDownloadManager::DownloadAsync(server.Url("/nolen.bin"), save);
    auto ok = VornDownloadManager::DownloadAsync(server.Url("/ok.bin"), save);
    std::atomic<bool> stop{false};
    // Writes the same values over and over. The outcome stays predictable, while the job threads
    // read the settings during the writes.
    std::thread writer([&] {
        while (!stop.load()) {
            VornDownloadConfig::RetryCount = 3;
            VornDownloadConfig::MaxMemorySize = 204800;
            VornDownloadConfig::CalcProgressTime = 1.0f;
            VornDownloadConfig::ProgressType = ProgressType::FullProgress;
            VornDownloadConfig::MaxDownCount = 5;
            VornDownloadConfig::MaxDownThreadCount = 5;
            std::this_thread::yield();
        }
    });
    // Kept in a variable and asserted after the join. An ASSERT here would return with the thread
    // still joinable, and destroying such a thread ends the program.
    const bool finished = RunUntil([&] { return Ended(failing) && Ended(ok) && !VornDownloadManager::Working(); });
    stop = true;
    writer.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(failing->State.load(), DownloadState::Failed);
    // A retry count of 3 means three requests in all, not three after the first.
    EXPECT_EQ(server.RequestCount("/nolen.bin"), 3u);
    EXPECT_EQ(ok->State.load(), DownloadState::Success) << ok->Error();
}
