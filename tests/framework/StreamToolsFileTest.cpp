/*
 * Exercises reading, writing and Base64 conversion in StreamTools against real files in a
 * temporary folder. Written files are mostly read back through an independent helper, so a mistake
 * shared by the class's own reader and writer would still show. Counting the folder's entries
 * reveals leftover temporaries. Failures are provoked by a file in place of a folder, a folder in
 * place of a file, and a process-wide file-size limit that must be lifted before results are
 * reported.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "support/FileContents.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "framework/StreamTools.h"

using VornSys::Tools::StreamTools;
using VornTest::ReadFileText;
namespace fs = std::filesystem;

namespace {

// Binary mode and an explicit length store the bytes unchanged, zero bytes included, without going
// through the code under test.
void PutRaw(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Folders count as entries as well as files, at every depth, so expected totals must include them.
std::size_t FilesIn(const fs::path& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::recursive_directory_iterator(dir)) ++n;
    return n;
}

}  // namespace

// The text reader cannot tell a missing file from an empty one, since both give "". The byte
// reader can, through its empty optional.
TEST(StreamTools, MissingFilesReadAsEmptyResults) {
    VornTest::TempDir dir;
    EXPECT_EQ(StreamTools::ReadFile(dir / "none"), "");
    EXPECT_FALSE(StreamTools::ReadByteFile(dir / "none").has_value());
    // A folder is not a file.
    EXPECT_EQ(StreamTools::ReadFile(dir.Path().string()), "");
}

TEST(StreamTools, WriteFileCreatesFoldersAndReplacesWhole) {
    VornTest::TempDir dir;
    std::string path = dir / "a/b/c.txt";
    StreamTools::WriteFile(path, "a much longer first text");
    // Shorter than the first text on purpose: overwriting in place without truncation would leave
    // the old tail behind.
    StreamTools::WriteFile(path, "short ü");
    EXPECT_EQ(ReadFileText(path), "short ü");  // no byte-order mark, nothing of the old text
    EXPECT_EQ(StreamTools::ReadFile(path), "short ü");
    EXPECT_EQ(FilesIn(dir.Path()), 3u);  // a, a/b, c.txt: no temporary left behind
}

TEST(StreamTools, PathWithoutFolderPartWritesInWorkingFolder) {
    VornTest::TempDir dir;
    auto old = fs::current_path();
    // The working folder belongs to the whole process, so it is put back before the checks and
    // before the temporary folder is removed.
    fs::current_path(dir.Path());
    StreamTools::WriteFile("plain.txt", "x");
    EXPECT_TRUE(StreamTools::WriteByteFile("plain.bin", std::string_view("y")));
    fs::current_path(old);
    EXPECT_EQ(ReadFileText(dir / "plain.txt"), "x");
    EXPECT_EQ(ReadFileText(dir / "plain.bin"), "y");
}

TEST(StreamTools, ReadFileHonoursByteOrderMarks) {
    VornTest::TempDir dir;
    // Inputs with zero bytes carry an explicit length, because a plain literal would end at the
    // first zero. The UTF-32 little-endian mark begins with the two bytes of the UTF-16 one, so
    // the longer mark must be recognised first. In the odd-length rows, 5 bytes are a 2-byte mark,
    // one whole unit for "h" and a single left-over byte, which becomes one replacement character.
    struct Case {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"\xEF\xBB\xBFhi", "hi"},
        {std::string("\xFF\xFEh\0i\0", 6), "hi"},
        {std::string("\xFE\xFF\0h\0i", 6), "hi"},
        {std::string("\xFF\xFE\0\0h\0\0\0", 8), "h"},
        {std::string("\xFF\xFE=\xD8\0\xDE", 6), "\xF0\x9F\x98\x80"},  // surrogate pair
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},                            // invalid UTF-8
        {"a\xE0\x80\xAF" "b", "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "b"},  // overlong three-byte '/'
        {"\xE0\x9F\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},        // overlong U+07FF
        {std::string("\xFF\xFEh\0i", 5), "h\xEF\xBF\xBD"},               // UTF-16 of odd length
        {std::string("\xFE\xFF\0h\0", 5), "h\xEF\xBF\xBD"},
        {"", ""},
    };
    for (const Case& c : cases) {
        PutRaw(dir / "t.txt", c.bytes);
        EXPECT_EQ(StreamTools::ReadFile(dir / "t.txt"), c.text);
    }
}

TEST(StreamTools, ByteFilesRoundTrip) {
    VornTest::TempDir dir;
    // Zeros at both ends and a 255 would expose a reader that stops at a zero byte or treats the
    // content as text.
    std::vector<std::uint8_t> bytes{0, 1, 2, 255, 0};
    EXPECT_TRUE(StreamTools::WriteByteFile(dir / "x/y.bin", bytes));
    EXPECT_EQ(StreamTools::ReadByteFile(dir / "x/y.bin"), bytes);
    EXPECT_TRUE(StreamTools::WriteByteFile(dir / "t.bin", std::string_view("héllo")));
    EXPECT_EQ(ReadFileText(dir / "t.bin"), "héllo");
    // A bounded read gives the first bytes only, or all of a shorter file.
    EXPECT_EQ(StreamTools::ReadByteFile(dir / "x/y.bin", 3), std::vector<std::uint8_t>({0, 1, 2}));
    EXPECT_EQ(StreamTools::ReadByteFile(dir / "x/y.bin", 10), bytes);
    EXPECT_FALSE(StreamTools::ReadByteFile(dir / "none", 3).has_value());
}

TEST(StreamTools, FailedByteWriteLogsAndKeepsOldFile) {
    VornTest::TempDir dir;
    std::string blocker = dir / "blocker";
    PutRaw(blocker, "a file where a folder should be");
    VornTest::LogCapture log;
    // A folder cannot be created beneath a regular file. The byte writer turns the exception into
    // false and one log line, while the text writer below lets it reach the caller.
    EXPECT_FALSE(StreamTools::WriteByteFile(blocker + "/sub/x.bin", std::string_view("x")));
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("filesystem_error"), std::string::npos) << log.Errors()[0];
    EXPECT_THROW(StreamTools::WriteFile(blocker + "/sub/x.txt", "x"), std::exception);

    // A write that cannot finish (the target is a folder) leaves the old content and no temporary.
    std::string target = dir / "keep.txt";
    StreamTools::WriteFile(target, "old");
    fs::create_directory(dir / "folder");
    EXPECT_FALSE(StreamTools::WriteByteFile(dir / "folder", std::string_view("new")));
    EXPECT_EQ(ReadFileText(target), "old");
    EXPECT_EQ(FilesIn(dir.Path()), 3u);  // blocker, keep.txt, folder
}

TEST(StreamTools, WriteThatRunsOutOfSpaceKeepsOldFile) {
    // A file-size limit makes write() fail part-way, as a full disk does.
    VornTest::TempDir dir;
    std::string target = dir / "keep.txt";
    StreamTools::WriteFile(target, "old");
    // The default action of this signal ends the process. Ignored, it lets write() return an error
    // that the code can handle.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Lowers the soft limit alone, as the unchanged hard limit allows it to be raised again. The
    // 32-byte texts below do not fit in 8 bytes.
    small.rlim_cur = 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    VornTest::LogCapture log;
    // Outcomes are kept in variables and checked after the limit is lifted, since the limit also
    // covers test output redirected to a file.
    bool ok = StreamTools::WriteByteFile(target, std::string_view("a new text longer than the limit"));
    bool threw = false;
    try {
        StreamTools::WriteFile(target, "a new text longer than the limit");
    } catch (const std::system_error&) {
        threw = true;
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(threw);
    // One line for two failures: the byte writer logs, the text writer throws instead.
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(ReadFileText(target), "old");
    EXPECT_EQ(FilesIn(dir.Path()), 1u);  // the temporaries are gone
}

TEST(StreamTools, LongestFileNameWritesAndACrashedWritersTemporaryGoesOnTheNextWrite) {
    VornTest::TempDir dir;
    // The name already has the greatest permitted length, so a temporary named by adding a suffix
    // to it could not be created.
    const std::string target = dir / std::string(NAME_MAX, 'n');
    StreamTools::WriteFile(target, "first");
    EXPECT_EQ(StreamTools::ReadFile(target), "first");
    EXPECT_TRUE(StreamTools::WriteByteFile(target, std::string_view("second")));
    EXPECT_EQ(ReadFileText(target), "second");

    // A writer killed part-way (the file-size limit's signal) leaves its temporary behind.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit small{8, 8};
        setrlimit(RLIMIT_FSIZE, &small);
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // Restores the default action so that the signal kills the child in the middle of the
        // write, with no chance to clean up.
        std::signal(SIGXFSZ, SIG_DFL);
        StreamTools::WriteFile(target, "a text longer than the limit");
        // Reached if the write did not kill the child. _exit skips the cleanup inherited from the
        // parent, and the parent then sees a normal exit and fails its check.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    // The target and the dead child's temporary.
    ASSERT_EQ(FilesIn(dir.Path()), 2u);
    EXPECT_EQ(ReadFileText(target), "second");

    // Another file's write leaves it; the next write of the same file removes it.
    StreamTools::WriteFile(dir / "other.txt", "o");
    EXPECT_EQ(FilesIn(dir.Path()), 3u);
    StreamTools::WriteFile(target, "third");
    EXPECT_EQ(ReadFileText(target), "third");
    EXPECT_EQ(FilesIn(dir.Path()), 2u);
}

TEST(StreamTools, Base64) {
    // The texts cover each padding length: "f" is one byte and needs two signs, "fo" and the
    // two-byte "ü" need one, "foo" needs none.
    struct Case {
        const char* text;
        const char* base64;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"ü", "w7w="}};
    for (const Case& c : cases) {
        EXPECT_EQ(StreamTools::ToBase64(c.text), c.base64);
        EXPECT_EQ(StreamTools::FromBase64(c.base64), c.text);
    }
    // White space is skipped around and between groups.
    EXPECT_EQ(StreamTools::FromBase64(" Zm9v\r\nYmFy "), "foobar");
    // Rejected are lengths that are not a multiple of four, a lone symbol carrying less than a
    // byte, a foreign character, and padding anywhere but at the end.
    for (const char* bad : {"Zg=", "Z===", "Zm9v!", "Zg==Zm9v", "=Zg=", "Zm=v", "abc"})
        EXPECT_FALSE(StreamTools::FromBase64(bad).has_value()) << bad;
}
