#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "DownloadTestFixture.h"
#include "download/TestAccess.h"
#include "download/VornDownloaders.h"
#include "download/CrashPoints.h"
#include "support/TlsTestCertificates.h"

using namespace VornSys::Download;
using VornTest::HttpRule;
using VornTest::PatternBytes;
using VornTest::ReadFileText;

namespace {

size_t CountContaining(const std::vector<std::string>& lines, const std::string& needle) {
    size_t n = 0;
    for (const auto& l : lines)
        if (l.find(needle) != std::string::npos) ++n;
    return n;
}

}  // namespace

class NetDownload : public VornTest::DownloadTest {
protected:
    VornTest::HttpTestServer server;
};

TEST_F(NetDownload, MultiPartFileInHashAndSizeMode) {
    const std::string bytes = PatternBytes(6 * kPart + 777, 3);
    server.AddFile("/f/a.bin", bytes);
    server.AddFile("/f/b.bin", bytes);
    std::atomic<int> calls{0};
    auto a = VornDownloadManager::DownloadAsync(server.Url("/f/a.bin"), save, [&](VornDownloader&) { ++calls; }, 0,
                                                VornTest::Crc8(bytes));
    ASSERT_TRUE(Finish(a));
    EXPECT_EQ(a->State.load(), DownloadState::Success) << a->Error();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(ReadFileText(Target("a.bin")), bytes);
    EXPECT_TRUE(NoLeftovers("a.bin"));
    EXPECT_EQ(a->info().size, static_cast<std::int64_t>(bytes.size()));  // the caller's record receives the size
    // One size query, then one range request per part, none past the part's end.
    auto requests = server.RequestsFor("/f/a.bin");
    ASSERT_EQ(requests.size(), 1u + 7u);
    EXPECT_EQ(requests[0].Range(), "");
    for (size_t i = 1; i < requests.size(); ++i) EXPECT_FALSE(requests[i].Range().empty());
    EXPECT_LE(server.PeakConcurrent(), 5);

    VornDownloadConfig::CheckType = CheckType::FileSize;
    auto b = VornDownloadManager::DownloadAsync(server.Url("/f/b.bin"), save, nullptr, static_cast<std::int64_t>(bytes.size()));
    ASSERT_TRUE(Finish(b));
    EXPECT_EQ(b->State.load(), DownloadState::Success) << b->Error();
    EXPECT_EQ(ReadFileText(Target("b.bin")), bytes);
    EXPECT_EQ(server.RequestsFor("/f/b.bin").size(), 7u);  // a known size skips the query
}

TEST_F(NetDownload, DropsRetriedThenFailedThenResumed) {
    // Each attempt gets 5000 more bytes: a 16 KiB part needs four attempts, the most allowed.
    const std::string bytes = PatternBytes(2 * kPart + 900, 5);
    server.AddFile("/d.bin", bytes);
    HttpRule drop;
    drop.dropAfterBytes = 5000;
    server.SetRule("/d.bin", drop);
    VornTest::LogCapture log;
    auto job = VornDownloadManager::DownloadAsync(server.Url("/d.bin"), save, nullptr, static_cast<std::int64_t>(bytes.size()),
                                                  VornTest::Crc8(bytes));
    ASSERT_TRUE(Finish(job));
    EXPECT_EQ(job->State.load(), DownloadState::Success) << job->Error();
    EXPECT_EQ(ReadFileText(Target("d.bin")), bytes);
    EXPECT_EQ(CountContaining(log.Errors(), "Download Error!"), 0u);
    // Retries resume where the attempt stopped.
    bool resumedMidPart = false;
    for (auto& r : server.RequestsFor("/d.bin")) resumedMidPart |= r.Range() == "bytes=5000-16383";
    EXPECT_TRUE(resumedMidPart);

    // 1000 bytes per attempt: the full parts fail after the last retry, the 900-byte part finishes.
    // The full parts' first attempts are held at 1000 bytes until the short part is on record, so
    // the outcome does not hang on which thread runs first.
    std::filesystem::remove(Target("d.bin"));
    VornDownloadManager::ClearAllDownloads();
    TestAccess::SetReadWriteTimeOut(60000);
    HttpRule hold;
    hold.dropAfterBytes = 1000;
    hold.stallAfterBytes = 1000;
    hold.stallMs = 60000;
    server.SetRule("/d.bin", hold);
    server.ClearLog();
    log.Clear();
    auto failing = VornDownloadManager::DownloadAsync(server.Url("/d.bin"), save, nullptr,
                                                      static_cast<std::int64_t>(bytes.size()), VornTest::Crc8(bytes));
    const std::string shortPartDone = R"({"PartNo":2,"Finished":true,"Start":32768,"Length":900,"Downloaded":900})";
    ASSERT_TRUE(RunUntil([&] { return ReadFileText(Target("d.bin.cache")).find(shortPartDone) != std::string::npos; }));
    EXPECT_NE(failing->State.load(), DownloadState::Failed);
    drop.dropAfterBytes = 1000;
    server.SetRule("/d.bin", drop);
    server.EndStalls();
    ASSERT_TRUE(Finish(failing));
    EXPECT_EQ(failing->State.load(), DownloadState::Failed);
    EXPECT_EQ(CountContaining(log.Errors(), "Download Error!"), 1u);
    EXPECT_GE(CountContaining(log.Errors(), "/d.bin  "), 4u);
    EXPECT_FALSE(std::filesystem::exists(Target("d.bin")));
    ASSERT_TRUE(std::filesystem::exists(Target("d.bin.cache")));
    EXPECT_NE(ReadFileText(Target("d.bin.cache")).find(shortPartDone), std::string::npos);
    // Asking again returns the failed job until the downloads are cleared.
    EXPECT_EQ(VornDownloadManager::DownloadAsync(server.Url("/d.bin"), save), failing);

    VornDownloadManager::ClearAllDownloads();
    server.ClearRules();
    server.ClearLog();
    auto resumed = VornDownloadManager::DownloadAsync(server.Url("/d.bin"), save, nullptr,
                                                      static_cast<std::int64_t>(bytes.size()), VornTest::Crc8(bytes));
    ASSERT_TRUE(Finish(resumed));
    EXPECT_EQ(resumed->State.load(), DownloadState::Success) << resumed->Error();
    EXPECT_EQ(ReadFileText(Target("d.bin")), bytes);
    EXPECT_TRUE(NoLeftovers("d.bin"));
    for (auto& r : server.RequestsFor("/d.bin")) EXPECT_EQ(r.Range().find("bytes=32768"), std::string::npos) << r.Range();
}

