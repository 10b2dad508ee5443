/*
 * Runs the vornfetch program as a child process against a local HTTP test server, then judges each
 * run by its exit status, the files on disk, the server's request log and, in some tests, its
 * stderr. The first fixture has runs die by SIGKILL at named points or byte counts, then starts a
 * normal run on the same output folder and expects the exact file with no side files. The second
 * covers downloads whose names collide with another file's side files, and command-line values
 * that are out of form or range. Within a test the server and temporary folder are shared by all
 * runs, so loops clear the output folder, and the log where it is checked, before each case.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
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

// The defaults also stand for a child that failed to start or died from a signal other than
// SIGKILL: killed stays false and exitCode stays -1, so neither a kill check nor a check for exit
// code 0 can pass by accident.
struct RunResult {
    bool killed = false;  // ended by SIGKILL
    int exitCode = -1;
};

// Runs vornfetch; its stderr goes to `stderrPath`.
RunResult RunFetch(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                   const std::string& stderrPath = "/dev/null") {
    // The first entry becomes argv[0]. argStore and envStore must be complete before pointers to
    // their strings are collected, because a later insertion could reallocate the vector and leave
    // those pointers dangling.
    std::vector<std::string> argStore = {VORNFETCH_PATH};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    // Inherited VORNFETCH_ variables are dropped, so a crash setting in the caller's shell cannot
    // reach the child. Only the entries in extraEnv can set one.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "VORNFETCH_", 10) != 0) envStore.emplace_back(*e);
    envStore.insert(envStore.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 2 is opened in the child only, and O_TRUNC empties the file, so a reused path
    // holds just the latest run's stderr.
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, VORNFETCH_PATH, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    RunResult result;
    if (rc != 0) return result;
    int status = 0;
    // A signal to the test process can interrupt waitpid, so it is called again on EINTR;
    // otherwise status would be read before the child had ended.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) result.killed = WTERMSIG(status) == SIGKILL;
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

class NetFetchKill : public ::testing::Test {
protected:
    // Also passed as --part-size. The test file has 6 * 16384 + 333 = 98637 bytes, which makes six
    // full parts and a short seventh of 333 bytes, so the uneven tail is covered as well.
    static constexpr std::int64_t kPart = 16384;
    void SetUp() override {
        bytes = VornTest::PatternBytes(6 * kPart + 333, 42);
        server.AddFile("/k/file.bin", bytes);
        HttpRule slow;
        slow.trickleBytes = 4096;
        slow.tricklePauseMs = 1;
        server.SetRule("/k/file.bin", slow);
    }

    // Builds the same command line for killed and resuming runs, so both work on the same target.
    // Hash mode appends the CRC to the URL after '#'; the other mode passes --size-only and a bare
    // URL.
    std::vector<std::string> Args(bool hashMode) const {
        std::vector<std::string> a = {"--out", out, "--fps", "500", "--part-size", std::to_string(kPart)};
        if (!hashMode) a.push_back("--size-only");
        a.push_back(server.Url("/k/file.bin") + (hashMode ? Cat("#", VornTest::Crc8(bytes)) : std::string()));
        return a;
    }

    // A folder that does not exist is no error for remove_all, so this may be called before the
    // first run.
    void Reset() { std::filesystem::remove_all(out); }

    // After the kills, one plain run completes the file byte for byte and leaves nothing behind.
    void ExpectResumes(bool hashMode, const std::string& label) {
        // The empty extra environment means no crash setting is passed, so this run has to end by
        // itself with exit code 0.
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
    // Initialised from dir, so it must stay declared after it: members are initialised in
    // declaration order.
    std::string out = dir / "fetch";
    std::string bytes;
};

}  // namespace

TEST_F(NetFetchKill, PlainRunSucceedsAndWrongCrcFails) {
    RunResult r = RunFetch(Args(true), {});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(VornTest::ReadFileText(out + "/file.bin"), bytes);
    Reset();
    // The CRC here is well formed but wrong, so the run gets as far as a failed download and exits
    // with 1. The malformed values below exit with 2 instead.
    RunResult bad = RunFetch({"--out", out, "--part-size", "16384", server.Url("/k/file.bin") + "#00000000"}, {});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(out + "/file.bin"));
    // A CRC argument that is no CRC-32 text is refused before any request.
    for (const char* crc : {"#zzzz", "#", "#123456789", "#12 4"}) {
        Reset();
        // Requests from the runs above are still in the log and would make the emptiness check
        // below fail.
        server.ClearLog();
        RunResult refused = RunFetch({"--out", out, server.Url("/k/file.bin") + crc}, {});
        EXPECT_EQ(refused.exitCode, 2) << crc;
        EXPECT_TRUE(server.Requests().empty()) << crc;
        EXPECT_FALSE(std::filesystem::exists(out + "/file.bin")) << crc;
    }
}

TEST_F(NetFetchKill, KilledAtEveryCrashPointResumesByteExact) {
    // Each entry is passed unchanged as the value of VORNFETCH_CRASH. Seven points in two modes
    // give 14 kill-and-resume cases.
    const std::vector<std::string> points = {
        "mid-record-write:1",  "mid-record-write:3",   "after-record-write:1", "after-record-write:4",
        "after-part-finished:1", "after-part-finished:6", "after-final-rename:1",
    };
    for (bool hashMode : {true, false}) {
        for (const auto& point : points) {
            const std::string label = Cat(point, hashMode ? " hash" : " size");
            Reset();
            RunResult killed = RunFetch(Args(hashMode), {Cat("VORNFETCH_CRASH=", point)});
            // A run that ends normally means its crash point was never reached, and the resume
            // check would then prove nothing. The exit code in the message helps to tell this
            // apart from a failed start.
            EXPECT_TRUE(killed.killed) << label << " exit " << killed.exitCode;
            ExpectResumes(hashMode, label);
        }
    }
}

TEST_F(NetFetchKill, KilledAtRandomByteCountsResumesByteExact) {
    // The fixed seed repeats the same draws on every run with the same standard library, so a
    // failing round can be reproduced.
    std::mt19937 rng(20270101);
    // The upper bound is 98636, one less than the file size, so a run that starts from an empty
    // folder cannot finish before its byte count is reached.
    std::uniform_int_distribution<std::int64_t> at(1, static_cast<std::int64_t>(6 * kPart + 332));
    for (bool hashMode : {true, false}) {
        for (int round = 0; round < 4; ++round) {
            // Cleared once per round and not between the kills, so the second kill hits a run that
            // is already resuming.
            Reset();
            // Two kills in a row, then the resume.
            for (int kill = 0; kill < 2; ++kill) {
                const std::int64_t n = at(rng);
                RunResult r = RunFetch(Args(hashMode), {Cat("VORNFETCH_CRASH_BYTES=", std::to_string(n))});
                // Only the first run must die. If it had left five parts done (81920 bytes), 16717
                // would remain, and a second draw of 50000 would never be reached.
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

namespace {

// A final newline adds no empty last line, while empty lines in between are kept: "a\n\nb\n" gives
// "a", "" and "b". Without a last newline, find returns npos, min cuts it to the text size, and
// begin then passes the end and stops the loop.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = std::min(text.find('\n', begin), text.size());
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

// The size check comes first because the subtraction would wrap around for a tail longer than the
// text.
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class NetFetch : public ::testing::Test {
protected:
    VornTest::HttpTestServer server;
    VornTest::TempDir dir;
    std::string out = dir / "fetch";
    std::string errPath = dir / "stderr.txt";
};

}  // namespace

TEST_F(NetFetch, FileThatIsAnotherFilesSideFileIsRefusedInEitherOrder) {
    struct Case {
        const char* suffix;
        bool targetFirst;
    };
    int n = 0;
    for (const Case& c : {Case{".tmp", true}, Case{".tmp", false}, Case{".cache", true}, Case{".cache", false}}) {
        const std::string label = std::string(c.suffix) + (c.targetFirst ? " target first" : " side file first");
        std::filesystem::remove_all(out);
        server.ClearLog();
        // The number gives each case its own server paths. It is incremented here, so the first
        // case is s0.bin with pattern arguments 61 and 81, and the next is s1.bin with 62 and 82.
        std::string name = "s";
        name += std::to_string(n++);
        name += ".bin";
        // With ".tmp" the second download is called s0.bin.tmp, the same name s0.bin would use for
        // its own side file in the same output folder.
        const std::string sideName = name + c.suffix;
        const std::string mainBytes = VornTest::PatternBytes(5 * 16384 + 7, 60 + n);
        const std::string sideBytes = VornTest::PatternBytes(5 * 16384 + 7, 80 + n);
        server.AddFile("/f/" + name, mainBytes);
        server.AddFile("/x/" + sideName, sideBytes);
        const std::string mainArg = Cat(server.Url("/f/" + name), Cat("#", VornTest::Crc8(mainBytes)));
        const std::string sideArg = Cat(server.Url("/x/" + sideName), Cat("#", VornTest::Crc8(sideBytes)));
        std::vector<std::string> args = {"--out", out, "--fps", "500", "--part-size", "16384"};
        args.push_back(c.targetFirst ? mainArg : sideArg);
        args.push_back(c.targetFirst ? sideArg : mainArg);

        // Both URLs go to a single run. The one named first must succeed and the other must fail,
        // which makes the exit code 1 although one file arrived.
        RunResult r = RunFetch(args, {}, errPath);
        EXPECT_FALSE(r.killed) << label;
        EXPECT_EQ(r.exitCode, 1) << label;
        const std::string firstName = c.targetFirst ? name : sideName;
        const std::string secondName = c.targetFirst ? sideName : name;
        // Compared inside EXPECT_TRUE so that a failure does not print two strings of about 80 KB.
        EXPECT_TRUE(VornTest::ReadFileText(out + "/" + firstName) == (c.targetFirst ? mainBytes : sideBytes)) << label;
        EXPECT_FALSE(std::filesystem::exists(out + "/" + secondName)) << label;
        // The refused file must not be requested at all, so the clash has to be found from the
        // names before its download starts.
        EXPECT_TRUE(server.RequestsFor(c.targetFirst ? "/x/" + sideName : "/f/" + name).empty()) << label;
        const auto lines = Lines(VornTest::ReadFileText(errPath));
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Success " + firstName), lines.end()) << label;
        const std::string failed = "Failed " + secondName + ": Download Error: ";
        // rfind with position 0 can match only at the start of the line, which makes this a prefix
        // test.
        auto refusal = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(failed, 0) == 0; });
        // This has to be an ASSERT, because the next line dereferences the iterator.
        ASSERT_NE(refusal, lines.end()) << label;
        EXPECT_NE(refusal->find("already being downloaded"), std::string::npos) << label << ": " << *refusal;
    }
}

TEST_F(NetFetch, CommandLineValuesOutsideTheirFormAreRefusedBeforeAnyRequest) {
    const std::string bytes = VornTest::PatternBytes(3000, 9);
    server.AddFile("/ok.bin", bytes);
    HttpRule gone;
    gone.status = 404;
    server.SetRule("/gone.bin", gone);
    struct Row {
        std::vector<std::string> options;
        const char* refusal;  // the end of the first stderr line; null for a command line that is taken
    };
    // The rows sit on both sides of each limit: for --fps, 0 and 10001 are refused while 10000 is
    // taken. Numbers too large for 64 bits must be reported as out of range, not as malformed;
    // 18446744073709551616 is 2^64, which would wrap to 0. The --part-size texts leave out the
    // option name, which works because only the end of the line is compared.
    const Row rows[] = {
        {{"--out", ""}, "--out: the folder name must not be empty"},
        {{"--fps", "2.5"}, "--fps: Value 2.5 must be a whole number from 1 to 10000"},
        {{"--fps", "abc"}, "--fps: Value abc must be a whole number from 1 to 10000"},
        {{"--fps", "0"}, "--fps: Value 0 not in range 1 to 10000"},
        {{"--fps", "10001"}, "--fps: Value 10001 not in range 1 to 10000"},
        {{"--limit", "99999999999999999999"}, "--limit: Value 99999999999999999999 not in range 1 to 9223372036854775807"},
        {{"--limit", "-99999999999999999999"}, "--limit: Value -99999999999999999999 not in range 1 to 9223372036854775807"},
        {{"--limit", "0"}, "--limit: Value 0 not in range 1 to 9223372036854775807"},
        {{"--limit", "1.5"}, "--limit: Value 1.5 must be a whole number from 1 to 9223372036854775807"},
        {{"--part-size", "0"}, "Value 0 not in range 1 to 9223372036854775807"},
        {{"--part-size", "18446744073709551616"}, "Value 18446744073709551616 not in range 1 to 9223372036854775807"},
        {{"--fps", "10000"}, nullptr},
        {{"--limit", "9223372036854775807"}, nullptr},
        {{"--limit", "1000000", "--part-size", "1000"}, nullptr},
    };
    for (const Row& row : rows) {
        std::string label;
        for (const auto& o : row.options) label += "[" + o + "] ";
        std::filesystem::remove_all(out);
        server.ClearLog();
        std::vector<std::string> args = row.options;
        // Rows that do not test --out get the temporary folder put in front, so {"--fps", "0"}
        // becomes --out, the folder, --fps, 0 and then the URL.
        if (std::find(args.begin(), args.end(), "--out") == args.end()) args.insert(args.begin(), {"--out", out});
        // A refused command line must never reach the server; one that is taken fetches a file.
        args.push_back(server.Url(row.refusal ? "/gone.bin" : "/ok.bin"));
        RunResult r = RunFetch(args, {}, errPath);
        EXPECT_FALSE(r.killed) << label;
        const std::string err = VornTest::ReadFileText(errPath);
        if (!row.refusal) {
            EXPECT_EQ(r.exitCode, 0) << label << err;
            EXPECT_TRUE(VornTest::ReadFileText(out + "/ok.bin") == bytes) << label;
            continue;
        }
        EXPECT_NE(r.exitCode, 0) << label;
        EXPECT_TRUE(server.Requests().empty()) << label;
        // The folder was removed at the top of the loop, so this shows that a refused command line
        // does not even create it.
        EXPECT_FALSE(std::filesystem::exists(out)) << label;
        const auto lines = Lines(err);
        // Stops the test on empty stderr, since lines[0] is read next.
        ASSERT_FALSE(lines.empty()) << label;
        EXPECT_TRUE(EndsWith(lines[0], row.refusal)) << label << "\n" << lines[0];
        for (const auto& line : lines) EXPECT_LT(line.size(), 120u) << label << line;
    }
}
