/*
 * Tests the building blocks of the downloader without a server: the record that splits a file into
 * parts and tracks them, the pool of memory blocks, the display texts, the part scheduler, the
 * speed limiter and a single job with a fake host. Records go from Split through UpdateProgress to
 * text and back, and IsConsistent decides whether a record still fits a file. Pool counters,
 * limiter and settings are static and shared by the whole process, so tests measure against a
 * baseline or reset what they changed. The limiter runs on an injected clock and therefore needs
 * no real waiting.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <future>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "download/TestAccess.h"
#include "download/DownloadTypes.h"
#include "download/FileCachedInfo.h"
#include "download/VornDownloadManager.h"
#include "download/VornDownloader.h"
#include "download/VornMemBlock.h"
#include "engine/core/Time.h"
#include "engine/net/BlockingRequest.h"
#include "framework/StreamTools.h"
#include "support/TempDir.h"

using namespace VornSys::Download;

namespace {
// The parts are given in the record's field order: PartNo, Finished, Start, Length, Downloaded.
struct SplitCase {
    std::int64_t size;
    std::vector<PartCachedInfo> parts;
};
}  // namespace

TEST(DownloadRecord, SplitTable) {
    const std::int64_t P = 1000;
    std::vector<PartCachedInfo> big;
    // 21005 bytes at 1000 per part make parts 0 to 20 in full and part 21 with the last 5 bytes.
    for (int i = 0; i < 21; ++i) big.push_back({i, false, i * P, P, 0});
    big.push_back({21, false, 21 * P, 5, 0});
    // A file shorter than one part gets a single part numbered -1. From exactly one part size on,
    // numbering starts at 0, and an even multiple such as 2 * P must not add an empty part at the
    // end.
    const std::vector<SplitCase> cases = {
        {1, {{-1, false, 0, 1, 0}}},
        {P - 1, {{-1, false, 0, P - 1, 0}}},
        {P, {{0, false, 0, P, 0}}},
        {P + 1, {{0, false, 0, P, 0}, {1, false, P, 1, 0}}},
        {2 * P, {{0, false, 0, P, 0}, {1, false, P, P, 0}}},
        {21 * P + 5, big},
    };
    for (const auto& c : cases) {
        auto parts = FileCachedInfo::Split(c.size, P);
        ASSERT_EQ(parts.size(), c.parts.size()) << c.size;
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].PartNo, c.parts[i].PartNo) << c.size << " part " << i;
            EXPECT_EQ(parts[i].Start, c.parts[i].Start) << c.size << " part " << i;
            EXPECT_EQ(parts[i].Length, c.parts[i].Length) << c.size << " part " << i;
            EXPECT_FALSE(parts[i].Finished);
            EXPECT_EQ(parts[i].Downloaded, 0);
        }
    }
    // The default part size.
    auto real = FileCachedInfo::Split(52428801, VornDownloadConfig::PartSize);
    // 52428801 is one byte over the part size of 52428800, so the second part holds a single byte.
    ASSERT_EQ(real.size(), 2u);
    EXPECT_EQ(real[1].Start, 52428800);
    EXPECT_EQ(real[1].Length, 1);
    // One byte under the part size brings back the single part numbered -1.
    EXPECT_EQ(FileCachedInfo::Split(52428799, VornDownloadConfig::PartSize).at(0).PartNo, -1);
    // More parts than a record can hold: refused before anything is allocated.
    const std::pair<std::int64_t, std::int64_t> refused[] = {
        {1000000000000000LL, 1}, {1000000000000LL, 16384}, {(FileCachedInfo::MaxParts + 1) * P, P},
        {INT64_MAX, 1}, {INT64_MAX, 3},
    };
    // Both calls must agree: where CanSplit says no, Split returns an empty list. With INT64_MAX
    // and 3, rounding up by adding part - 1 to the size would overflow.
    for (auto [size, part] : refused) {
        EXPECT_FALSE(FileCachedInfo::CanSplit(size, part)) << size << "/" << part;
        EXPECT_TRUE(FileCachedInfo::Split(size, part).empty()) << size << "/" << part;
    }
    // The limit itself is still allowed; the refused row above has just one part more.
    EXPECT_TRUE(FileCachedInfo::CanSplit(FileCachedInfo::MaxParts * P, P));
    EXPECT_EQ(FileCachedInfo::Split(FileCachedInfo::MaxParts * P, P).size(), static_cast<size_t>(FileCachedInfo::MaxParts));
}

TEST(DownloadRecord, ExactTextAndRoundTrip) {
    // 1500 bytes at 1000 per part give lengths 1000 and 500, and the empty hash is written as
    // null. The key order is fixed too, since another test searches a record file for this very
    // text.
    auto record = FileCachedInfo::Create("http://h/a.bin", "", 1500, 1000);
    EXPECT_EQ(record.ToText(),
              R"({"Hash":null,"Url":"http://h/a.bin","Downloaded":0,"Finished":false,"CachedPartInfo":[)"
              R"({"PartNo":0,"Finished":false,"Start":0,"Length":1000,"Downloaded":0},)"
              R"({"PartNo":1,"Finished":false,"Start":1000,"Length":500,"Downloaded":0}]})");
    // The second argument is the part's total so far, not an increment: 499 followed by 500 leaves
    // Downloaded at 500, not 999. The result turns true when the whole file is complete, not when
    // one part is.
    EXPECT_FALSE(record.UpdateProgress(1, 499));
    EXPECT_EQ(record.Downloaded, 499);
    EXPECT_FALSE(record.CachedPartInfo[1].Finished);
    EXPECT_FALSE(record.UpdateProgress(1, 500));
    EXPECT_TRUE(record.CachedPartInfo[1].Finished);
    EXPECT_FALSE(record.UpdateProgress(2, 1));  // no such part: unchanged
    EXPECT_EQ(record.Downloaded, 500);
    // 500 + 1000 = 1500 completes the last open part, so the record as a whole becomes finished.
    EXPECT_TRUE(record.UpdateProgress(0, 1000));
    EXPECT_TRUE(record.Finished);
    EXPECT_EQ(record.Downloaded, 1500);

    auto withHash = FileCachedInfo::Create("http://h/a.bin", "abcd0123", 10, 1000);
    EXPECT_TRUE(withHash.UpdateProgress(-1, 10));  // -1 is the single part
    const std::string text = withHash.ToText();
    EXPECT_EQ(text, R"({"Hash":"abcd0123","Url":"http://h/a.bin","Downloaded":10,"Finished":true,"CachedPartInfo":[)"
                    R"({"PartNo":-1,"Finished":true,"Start":0,"Length":10,"Downloaded":10}]})");
    // Reading the text and writing it again must give the same bytes, or a record would change
    // with each save and load.
    auto back = VornSys::Tools::StreamTools::DeserializeObject<FileCachedInfo>(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ToText(), text);
    EXPECT_TRUE(back->IsConsistent(10, 1000));
}

TEST(DownloadRecord, ConsistencyTable) {
    // Each row edits a fresh record of 1500 bytes in parts of 1000 and says whether it still holds
    // together.
    struct Case {
        const char* name;
        void (*edit)(FileCachedInfo&);
        bool consistent;
    };
    // A part on record is either untouched or complete, so 10 bytes of 1000 are refused with or
    // without the finished flag. The parts must also follow on from each other: a start of 1001
    // leaves byte 1000 uncovered. Downloaded must equal the sum over the parts, and Finished must
    // agree with it.
    const Case cases[] = {
        {"fresh", [](FileCachedInfo&) {}, true},
        {"one part done", [](FileCachedInfo& r) { r.UpdateProgress(0, 1000); }, true},
        {"part short but finished", [](FileCachedInfo& r) { r.CachedPartInfo[0].Finished = true; r.CachedPartInfo[0].Downloaded = 10; r.Downloaded = 10; }, false},
        {"partial progress", [](FileCachedInfo& r) { r.CachedPartInfo[0].Downloaded = 10; r.Downloaded = 10; }, false},
        {"gap", [](FileCachedInfo& r) { r.CachedPartInfo[1].Start = 1001; }, false},
        {"renumbered", [](FileCachedInfo& r) { r.CachedPartInfo[1].PartNo = 5; }, false},
        {"part missing", [](FileCachedInfo& r) { r.CachedPartInfo.pop_back(); }, false},
        {"total wrong", [](FileCachedInfo& r) { r.Downloaded = 7; }, false},
        {"finished flag wrong", [](FileCachedInfo& r) { r.Finished = true; }, false},
        {"no parts", [](FileCachedInfo& r) { r.CachedPartInfo.clear(); }, false},
    };
    for (const auto& c : cases) {
        auto r = FileCachedInfo::Create("u", "", 1500, 1000);
        c.edit(r);
        EXPECT_EQ(r.IsConsistent(1500, 1000), c.consistent) << c.name;
    }
    // A sound record is still refused when the file has another size: 1501 bytes would need a last
    // part of 501.
    EXPECT_FALSE(FileCachedInfo::Create("u", "", 1500, 1000).IsConsistent(1501, 1000));
}

TEST(DownloadMemBlock, PoolCountersReuseAndReverse) {
    VornMemBlock::Clear();
    // Later checks use differences from these values, because the counters belong to the process
    // and may not start at zero.
    const auto cur0 = VornMemBlock::CurBlockMemSize();
    const auto use0 = VornMemBlock::UseBlockMemSize();
    // The first argument ends up in downloaded and the second in downSize, as the checks on b
    // show.
    VornMemBlock* a = VornMemBlock::AllockBlock(1, 2);
    VornMemBlock* b = VornMemBlock::AllockBlock(3, 4);
    EXPECT_EQ(VornMemBlock::CurBlockMemSize() - cur0, 8192);
    EXPECT_EQ(VornMemBlock::UseBlockMemSize() - use0, 8192);
    EXPECT_EQ(a->data.size(), 4096u);
    EXPECT_EQ(b->downloaded, 3);
    EXPECT_EQ(b->downSize, 4);
    // Freeing lowers the memory in use by one block of 4096 but leaves the block in the pool for
    // the next request.
    VornMemBlock::FreeBlock(a);
    EXPECT_EQ(VornMemBlock::UseBlockMemSize() - use0, 4096);
    VornMemBlock* c = VornMemBlock::AllockBlock(5, 6);
    EXPECT_EQ(c, a);  // reused
    // Handing out a pooled block allocates nothing, so the total stays at two blocks.
    EXPECT_EQ(VornMemBlock::CurBlockMemSize() - cur0, 8192);
    VornMemBlock empty;  // no buffer: ignored
    VornMemBlock::FreeBlock(&empty);
    EXPECT_EQ(VornMemBlock::UseBlockMemSize() - use0, 8192);
    VornMemBlock::FreeBlock(b);
    VornMemBlock::FreeBlock(c);

    std::vector<VornMemBlock*> blocks;
    while (!VornMemBlock::WaitBlock(use0 + 204800)) blocks.push_back(VornMemBlock::AllockBlock(0, 0));
    // WaitBlock turns true once use reaches the given size: 204800 / 4096 = 50 blocks.
    EXPECT_EQ(blocks.size(), 50u);
    for (auto* blk : blocks) VornMemBlock::FreeBlock(blk);
    // Once the blocks are back, the pool keeps no more than is in use.
    EXPECT_EQ(VornMemBlock::UseBlockMemSize(), use0);
    EXPECT_LE(VornMemBlock::HeldBlockMemSize(), 2 * use0);
    VornMemBlock::Clear();
    // Held memory includes blocks in use, so after Clear exactly the baseline is left.
    EXPECT_EQ(VornMemBlock::HeldBlockMemSize(), use0);

    // These blocks live on the stack and are linked by hand; they must not be passed on to the
    // pool.
    VornMemBlock x, y, z;
    x.m_pNext = &y;
    y.m_pNext = &z;
    z.m_pNext = nullptr;
    EXPECT_EQ(VornMemBlock::Reverse(&x), &z);
    EXPECT_EQ(z.m_pNext, &y);
    EXPECT_EQ(y.m_pNext, &x);
    // The old head becomes the tail, and its link has to be cut or the list would run in a circle.
    EXPECT_EQ(x.m_pNext, nullptr);
    EXPECT_EQ(VornMemBlock::Reverse(nullptr), nullptr);
}

TEST(DownloadDisplay, SizesAndSpeeds) {
    // Kilobytes come from a whole-number division, so 1536 shows as 1.00KB, while megabytes keep
    // their fraction: 1572864 is 1.50MB. Negative sizes are shown in bytes.
    const std::pair<std::int64_t, const char*> sizes[] = {
        {0, "0.00B"}, {500, "500.00B"}, {-5, "-5.00B"}, {1536, "1.00KB"}, {1048575, "1023.00KB"},
        {1572864, "1.50MB"}, {3221225472LL, "3.00GB"},
    };
    for (auto [n, text] : sizes) EXPECT_EQ(VornDownloadManager::GetDisplaySize(n), text) << n;
    // Speeds keep the fraction in kilobytes as well: 1500 / 1024 = 1.46.
    const std::pair<float, const char*> speeds[] = {
        {500.0f, "500.00B/s"}, {1500.0f, "1.46KB/s"}, {1572864.0f, "1.50MB/s"}, {2147483648.0f, "2.00GB/s"},
    };
    for (auto [v, text] : speeds) EXPECT_EQ(VornDownloadManager::GetDisplaySpeed(v), text) << v;
}

TEST(DownloadScheduler, PartStartCounts) {
    struct Case {
        int running, queued, expected;
    };
    // The rows follow min(queued, 5) - running, never below zero: 4 running and 7 queued give 5 -
    // 4 = 1, while 3 running and 2 queued give 0.
    const Case cases[] = {{3, 2, 0}, {0, 7, 5}, {0, 3, 3}, {4, 7, 1}, {5, 7, 0}, {0, 0, 0}, {2, 5, 3}};
    for (auto c : cases)
        EXPECT_EQ(VornDownloader::PartsToStart(c.running, c.queued, 5), c.expected) << c.running << "/" << c.queued;
}

TEST(DownloadLimiter, WindowAndSpeedTestWithInjectedClock) {
    TestAccess::ResetDownloads();
    std::int64_t now = 10000;
    // The lambda refers to the local variable, so each change to now moves the limiter's time at
    // once.
    TestAccess::SetLimiterClock([&] { return now; });
    VornDownloadConfig::LimitSpeed = true;
    VornDownloadConfig::LimitedSpeed = 1000;
    EXPECT_FALSE(VornDownloadManager::IsNeedLimitDown());
    VornDownloadManager::OnReceive(800);  // window starts at 10000
    EXPECT_FALSE(VornDownloadManager::IsNeedLimitDown());
    now += 500;
    VornDownloadManager::OnReceive(800);  // 1600 bytes in 500 ms
    EXPECT_TRUE(VornDownloadManager::IsNeedLimitDown());
    // 1600 bytes * 1000 / 500 ms = 3200 bytes per second, above the limit of 1000.
    EXPECT_EQ(VornDownloadManager::TotalBandwidth(), 3200);
    now += 1100;  // 1600 ms since the window began: the rate falls below the limit
    EXPECT_FALSE(VornDownloadManager::IsNeedLimitDown());
    // 1600 * 1000 / 1600 ms = 1000. A rate equal to the limit still lets parts read.
    EXPECT_EQ(VornDownloadManager::TotalBandwidth(), 1000);
    now += 400;  // d = 2000 ms: the window moves to now, keeps the share of the last 0 ms
    VornDownloadManager::OnReceive(400);
    EXPECT_FALSE(VornDownloadManager::IsNeedLimitDown());
    now += 1500;  // d = 1500: r = 500, (0 + 2000) * 500 / 1500 = 666
    VornDownloadManager::OnReceive(2000);
    // The total is 800 + 800 + 400 + 2000; moving the window takes nothing away from it.
    EXPECT_EQ(VornDownloadManager::TotalDownloadedBytes(), 4000);
    EXPECT_FALSE(VornDownloadManager::IsNeedLimitDown());  // 666 is below 1000

    // A limited transfer after unlimited traffic: parts read 4 KiB whenever the speed test lets
    // them and sleep 10 ms otherwise. 300 KB at 100 KB/s takes its 3 s within 10 %, less the one
    // window's worth that the window lets through at once.
    now += 5000;
    // The 4096000 bytes sent without a limit must not be charged to the limited phase. At 100000
    // bytes per second they would hold it up for about 41 seconds, far beyond the upper bound
    // below.
    VornDownloadConfig::LimitSpeed = false;
    for (int i = 0; i < 1000; ++i) VornDownloadManager::OnReceive(4096);  // 4 MB unlimited, at once
    VornDownloadConfig::LimitSpeed = true;
    VornDownloadConfig::LimitedSpeed = 100000;
    const std::int64_t begin = now;
    for (std::int64_t sent = 0; sent < 300000; sent += 4096) {
        while (VornDownloadManager::IsNeedLimitDown()) now += 10;
        VornDownloadManager::OnReceive(4096);
    }
    // The bounds come to 1800 ms and 3300 ms on the injected clock.
    EXPECT_GE(now - begin, 2000 * 9 / 10);
    EXPECT_LE(now - begin, 3000 * 11 / 10);
    // These settings are static and outlive the test, so they are put back for the tests that
    // follow.
    VornDownloadConfig::LimitSpeed = false;
    VornDownloadConfig::LimitedSpeed = 5242880;
    TestAccess::ResetDownloads();
}

namespace {
// A host that counts the requests it is asked for (and refuses them) and hands back the end of
// the preparation.
struct CountingHost final : JobHost {
    // Atomic because the part's thread counts up while the test thread reads.
    std::atomic<int> requests{0};
    // A promise can be set once, so one host serves one preparation; a second report would throw.
    std::promise<DownloadState> prepared;
    std::unique_ptr<Engine::Net::BlockingRequest> CreateWebRequest(const std::string&) override {
        ++requests;
        throw std::runtime_error("no network here");
    }
    bool IsNeedLimitDown() override { return false; }
    void PreparedDownload(const std::shared_ptr<VornDownloader>& job) override { prepared.set_value(job->State.load()); }
};
}  // namespace

TEST(DownloadJobHost, JobAndPartsUseTheHostTheyAreGivenAndStopAtTheFrameDeadline) {
    VornTest::TempDir dir;
    CountingHost host;
    auto info = std::make_shared<DownloadInfo>();
    info->url = "http://127.0.0.1:1/f.bin";
    info->savePath = dir.Path().string();
    info->size = 10;  // known: no size query
    // The host is declared before the job and is therefore destroyed after it.
    auto job = std::make_shared<VornDownloader>(info, host);
    auto ended = host.prepared.get_future();
    ASSERT_TRUE(job->Prepare());
    // get() blocks until the preparation reports back, so the checks below do not race with it.
    EXPECT_EQ(ended.get(), DownloadState::Prepared);
    EXPECT_TRUE(std::filesystem::exists(dir / "f.bin.tmp"));
    EXPECT_EQ(host.requests.load(), 0);

    job->Start();
    ASSERT_EQ(job->State.load(), DownloadState::Progressing);
    // The argument is the time by which the frame's work must be over. Passing the present moment
    // leaves no time to start anything.
    job->Update(Engine::Time::RealtimeSinceStartup());  // the frame's time is spent: no part starts
    job->Cancel();
    EXPECT_EQ(host.requests.load(), 0);
    // Cancel stops the part threads but leaves the state alone, so the next Update can carry on
    // with the same job.
    EXPECT_EQ(job->State.load(), DownloadState::Progressing);

    job->Update(std::numeric_limits<double>::infinity());  // the part asks the host for its request
    job->Cancel();                                          // joins the part thread
    // Read after Cancel, since the part's thread has ended by then and the count is final.
    EXPECT_EQ(host.requests.load(), 1);
}