TEST_F(NetDownload, ServerFaultsEndInTheRightFileOrACleanFailure) {
    struct Case {
        const char* name;
        HttpRule rule;
        bool knownSize;
        bool succeeds;
        const char* cause = "";  // what the job's error names when it fails
    };
    auto rule = [](auto edit) {
        HttpRule r;
        edit(r);
        return r;
    };
    const std::vector<Case> cases = {
        {"no content length, size known", rule([](HttpRule& r) { r.length = HttpRule::Length::CloseDelimited; }), true, true},
        {"no content length, size asked", rule([](HttpRule& r) { r.length = HttpRule::Length::CloseDelimited; }), false, false,
         "no Content-Length"},
        {"chunked", rule([](HttpRule& r) { r.length = HttpRule::Length::Chunked; }), true, true},
        {"range ignored", rule([](HttpRule& r) { r.ignoreRange = true; }), true, false, "ignored the range"},
        {"wrong content-range total",
         rule([](HttpRule& r) {
             r.status = 206;
             r.body = std::string(kPart, 'x');
             r.extraHeaders = {{"Content-Range", "bytes 0-16383/999999"}};
         }),
         true, false, "Content-Range bytes 0-16383/999999"},
        {"content-range elsewhere",
         rule([](HttpRule& r) {
             r.status = 206;
             r.body = std::string(kPart, 'x');
             r.extraHeaders = {{"Content-Range", "bytes 100-16483/40000"}};
         }),
         true, false, "does not match the range"},
        // Bytes from later in the file must not land at the offset asked for: refused, tried again.
        {"content-range starting later, once",
         rule([](HttpRule& r) {
             r.laterStartBytes = 100;
             r.laterStartFirst = 1;
         }),
         true, true},
        {"404", rule([](HttpRule& r) { r.status = 404; }), false, false, "404"},
        {"500 on the size query", rule([](HttpRule& r) { r.status = 500; }), false, false, "500"},
        {"short body", rule([](HttpRule& r) { r.dropAfterBytes = 100; }), true, false, "bytes remaining"},
        {"500 on every part", rule([](HttpRule& r) { r.status = 500; }), true, false, "500"},
        {"500 twice, then fine", rule([](HttpRule& r) { r.failFirst = 2; }), true, true},
        {"stall longer than the time-out", rule([](HttpRule& r) { r.stallAfterBytes = 9000; r.stallMs = 1500; }), true, true},
    };
    TestAccess::SetReadWriteTimeOut(400);
    const std::string bytes = PatternBytes(2 * kPart + 7232, 9);  // 40000 bytes, three parts
    int index = 0;
    for (const auto& c : cases) {
        const std::string path = "/c" + std::to_string(index++) + ".bin";
        const std::string name = path.substr(1);
        server.AddFile(path, bytes);
        server.SetRule(path, c.rule);
        VornTest::LogCapture log;
        auto job = VornDownloadManager::DownloadAsync(server.Url(path), save, nullptr,
                                                      c.knownSize ? static_cast<std::int64_t>(bytes.size()) : 0,
                                                      VornTest::Crc8(bytes));
        ASSERT_TRUE(Finish(job)) << c.name;
        if (c.succeeds) {
            EXPECT_EQ(job->State.load(), DownloadState::Success) << c.name << ": " << job->Error();
            EXPECT_EQ(ReadFileText(Target(name)), bytes) << c.name;
            EXPECT_TRUE(NoLeftovers(name)) << c.name;
        } else {
            EXPECT_EQ(job->State.load(), DownloadState::Failed) << c.name;
            EXPECT_NE(job->Error().find(c.cause), std::string::npos) << c.name << ": [" << job->Error() << "]";
            EXPECT_FALSE(std::filesystem::exists(Target(name))) << c.name;
            // A missing length is no error of the request: the size stays unknown.
            if (c.knownSize) {
                EXPECT_FALSE(log.Errors().empty()) << c.name;
            }
            // Nothing written past a part's end: the temporary keeps the file's size.
            if (std::filesystem::exists(Target(name + ".tmp"))) {
                EXPECT_EQ(std::filesystem::file_size(Target(name + ".tmp")), bytes.size()) << c.name;
            }
        }
        VornDownloadManager::ClearAllDownloads();
    }
}

TEST_F(NetDownload, SizeQueryFailuresAreCountedAndLogged) {
    HttpRule r;
    r.length = HttpRule::Length::CloseDelimited;
    server.AddFile("/nolen.bin", "abc");
    server.SetRule("/nolen.bin", r);
    VornTest::LogCapture log;
    auto job = VornDownloadManager::DownloadAsync(server.Url("/nolen.bin"), save);
    ASSERT_TRUE(Finish(job));
    EXPECT_EQ(job->State.load(), DownloadState::Failed);
    EXPECT_EQ(server.RequestCount("/nolen.bin"), 3u);
    EXPECT_EQ(CountContaining(log.Errors(), "Download Error!"), 0u);
    EXPECT_EQ(VornDownloadManager::CacheCount(), 0u);  // ended in preparation: a new request makes a new job
    EXPECT_NE(VornDownloadManager::DownloadAsync(server.Url("/nolen.bin"), save), job);
}

TEST_F(NetDownload, SizeQueryOfAUrlAsksTheServerThroughTheManager) {
    server.AddFile("/size/a.bin", PatternBytes(12345, 1));
    HttpRule r;
    r.length = HttpRule::Length::CloseDelimited;
    server.AddFile("/size/nolen.bin", "abc");
    server.SetRule("/size/nolen.bin", r);
    VornTest::LogCapture log;
    std::string cause;
    bool answered = false;
    EXPECT_EQ(VornDownloader::GetWebFileSize(server.Url("/size/a.bin"), &cause, &answered), 12345);
    EXPECT_TRUE(answered);
    EXPECT_EQ(VornDownloader::GetWebFileSize(server.Url("/size/nolen.bin")), -1);
    EXPECT_EQ(VornDownloader::GetWebFileSize("ftp://x/a.bin"), 0);
    EXPECT_EQ(server.RequestCount("/size/a.bin"), 1u);
}

TEST_F(NetDownload, WrongCrcIsACheckErrorThatKeepsTheRecord) {
    const std::string bytes = PatternBytes(kPart + 10, 2);
    server.AddFile("/w.bin", bytes);
    HttpRule r;
    r.corruptOffset = 1234;
    server.SetRule("/w.bin", r);
    VornTest::LogCapture log;
    auto job = VornDownloadManager::DownloadAsync(server.Url("/w.bin"), save, nullptr, 0, VornTest::Crc8(bytes));
    ASSERT_TRUE(Finish(job));
    EXPECT_EQ(job->State.load(), DownloadState::Failed);
    EXPECT_EQ(CountContaining(log.Errors(), "Check Error：\n下载文件哈希异常:  下载hash: "), 1u);
    EXPECT_EQ(job->Error().rfind("下载文件哈希异常:  下载hash: ", 0), 0u) << job->Error();  // the reason is its text
    EXPECT_EQ(CountContaining(log.Errors(), "Download Error!"), 1u);
    EXPECT_FALSE(std::filesystem::exists(Target("w.bin.tmp")));
    EXPECT_TRUE(std::filesystem::exists(Target("w.bin.cache")));
    EXPECT_FALSE(std::filesystem::exists(Target("w.bin")));

    // The next preparation drops the orphaned record and starts afresh.
    VornDownloadManager::ClearAllDownloads();
    server.ClearRules();
    auto again = VornDownloadManager::DownloadAsync(server.Url("/w.bin"), save, nullptr, 0, VornTest::Crc8(bytes));
    ASSERT_TRUE(Finish(again));
    EXPECT_EQ(again->State.load(), DownloadState::Success) << again->Error();
    EXPECT_EQ(ReadFileText(Target("w.bin")), bytes);
    EXPECT_TRUE(NoLeftovers("w.bin"));
}

