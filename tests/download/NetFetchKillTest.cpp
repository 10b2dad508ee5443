#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "DownloadTestFixture.h"

#ifndef VORNFETCH_PATH
#error "VORNFETCH_PATH names the vornfetch program"
#endif

extern char** environ;

namespace {

using VornTest::HttpRule;

// Appends in place (GCC 12 warns falsely on literal + temporary string).
std::string Cat(std::string a, const std::string& b) {
    a += b;
    return a;
}

struct RunResult {
    bool killed = false;  // ended by SIGKILL
    int exitCode = -1;
};

RunResult RunFetch(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
    std::vector<std::string> argStore = {VORNFETCH_PATH};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "VORNFETCH_", 10) != 0) envStore.emplace_back(*e);
    envStore.insert(envStore.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, VORNFETCH_PATH, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    RunResult result;
    if (rc != 0) return result;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) result.killed = WTERMSIG(status) == SIGKILL;
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

class NetFetchKill : public ::testing::Test {
protected:
    static constexpr std::int64_t kPart = 16384;
    void SetUp() override {
        bytes = VornTest::PatternBytes(6 * kPart + 333, 42);
        server.AddFile("/k/file.bin", bytes);
        HttpRule slow;
        slow.trickleBytes = 4096;
        slow.tricklePauseMs = 1;
        server.SetRule("/k/file.bin", slow);
    }

    std::vector<std::string> Args(bool hashMode) const {
        std::vector<std::string> a = {"--out", out, "--fps", "500", "--part-size", std::to_string(kPart)};
        if (!hashMode) a.push_back("--size-only");
        a.push_back(server.Url("/k/file.bin") + (hashMode ? Cat("#", VornTest::Crc8(bytes)) : std::string()));
        return a;
    }

    void Reset() { std::filesystem::remove_all(out); }

    // After the kills, one plain run completes the file byte for byte and leaves nothing behind.
    void ExpectResumes(bool hashMode, const std::string& label) {
        RunResult r = RunFetch(Args(hashMode), {});
        EXPECT_FALSE(r.killed) << label;
        EXPECT_EQ(r.exitCode, 0) << label;
        const std::string target = out + "/file.bin";
        EXPECT_EQ(VornTest::ReadFileText(target), bytes) << label;
        for (const char* suffix : {".tmp", ".cache", ".cache.new"})
            EXPECT_FALSE(std::filesystem::exists(target + suffix)) << label << " left " << suffix;
    }

    VornTest::HttpTestServer server;
    VornTest::TempDir dir;
    std::string out = dir / "fetch";
    std::string bytes;
};

}  // namespace

TEST_F(NetFetchKill, PlainRunSucceedsAndWrongCrcFails) {
    RunResult r = RunFetch(Args(true), {});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(VornTest::ReadFileText(out + "/file.bin"), bytes);
    Reset();
    RunResult bad = RunFetch({"--out", out, "--part-size", "16384", server.Url("/k/file.bin") + "#00000000"}, {});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(out + "/file.bin"));
    // A CRC argument that is no CRC-32 text is refused before any request.
    for (const char* crc : {"#zzzz", "#", "#123456789", "#12 4"}) {
        Reset();
        server.ClearLog();
        RunResult refused = RunFetch({"--out", out, server.Url("/k/file.bin") + crc}, {});
        EXPECT_EQ(refused.exitCode, 2) << crc;
        EXPECT_TRUE(server.Requests().empty()) << crc;
        EXPECT_FALSE(std::filesystem::exists(out + "/file.bin")) << crc;
    }
}

TEST_F(NetFetchKill, KilledAtEveryCrashPointResumesByteExact) {
    const std::vector<std::string> points = {
        "mid-record-write:1",  "mid-record-write:3",   "after-record-write:1", "after-record-write:4",
        "after-part-finished:1", "after-part-finished:6", "after-final-rename:1",
    };
    for (bool hashMode : {true, false}) {
        for (const auto& point : points) {
            const std::string label = Cat(point, hashMode ? " hash" : " size");
            Reset();
            RunResult killed = RunFetch(Args(hashMode), {Cat("VORNFETCH_CRASH=", point)});
            EXPECT_TRUE(killed.killed) << label << " exit " << killed.exitCode;
            ExpectResumes(hashMode, label);
        }
    }
}

TEST_F(NetFetchKill, KilledAtRandomByteCountsResumesByteExact) {
    std::mt19937 rng(20270101);
    std::uniform_int_distribution<std::int64_t> at(1, static_cast<std::int64_t>(6 * kPart + 332));
    for (bool hashMode : {true, false}) {
        for (int round = 0; round < 4; ++round) {
            Reset();
            // Two kills in a row, then the resume.
            for (int kill = 0; kill < 2; ++kill) {
                const std::int64_t n = at(rng);
                RunResult r = RunFetch(Args(hashMode), {Cat("VORNFETCH_CRASH_BYTES=", std::to_string(n))});
                if (kill == 0) {
                    EXPECT_TRUE(r.killed) << n;
                }
                if (!r.killed) {
                    EXPECT_EQ(r.exitCode, 0);  // the resumed run may need fewer bytes than n
                }
            }
            ExpectResumes(hashMode, Cat(hashMode ? "hash round " : "size round ", std::to_string(round)));
        }
    }
}