TEST_F(NetDownload, FileChangedBetweenRunsStartsAfresh) {
    const std::string first = PatternBytes(3 * kPart, 11);
    server.AddFile("/ch.bin", first);
    HttpRule drop;
    drop.dropAfterBytes = 100;
    server.SetRule("/ch.bin", drop);
    // Size mode: the first run leaves a record and a temporary for the old size.
    VornDownloadConfig::CheckType = CheckType::FileSize;
    auto job = VornDownloadManager::DownloadAsync(server.Url("/ch.bin"), save);
    ASSERT_TRUE(Finish(job));
    ASSERT_EQ(job->State.load(), DownloadState::Failed);
    ASSERT_TRUE(std::filesystem::exists(Target("ch.bin.cache")));

    const std::string second = PatternBytes(2 * kPart + 5, 12);
    server.AddFile("/ch.bin", second);
    server.ClearRules();
    VornDownloadManager::ClearAllDownloads();
    auto again = VornDownloadManager::DownloadAsync(server.Url("/ch.bin"), save);
    ASSERT_TRUE(Finish(again));
    EXPECT_EQ(again->State.load(), DownloadState::Success) << again->Error();
    EXPECT_EQ(ReadFileText(Target("ch.bin")), second);
    EXPECT_TRUE(NoLeftovers("ch.bin"));

    // Hash mode, same size, new content: the record's hash no longer matches.
    VornDownloadConfig::CheckType = CheckType::CRC32;
    std::filesystem::remove(Target("ch.bin"));
    server.SetRule("/ch.bin", drop);
    VornDownloadManager::ClearAllDownloads();
    auto h1 = VornDownloadManager::DownloadAsync(server.Url("/ch.bin"), save, nullptr, 0, VornTest::Crc8(second));
    ASSERT_TRUE(Finish(h1));
    ASSERT_EQ(h1->State.load(), DownloadState::Failed);
    const std::string third = PatternBytes(second.size(), 13);
    server.AddFile("/ch.bin", third);
    server.ClearRules();
    VornDownloadManager::ClearAllDownloads();
    auto h2 = VornDownloadManager::DownloadAsync(server.Url("/ch.bin"), save, nullptr, 0, VornTest::Crc8(third));
    ASSERT_TRUE(Finish(h2));
    EXPECT_EQ(h2->State.load(), DownloadState::Success) << h2->Error();
    EXPECT_EQ(ReadFileText(Target("ch.bin")), third);
}

TEST_F(NetDownload, HttpsTrustedAndSelfSigned) {
    VornTest::TlsTestCertificates certificates;
    const std::string caFile = dir / "ca.pem";
    certificates.WriteCaFile(caFile);
    VornTest::CaFileScope scope(caFile);
    const std::string bytes = PatternBytes(kPart + 1, 4);

    VornTest::HttpTestServer trusted(certificates.LoopbackLeaf());
    trusted.AddFile("/s.bin", bytes);
    auto ok = VornDownloadManager::DownloadAsync(trusted.Url("/s.bin"), save, nullptr, 0, VornTest::Crc8(bytes));
    ASSERT_TRUE(Finish(ok));
    EXPECT_EQ(ok->State.load(), DownloadState::Success) << ok->Error();
    EXPECT_EQ(ReadFileText(Target("s.bin")), bytes);

    VornTest::HttpTestServer selfSigned(VornTest::TlsTestCertificates::SelfSigned());
    selfSigned.AddFile("/t.bin", bytes);
    VornTest::LogCapture log;
    auto refused = VornDownloadManager::DownloadAsync(selfSigned.Url("/t.bin"), save, nullptr,
                                                      static_cast<std::int64_t>(bytes.size()));
    ASSERT_TRUE(Finish(refused));
    EXPECT_EQ(refused->State.load(), DownloadState::Failed);
    EXPECT_TRUE(selfSigned.RequestsFor("/t.bin").empty());
    EXPECT_FALSE(std::filesystem::exists(Target("t.bin")));
}

TEST_F(NetDownload, OneJobPerTarget) {
    const std::string bytes = PatternBytes(1000, 6);
    server.AddFile("/x/same.bin", bytes);
    server.AddFile("/y/same.bin", PatternBytes(1000, 7));
    HttpRule slow;
    slow.delayMs = 300;
    server.SetRule("/x/same.bin", slow);
    std::atomic<int> refusedCalls{0};
    auto a = VornDownloadManager::DownloadAsync(server.Url("/x/same.bin"), save);
    EXPECT_EQ(VornDownloadManager::DownloadAsync(server.Url("/x/same.bin"), save), a);  // de-duplicated
    VornTest::LogCapture log;
    auto b = VornDownloadManager::DownloadAsync(server.Url("/y/same.bin"), save, [&](VornDownloader&) { ++refusedCalls; });
    EXPECT_NE(a, b);
    EXPECT_EQ(b->State.load(), DownloadState::Failed);
    EXPECT_EQ(refusedCalls.load(), 1);
    EXPECT_NE(b->Error().find("already being downloaded"), std::string::npos);
    EXPECT_EQ(CountContaining(log.Errors(), "already being downloaded"), 1u);
    ASSERT_TRUE(Finish(a));
    EXPECT_EQ(a->State.load(), DownloadState::Success) << a->Error();
    EXPECT_EQ(ReadFileText(Target("same.bin")), bytes);
    EXPECT_TRUE(server.RequestsFor("/y/same.bin").empty());
}

TEST_F(NetDownload, TargetThatIsAnotherJobsSideFileIsRefusedInEitherOrder) {
    struct Case {
        const char* suffix;
        bool targetFirst;  // the job whose side file it is was asked for first
    };
    const Case cases[] = {{".tmp", true}, {".tmp", false}, {".cache", true}, {".cache", false},
                          {".cache.new", true}, {".cache.new", false}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string label = std::string(c.suffix) + (c.targetFirst ? " target first" : " side file first");
        std::string name = "c";
        name += std::to_string(n++);
        name += ".bin";
        const std::string sideName = name + c.suffix;
        const std::string mainBytes = PatternBytes(3 * kPart + 11, 20 + n);
        const std::string sideBytes = PatternBytes(3 * kPart + 11, 40 + n);
        server.AddFile("/f/" + name, mainBytes);
        server.AddFile("/x/" + sideName, sideBytes);
        // The later job spells the folder differently: the paths are compared normalised.
        auto ask = [&](bool main, const std::string& folder, VornDownloadManager::Completed done = nullptr) {
            return main ? VornDownloadManager::DownloadAsync(server.Url("/f/" + name), folder, std::move(done), 0,
                                                             VornTest::Crc8(mainBytes))
                        : VornDownloadManager::DownloadAsync(server.Url("/x/" + sideName), folder, std::move(done), 0,
                                                             VornTest::Crc8(sideBytes));
        };
        VornTest::LogCapture log;
        std::atomic<int> refusedCalls{0};
        auto first = ask(c.targetFirst, save);
        auto second = ask(!c.targetFirst, save + "/.", [&](VornDownloader&) { ++refusedCalls; });
        EXPECT_EQ(second->State.load(), DownloadState::Failed) << label;
        EXPECT_EQ(refusedCalls.load(), 1) << label;
        EXPECT_NE(second->Error().find("already being downloaded"), std::string::npos) << label << ": " << second->Error();
        EXPECT_EQ(CountContaining(log.Errors(), "already being downloaded"), 1u) << label;
        ASSERT_TRUE(Finish(first)) << label;
        EXPECT_EQ(first->State.load(), DownloadState::Success) << label << ": " << first->Error();
        const std::string firstName = c.targetFirst ? name : sideName;
        const std::string secondName = c.targetFirst ? sideName : name;
        EXPECT_TRUE(ReadFileText(Target(firstName)) == (c.targetFirst ? mainBytes : sideBytes)) << label;
        EXPECT_TRUE(NoLeftovers(firstName)) << label;
        EXPECT_FALSE(std::filesystem::exists(Target(secondName))) << label;
        EXPECT_TRUE(server.RequestsFor(c.targetFirst ? "/x/" + sideName : "/f/" + name).empty()) << label;

        // Once the first has ended its files are free again: the refused one can be asked for.
        auto again = ask(!c.targetFirst, save);
        ASSERT_TRUE(Finish(again)) << label;
        EXPECT_EQ(again->State.load(), DownloadState::Success) << label << ": " << again->Error();
        EXPECT_TRUE(ReadFileText(Target(secondName)) == (c.targetFirst ? sideBytes : mainBytes)) << label;
    }
}

TEST_F(NetDownload, UnusableFileNamesFailTheJob) {
    for (std::string url : {server.Url("/dir/"), server.Url("/dir/."), server.Url("/dir/.."), server.Url("/a") + std::string(1, '\0') + "b"}) {
        VornTest::LogCapture log;
        auto job = VornDownloadManager::DownloadAsync(url, save, nullptr, 10);
        ASSERT_TRUE(Finish(job)) << url;
        EXPECT_EQ(job->State.load(), DownloadState::Failed) << url;
        EXPECT_FALSE(log.Errors().empty());
    }
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / ".tmp"));
    EXPECT_FALSE(std::filesystem::exists(save + "/..tmp"));
}

TEST_F(NetDownload, CredentialsNeverLogged) {
    const std::string url = "http://alice:s3cr3tpw@127.0.0.1:" + std::to_string(server.Port()) + "/missing.bin";
    HttpRule r;
    r.status = 404;
    server.SetRule("/missing.bin", r);
    server.AddFile("/bad.bin", PatternBytes(100, 1));
    HttpRule c;
    c.corruptOffset = 3;
    server.SetRule("/bad.bin", c);
    VornTest::LogCapture log;
    auto a = VornDownloadManager::DownloadAsync(url, save);
    auto b = VornDownloadManager::DownloadAsync(server.Url("/bad.bin", "bob:hunter22@127.0.0.1"), save, nullptr, 0,
                                                VornTest::Crc8(PatternBytes(100, 1)));
    ASSERT_TRUE(Finish(a));
    ASSERT_TRUE(Finish(b));
    EXPECT_EQ(a->State.load(), DownloadState::Failed);
    EXPECT_EQ(b->State.load(), DownloadState::Failed);
    ASSERT_FALSE(log.Errors().empty());
    EXPECT_EQ(CountContaining(log.Errors(), "Check Error："), 1u);
    for (const auto& line : log.Errors()) {
        EXPECT_EQ(line.find("s3cr3tpw"), std::string::npos) << line;
        EXPECT_EQ(line.find("hunter22"), std::string::npos) << line;
    }
    // The url is logged exactly as it reads without its credentials.
    const std::string bare = server.Url("/bad.bin");
    EXPECT_EQ(CountContaining(log.Errors(), "   " + bare), 1u);
    for (const auto& line : log.Errors()) EXPECT_EQ(line.find("@"), std::string::npos) << line;
}

TEST_F(NetDownload, ExistingTargetsPassWithoutNetwork) {
    const std::string bytes = PatternBytes(5000, 8);
    std::filesystem::create_directories(save);
    VornTest::WriteWholeFile(Target("e1.bin"), bytes);
    VornTest::WriteWholeFile(Target("e2.bin"), bytes);
    std::string upper = VornTest::Crc8(bytes);
    for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    auto hash = VornDownloadManager::DownloadAsync(server.Url("/e1.bin"), save, nullptr, 5000, upper);
    ASSERT_TRUE(Finish(hash));
    EXPECT_EQ(hash->State.load(), DownloadState::Success);
    VornDownloadConfig::CheckType = CheckType::FileSize;
    auto size = VornDownloadManager::DownloadAsync(server.Url("/e2.bin"), save, nullptr, 5000);
    ASSERT_TRUE(Finish(size));
    EXPECT_EQ(size->State.load(), DownloadState::Success);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(VornDownloadManager::CacheCount(), 0u);

    // An older target of another size is replaced by the new file.
    VornTest::WriteWholeFile(Target("e3.bin"), "old");
    server.AddFile("/e3.bin", bytes);
    auto replaced = VornDownloadManager::DownloadAsync(server.Url("/e3.bin"), save, nullptr, 5000);
    ASSERT_TRUE(Finish(replaced));
    EXPECT_EQ(replaced->State.load(), DownloadState::Success);
    EXPECT_EQ(ReadFileText(Target("e3.bin")), bytes);
}

// Every damaged record or temporary ends in the right file.
TEST_F(NetDownload, DamagedCacheAndTmpFilesTable) {
    const std::string bytes = PatternBytes(2 * kPart + 100, 21);
    const std::string crc = VornTest::Crc8(bytes);
    server.AddFile("/r.bin", bytes);
    const std::string url = server.Url("/r.bin");
    auto recordText = [&](const std::string& u, const std::string& hash, bool part0Done) {
        auto r = FileCachedInfo::Create(u, hash, static_cast<std::int64_t>(bytes.size()), kPart);
        if (part0Done) r.UpdateProgress(0, kPart);
        return r.ToText();
    };
    auto zerosWithPart0 = [&] {
        std::string t(bytes.size(), '\0');
        std::copy(bytes.begin(), bytes.begin() + kPart, t.begin());
        return t;
    };
    auto finishedRecord = [&](const std::string& hash) {
        auto r = FileCachedInfo::Create(url, hash, static_cast<std::int64_t>(bytes.size()), kPart);
        for (int i = 0; i < 3; ++i) r.UpdateProgress(i, r.CachedPartInfo[static_cast<size_t>(i)].Length);
        return r.ToText();
    };
    struct Case {
        const char* name;
        bool hashMode;
        std::optional<std::string> cache;
        std::optional<std::string> tmp;
        bool expectNoPart0Request;  // a valid partial record resumes
    };
    const std::vector<Case> cases = {
        {"garbage record", true, std::string("{not json"), bytes, false},
        {"empty record", true, std::string(""), bytes, false},
        {"null record", true, std::string("null"), bytes, false},
        {"record of wrong shape", true, std::string(R"({"CachedPartInfo":5})"), bytes, false},
        {"half a record", true, recordText(url, crc, true).substr(0, 60), zerosWithPart0(), false},
        {"record for another url, size mode", false, recordText(url + "x", "", true), zerosWithPart0(), false},
        {"record with another hash", true, recordText(url, "deadbeef", true), zerosWithPart0(), false},
        {"record with a gap", true, [&] { auto t = recordText(url, crc, true); auto p = t.find("\"Start\":16384"); t.replace(p, 13, "\"Start\":16385"); return t; }(), zerosWithPart0(), false},
        {"negative length", true, [&] { auto t = recordText(url, crc, false); auto p = t.find("\"Length\":100"); t.replace(p, 12, "\"Length\":-100"); return t; }(), bytes, false},
        {"temporary missing", true, recordText(url, crc, true), std::nullopt, false},
        {"temporary short", true, recordText(url, crc, true), zerosWithPart0().substr(0, 20000), false},
        {"temporary long", true, recordText(url, crc, true), zerosWithPart0() + "xx", false},
        {"finished but wrong bytes", true, finishedRecord(crc), std::string(bytes.size(), 'z'), false},
        {"finished and right, size mode", false, finishedRecord(""), bytes, true},
        {"finished and right, hash mode", true, finishedRecord(crc), bytes, true},
        {"valid partial record", true, recordText(url, crc, true), zerosWithPart0(), true},
        {"valid partial record, upper-case hash", true, recordText(url, [&] { std::string u = crc; for (auto& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch))); return u; }(), true), zerosWithPart0(), true},
        {"stale record sibling", true, std::nullopt, std::nullopt, false},
    };
    std::filesystem::create_directories(save);
    for (const auto& c : cases) {
        VornDownloadConfig::CheckType = c.hashMode ? CheckType::CRC32 : CheckType::FileSize;
        std::filesystem::remove(Target("r.bin"));
        std::filesystem::remove(Target("r.bin.cache"));
        std::filesystem::remove(Target("r.bin.tmp"));
        if (c.cache) VornTest::WriteWholeFile(Target("r.bin.cache"), *c.cache);
        if (c.tmp) VornTest::WriteWholeFile(Target("r.bin.tmp"), *c.tmp);
        VornTest::WriteWholeFile(Target("r.bin.cache.new"), "{partial");
        server.ClearLog();
        auto job = VornDownloadManager::DownloadAsync(url, save, nullptr, static_cast<std::int64_t>(bytes.size()),
                                                      c.hashMode ? crc : "");
        ASSERT_TRUE(Finish(job)) << c.name;
        EXPECT_EQ(job->State.load(), DownloadState::Success) << c.name << ": " << job->Error();
        EXPECT_EQ(ReadFileText(Target("r.bin")), bytes) << c.name;
        EXPECT_TRUE(NoLeftovers("r.bin")) << c.name;
        bool part0Requested = false;
        for (auto& r : server.RequestsFor("/r.bin")) part0Requested |= r.Range() == "bytes=0-16383";
        if (c.expectNoPart0Request) EXPECT_FALSE(part0Requested) << c.name;
        else EXPECT_TRUE(part0Requested) << c.name;
        VornDownloadManager::ClearAllDownloads();
    }

    // A save path that is a file: a clean failure.
    VornTest::WriteWholeFile(dir / "plain", "x");
    VornTest::LogCapture log;
    auto job = VornDownloadManager::DownloadAsync(url, dir / "plain", nullptr, static_cast<std::int64_t>(bytes.size()), crc);
    ASSERT_TRUE(Finish(job));
    EXPECT_EQ(job->State.load(), DownloadState::Failed);
    EXPECT_FALSE(log.Errors().empty());
}

TEST_F(NetDownload, ProgressWithNothingKnownIsZero) {
    // Six slow size queries: five prepare, one waits in the queue, nothing is known yet.
    HttpRule slow;
    slow.delayMs = 1000;
    std::vector<VornDownloadManager::Job> jobs;
    for (int i = 0; i < 6; ++i) {
        const std::string path = "/p" + std::to_string(i) + ".bin";
        server.AddFile(path, "abc");
        server.SetRule(path, slow);
        jobs.push_back(VornDownloadManager::DownloadAsync(server.Url(path), save));
    }
    std::vector<float> fractions;
    std::vector<std::string> totals;
    VornDownloadManager::OnProgress = [&](float f, const std::string&, const std::string& total, const std::string&) {
        fractions.push_back(f);
        totals.push_back(total);
    };
    for (int i = 0; i < 70; ++i) Frame();
    ASSERT_EQ(fractions.size(), 1u);
    EXPECT_EQ(fractions[0], 0.0f);
    EXPECT_EQ(totals[0], "0.00B");
    for (auto& job : jobs) ASSERT_TRUE(Finish(job));
    for (auto& job : jobs) EXPECT_EQ(job->State.load(), DownloadState::Success) << job->Error();
}

TEST_F(NetDownload, FileProgressReportsTheFirstProcessingJob) {
    VornDownloadConfig::ProgressType = ProgressType::FileProgress;
    VornDownloadConfig::CalcProgressTime = 0.05f;
    const std::string bytes = PatternBytes(2 * kPart, 30);
    server.AddFile("/fp.bin", bytes);
    HttpRule slow;
    slow.trickleBytes = 4096;
    slow.tricklePauseMs = 20;
    server.SetRule("/fp.bin", slow);
    int reports = 0;
    VornDownloadManager::OnProgressFile = [&](float done, float, int filesDone, int files, const std::string&,
                                              const std::string& size, const std::string&) {
        ++reports;
        EXPECT_EQ(files, 1);
        EXPECT_EQ(filesDone, 1);
        EXPECT_EQ(done, 1.0f);
        EXPECT_EQ(size, "32.00KB");
    };
    auto job = VornDownloadManager::DownloadAsync(server.Url("/fp.bin"), save, nullptr, 0, VornTest::Crc8(bytes));
    ASSERT_TRUE(Finish(job));
    EXPECT_EQ(job->State.load(), DownloadState::Success);
    EXPECT_GT(reports, 0);
}

TEST_F(NetDownload, BodyLongerThanItsRangeStopsAtThePartEnd) {
    const std::string bytes = PatternBytes(10000, 50);
    HttpRule r;
    r.status = 206;
    r.body = bytes + std::string(500, 'X');
    r.extraHeaders = {{"Content-Range", "bytes 0-9999/10000"}};
    server.SetRule("/long.bin", r);
    auto job = VornDownloadManager::DownloadAsync(server.Url("/long.bin"), save, nullptr, 10000, VornTest::Crc8(bytes));
    ASSERT_TRUE(Finish(job));
    EXPECT_EQ(job->State.load(), DownloadState::Success) << job->Error();
    EXPECT_EQ(ReadFileText(Target("long.bin")), bytes);
    EXPECT_EQ(server.RequestCount("/long.bin"), 1u);  // all bytes in: finished without another request
}

TEST_F(NetDownload, FailuresBeforeAnyByteNameTheirCause) {
    // A closed port: a server that was started and stopped.
    std::string closedUrl;
    {
        VornTest::HttpTestServer gone;
        closedUrl = gone.Url("/gone.bin");
    }
    HttpRule slow;
    slow.delayMs = 1500;
    server.AddFile("/slow.bin", "abc");
    server.SetRule("/slow.bin", slow);
    TestAccess::SetTimeOutWait(200);
    server.AddFile("/empty.bin", "");
    struct Case {
        std::string url;
        std::int64_t size;  // 0: asked from the server
        const char* cause;
        bool aboutSize = false;  // the server answered, with no usable size
    };
    const Case cases[] = {
        {closedUrl, 0, "onnect"},
        {closedUrl, 3, "onnect"},
        {"http://[::1/x.bin", 0, "URL"},
        {"ftp://127.0.0.1/x.bin", 0, "http or https"},
        {"ftp://127.0.0.1/x.bin", 3, "http or https"},
        {server.Url("/slow.bin"), 3, "no response within 200 ms"},
        {server.Url("/empty.bin"), 0, "the server declared 0 bytes", true},
    };
    for (const auto& c : cases) {
        auto job = VornDownloadManager::DownloadAsync(c.url, save, nullptr, c.size);
        ASSERT_TRUE(Finish(job)) << c.url;
        EXPECT_EQ(job->State.load(), DownloadState::Failed) << c.url;
        // Only a reason about the size says that the size is unknown.
        EXPECT_EQ(job->Error().find("the file size is unknown: ") != std::string::npos, c.aboutSize)
            << c.url << ": " << job->Error();
        EXPECT_NE(job->Error().find(c.cause), std::string::npos) << c.url << ": " << job->Error();
        VornDownloadManager::ClearAllDownloads();
    }
}

TEST_F(NetDownload, IgnoredRangeOnAManyPartFileSendsNoStormOfRequests) {
    const std::string bytes = PatternBytes(40 * kPart, 21);
    server.AddFile("/ign.bin", bytes);
    HttpRule r;
    r.ignoreRange = true;
    server.SetRule("/ign.bin", r);
    VornTest::LogCapture log;
    auto job = VornDownloadManager::DownloadAsync(server.Url("/ign.bin"), save);
    ASSERT_TRUE(Finish(job));
    EXPECT_EQ(job->State.load(), DownloadState::Failed);
    EXPECT_NE(job->Error().find("ignored the range"), std::string::npos) << job->Error();
    // The size query and the first parts at once; none is retried.
    EXPECT_LE(server.RequestCount("/ign.bin"), 1u + 5u);
    EXPECT_LE(CountContaining(log.Errors(), "ignored the range"), 5u);
}

TEST_F(NetDownload, AFailingPartIsTriedOnceAndThenAsOftenAsTheRetryCount) {
    server.AddFile("/r.bin", PatternBytes(1000, 8));
    HttpRule r;
    r.status = 500;
    server.SetRule("/r.bin", r);
    const int saved = VornDownloadConfig::RetryCount;
    for (int retries : {0, 1, 3}) {
        VornDownloadConfig::RetryCount = retries;
        server.ClearLog();
        VornTest::LogCapture log;
        auto job = VornDownloadManager::DownloadAsync(server.Url("/r.bin"), save, nullptr, 1000);
        ASSERT_TRUE(Finish(job)) << retries;
        EXPECT_EQ(job->State.load(), DownloadState::Failed) << retries;
        EXPECT_EQ(server.RequestCount("/r.bin"), static_cast<size_t>(retries + 1)) << retries;
        EXPECT_EQ(CountContaining(log.Errors(), "/r.bin  "), static_cast<size_t>(retries + 1)) << retries;
        VornDownloadManager::ClearAllDownloads();
    }
    VornDownloadConfig::RetryCount = saved;
}

TEST_F(NetDownload, AbsurdDeclaredSizesAreRefusedBeforeAnyFileIsMade) {
    const std::int64_t sizes[] = {1000000000000LL, 1000000000000000LL, INT64_MAX};
    int index = 0;
    for (std::int64_t size : sizes) {
        for (bool declaredByServer : {true, false}) {
            const std::string path = "/huge" + std::to_string(index++) + ".bin";
            server.AddFile(path, PatternBytes(100, 3));
            HttpRule r;
            r.length = HttpRule::Length::CloseDelimited;
            r.extraHeaders = {{"Content-Length", std::to_string(size)}};
            server.SetRule(path, r);
            VornTest::LogCapture log;
            std::atomic<int> calls{0};
            auto job = VornDownloadManager::DownloadAsync(server.Url(path), save, [&](VornDownloader&) { ++calls; },
                                                          declaredByServer ? 0 : size);
            // The callback runs on the prepare thread once the state is set.
            ASSERT_TRUE(RunUntil([&] { return Ended(job) && calls.load() > 0 && !VornDownloadManager::Working(); }))
                << size;
            EXPECT_EQ(job->State.load(), DownloadState::Failed) << size;
            EXPECT_EQ(calls.load(), 1) << size;
            EXPECT_NE(job->Error().find(std::to_string(size)), std::string::npos) << job->Error();
            EXPECT_FALSE(log.Errors().empty()) << size;
            EXPECT_TRUE(NoLeftovers(path.substr(1))) << size;
            EXPECT_EQ(server.RequestCount(path), declaredByServer ? 1u : 0u) << size;
        }
    }
}

namespace {
std::atomic<int> g_recordWritesOnFrameThread{0};
std::atomic<int> g_recordWrites{0};
std::thread::id g_frameThread;
void CountRecordWrites(const char* point, std::int64_t) {
    if (std::string_view(point) != "after-record-write") return;
    ++g_recordWrites;
    if (std::this_thread::get_id() == g_frameThread) ++g_recordWritesOnFrameThread;
}
}  // namespace

TEST_F(NetDownload, RecordWritesAndSyncsStayOffTheFrameThread) {
    const std::string bytes = PatternBytes(8 * kPart + 5, 31);
    server.AddFile("/off.bin", bytes);
    g_frameThread = std::this_thread::get_id();
    g_recordWrites = 0;
    g_recordWritesOnFrameThread = 0;
    SetCrashHandler(&CountRecordWrites);
    auto job = VornDownloadManager::DownloadAsync(server.Url("/off.bin"), save, nullptr, 0, VornTest::Crc8(bytes));
    const bool finished = Finish(job);
    SetCrashHandler(nullptr);
    ASSERT_TRUE(finished);
    EXPECT_EQ(job->State.load(), DownloadState::Success) << job->Error();
    EXPECT_EQ(ReadFileText(Target("off.bin")), bytes);
    EXPECT_GE(g_recordWrites.load(), 2);  // the new record, then at least one with finished parts
    EXPECT_EQ(g_recordWritesOnFrameThread.load(), 0);
}

// Parts of several write blocks, with blocks in writing while the part reads on: every byte of a
// part is counted once, whether it is being received, on its way to the writer or written, and no
// part reads past its range, in either check mode.
TEST_F(NetDownload, PartsOfSeveralBlocksCountEveryByteOnce) {
    constexpr std::int64_t kBigPart = 600000;
    const std::string bytes = PatternBytes(5 * kBigPart, 41);  // 3 MB: five parts of ~9 blocks
    struct Case {
        const char* name;
        HttpRule rule;
        int requestsPerPart;
        int errorsPerPart;
    };
    auto rule = [](auto edit) {
        HttpRule r;
        edit(r);
        return r;
    };
    const std::vector<Case> cases = {
        {"a correct server", HttpRule{}, 1, 0},
        {"each range cut short three times, then whole",
         rule([](HttpRule& r) {
             r.dropAfterBytes = 150000;
             r.dropFirstPerRange = 3;
         }),
         4, 3},
        // The range's bytes are taken, the rest never read; the attempt fails on the declared length.
        {"one byte appended to each range", rule([](HttpRule& r) { r.appendBytes = 1; }), 1, 1},
        {"bytes appended to each range, no length",
         rule([](HttpRule& r) {
             r.appendBytes = 70000;
             r.length = HttpRule::Length::CloseDelimited;
         }),
         1, 0},
    };
    TestAccess::SetPartSize(kBigPart);
    int index = 0;
    for (const auto& c : cases) {
        for (const CheckType mode : {CheckType::CRC32, CheckType::FileSize}) {
            const std::string path = "/blk" + std::to_string(index++) + ".bin";
            const std::string name = path.substr(1);
            const std::string what = std::string(c.name) + (mode == CheckType::CRC32 ? ", hash mode" : ", size mode");
            server.AddFile(path, bytes);
            server.SetRule(path, c.rule);
            VornDownloadConfig::CheckType = mode;
            TestAccess::ResetDownloads();
            VornTest::LogCapture log;
            auto job = VornDownloadManager::DownloadAsync(server.Url(path), save, nullptr,
                                                          static_cast<std::int64_t>(bytes.size()), VornTest::Crc8(bytes));
            ASSERT_TRUE(Finish(job)) << what;
            EXPECT_EQ(job->State.load(), DownloadState::Success) << what << ": " << job->Error();
            EXPECT_TRUE(ReadFileText(Target(name)) == bytes) << what << ": wrong bytes";
            EXPECT_TRUE(NoLeftovers(name)) << what;
            // Every byte received once: nothing read past a range, nothing fetched twice.
            EXPECT_EQ(VornDownloadManager::TotalDownloadedBytes(), static_cast<std::int64_t>(bytes.size())) << what;
            std::map<std::string, int> perPart;
            for (const auto& r : server.RequestsFor(path)) ++perPart[r.Range().substr(r.Range().find('-') + 1)];
            ASSERT_EQ(perPart.size(), 5u) << what;
            for (const auto& [end, n] : perPart) EXPECT_EQ(n, c.requestsPerPart) << what << ": range ending at " << end;
            EXPECT_EQ(CountContaining(log.Errors(), path + "  "), static_cast<size_t>(5 * c.errorsPerPart)) << what;
            EXPECT_EQ(log.Errors().size(), static_cast<size_t>(5 * c.errorsPerPart)) << what;
            VornDownloadManager::ClearAllDownloads();
        }
    }
}

// The same at the part size users meet: three parts of the default size.
TEST_F(NetDownload, DefaultSizedPartsAreFetchedOnceEach) {
    TestAccess::SetPartSize(0);
    const std::string bytes = PatternBytes(2 * static_cast<size_t>(VornDownloadConfig::PartSize) + 70001, 42);
    server.AddFile("/user.bin", bytes);
    for (const CheckType mode : {CheckType::CRC32, CheckType::FileSize}) {
        VornDownloadConfig::CheckType = mode;
        TestAccess::ResetDownloads();
        server.ClearLog();
        VornTest::LogCapture log;
        auto job = VornDownloadManager::DownloadAsync(server.Url("/user.bin"), save, nullptr,
                                                      static_cast<std::int64_t>(bytes.size()), VornTest::Crc8(bytes));
        ASSERT_TRUE(Finish(job, 120));
        EXPECT_EQ(job->State.load(), DownloadState::Success) << job->Error();
        EXPECT_TRUE(ReadFileText(Target("user.bin")) == bytes) << "wrong bytes";
        EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
        EXPECT_EQ(server.RequestCount("/user.bin"), 3u);
        EXPECT_EQ(VornDownloadManager::TotalDownloadedBytes(), static_cast<std::int64_t>(bytes.size()));
        std::filesystem::remove(Target("user.bin"));
        VornDownloadManager::ClearAllDownloads();
    }
}

// A write of received bytes that fails (a full disk) fails its part and then the job, named as
// the reason, whatever the transfer did after it; the bytes never count as written.
TEST_F(NetDownload, AFailedWriteFailsThePartAndTheJob) {
    constexpr std::int64_t kBigPart = 600000;
    const std::string bytes = PatternBytes(5 * kBigPart, 43);
    struct Case {
        const char* name;
        HttpRule rule;
        std::int64_t faultFrom;
    };
    HttpRule cut;
    cut.dropAfterBytes = 100000;  // after the failing block was handed over, before it is settled
    const std::vector<Case> cases = {
        {"every write fails", HttpRule{}, 0},
        {"the last part's writes fail", HttpRule{}, 4 * kBigPart + 200000},
        {"every write fails and every body is cut short", cut, 0},
    };
    TestAccess::SetPartSize(kBigPart);
    VornDownloadConfig::CheckType = CheckType::FileSize;  // a size check alone cannot see unwritten bytes
    const std::string noSpace = std::strerror(ENOSPC);
    int index = 0;
    for (const auto& c : cases) {
        const std::string path = "/full" + std::to_string(index++) + ".bin";
        const std::string name = path.substr(1);
        server.AddFile(path, bytes);
        server.SetRule(path, c.rule);
        TestAccess::SetWriteFault(c.faultFrom, ENOSPC);
        VornTest::LogCapture log;
        auto job = VornDownloadManager::DownloadAsync(server.Url(path), save, nullptr, static_cast<std::int64_t>(bytes.size()));
        ASSERT_TRUE(Finish(job)) << c.name;
        EXPECT_EQ(job->State.load(), DownloadState::Failed) << c.name;
        EXPECT_NE(job->Error().find(noSpace), std::string::npos) << c.name << ": [" << job->Error() << "]";
        EXPECT_GE(CountContaining(log.Errors(), noSpace), 4u) << c.name;
        EXPECT_EQ(CountContaining(log.Errors(), "Download Error!"), 1u) << c.name;
        EXPECT_FALSE(std::filesystem::exists(Target(name))) << c.name;
        VornDownloadManager::ClearAllDownloads();
        TestAccess::SetWriteFault(0, 0);
        // Once the disk has room the resume fetches what never reached it, and the file is whole.
        server.ClearRules();
        auto again = VornDownloadManager::DownloadAsync(server.Url(path), save, nullptr, static_cast<std::int64_t>(bytes.size()));
        ASSERT_TRUE(Finish(again)) << c.name;
        EXPECT_EQ(again->State.load(), DownloadState::Success) << c.name << ": " << again->Error();
        EXPECT_TRUE(ReadFileText(Target(name)) == bytes) << c.name << ": wrong bytes";
        VornDownloadManager::ClearAllDownloads();
    }
}

// A part that keeps failing names the job's failure by what went wrong first, not by what its
// last attempt met afterwards.
TEST_F(NetDownload, TheFirstFailureOfAPartIsTheJobsReason) {
    const std::string bytes = PatternBytes(5000, 44);
    server.AddFile("/first.bin", bytes);
    HttpRule slow;
    slow.delayMs = 300;  // the last attempt waits at the server while the fault changes
    server.SetRule("/first.bin", slow);
    VornDownloadConfig::CheckType = CheckType::FileSize;
    TestAccess::SetWriteFault(0, ENOSPC);
    VornTest::LogCapture log;
    auto job = VornDownloadManager::DownloadAsync(server.Url("/first.bin"), save, nullptr, static_cast<std::int64_t>(bytes.size()));
    const std::string noSpace = std::strerror(ENOSPC), ioError = std::strerror(EIO);
    ASSERT_TRUE(RunUntil([&] { return CountContaining(log.Errors(), noSpace) >= 3; }));
    TestAccess::SetWriteFault(0, EIO);
    ASSERT_TRUE(Finish(job));
    EXPECT_EQ(job->State.load(), DownloadState::Failed);
    EXPECT_EQ(CountContaining(log.Errors(), ioError), 1u);
    EXPECT_NE(job->Error().find(noSpace), std::string::npos) << job->Error();
}

// The final check in hash mode gives the CRC-32 of the whole temporary file, whichever parts
// were fetched in this run, in an earlier one, or with the check mode changed in between.
TEST_F(NetDownload, TheFinalCheckIsTheCrcOfTheWholeFile) {
    const std::string bytes = PatternBytes(3 * kPart + 100, 45);
    const std::string crc = VornTest::Crc8(bytes);
    server.AddFile("/whole.bin", bytes);
    const std::string url = server.Url("/whole.bin");
    std::filesystem::create_directories(save);
    auto part0OnRecord = [&](const std::string& part0) {
        auto r = FileCachedInfo::Create(url, crc, static_cast<std::int64_t>(bytes.size()), kPart);
        r.UpdateProgress(0, kPart);
        r.MarkFinished(0);
        VornTest::WriteWholeFile(Target("whole.bin.cache"), r.ToText());
        VornTest::WriteWholeFile(Target("whole.bin.tmp"), part0 + std::string(bytes.size() - part0.size(), '\0'));
    };
    auto size = static_cast<std::int64_t>(bytes.size());

    // A part on record from an earlier run is read from the file: right bytes pass...
    part0OnRecord(bytes.substr(0, kPart));
    auto resumed = VornDownloadManager::DownloadAsync(url, save, nullptr, size, crc);
    ASSERT_TRUE(Finish(resumed));
    EXPECT_EQ(resumed->State.load(), DownloadState::Success) << resumed->Error();
    EXPECT_EQ(ReadFileText(Target("whole.bin")), bytes);
    VornDownloadManager::ClearAllDownloads();

    // ...and wrong ones fail with the CRC of what the file holds.
    std::filesystem::remove(Target("whole.bin"));
    const std::string wrong(kPart, 'w');
    part0OnRecord(wrong);
    auto damaged = VornDownloadManager::DownloadAsync(url, save, nullptr, size, crc);
    ASSERT_TRUE(Finish(damaged));
    EXPECT_EQ(damaged->State.load(), DownloadState::Failed);
    EXPECT_NE(damaged->Error().find("下载hash: " + VornTest::Crc8(wrong + bytes.substr(kPart)) + "  记录hash: " + crc),
              std::string::npos)
        << damaged->Error();
    VornDownloadManager::ClearAllDownloads();

    // A byte spoilt in transfer: the CRC named is that of the bytes received.
    std::string spoilt = bytes;
    spoilt[2 * kPart + 7] ^= static_cast<char>(0xFF);
    HttpRule corrupt;
    corrupt.corruptOffset = 2 * kPart + 7;
    server.SetRule("/whole.bin", corrupt);
    auto bad = VornDownloadManager::DownloadAsync(url, save, nullptr, size, crc);
    ASSERT_TRUE(Finish(bad));
    EXPECT_EQ(bad->State.load(), DownloadState::Failed);
    EXPECT_NE(bad->Error().find("下载hash: " + VornTest::Crc8(spoilt) + "  "), std::string::npos) << bad->Error();
    VornDownloadManager::ClearAllDownloads();
    server.ClearRules();

    // Parts started in size mode keep no CRC; the check made in hash mode reads them.
    HttpRule slow;
    slow.trickleBytes = 4096;
    slow.tricklePauseMs = 5;
    server.SetRule("/whole.bin", slow);
    VornDownloadConfig::CheckType = CheckType::FileSize;
    auto switched = VornDownloadManager::DownloadAsync(url, save, nullptr, size, crc);
    ASSERT_TRUE(RunUntil([&] { return switched->State.load() == DownloadState::Progressing; }));
    VornDownloadConfig::CheckType = CheckType::CRC32;
    ASSERT_TRUE(Finish(switched));
    EXPECT_EQ(switched->State.load(), DownloadState::Success) << switched->Error();
    EXPECT_EQ(ReadFileText(Target("whole.bin")), bytes);
}
