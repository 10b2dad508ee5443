/*
 * Runs the atomic file writer and the sweep of stale temporaries against real files, links, a fifo
 * and folders, each test in a temporary directory of its own. The tests lay out a table of cases,
 * make the call for the rows and then look at the disk itself: contents, kind of entry, inode and
 * leftover temporaries. Refusals are expected as std::system_error with a text that names the path
 * the caller passed, not the one a link leads to. Two helpers supply the inode of a path and the
 * search for temporaries.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/AtomicFile.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

TEST(AtomicFile, ReplacesOnlyWhatIsARegularFileOrALinkToOne) {
    VornTest::TempDir dir;
    const fs::path file = dir.Path() / "file", fileLink = dir.Path() / "file-link", fifo = dir.Path() / "fifo",
                   folder = dir.Path() / "folder", folderLink = dir.Path() / "folder-link";
    Engine::WriteFileAtomically(file.string(), "old", 3);
    fs::create_symlink(file, fileLink);
    // Opening a fifo for writing waits until a reader comes, so the refusal has to come from the
    // type of the target, not from trying to open it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(folder);
    fs::create_symlink(folder, folderLink);

    struct Case {
        fs::path target;
        bool written;
    } cases[] = {
        {dir.Path() / "new", true}, {file, true}, {fileLink, true},
        {fifo, false}, {folder, false}, {folderLink, false},
    };
    for (const Case& c : cases) {
        // symlink_status does not follow links. For folderLink it gives "symlink", so the
        // comparison after the refusal shows that the link itself was not replaced.
        const fs::file_type before = fs::symlink_status(c.target).type();
        if (c.written) {
            Engine::WriteFileAtomically(c.target.string(), "new", 3);
            EXPECT_EQ(VornTest::ReadFileText(c.target), "new") << c.target;
            continue;
        }
        try {
            Engine::WriteFileAtomically(c.target.string(), "new", 3);
            ADD_FAILURE() << c.target;
        } catch (const std::system_error& e) {
            // The path in front of the text is the one passed in. For folderLink that is the link,
            // not the folder behind it.
            EXPECT_NE(std::string(e.what()).find(c.target.string() + " exists and is not a regular file"),
                      std::string::npos)
                << e.what();
        }
        EXPECT_EQ(fs::symlink_status(c.target).type(), before) << c.target;
    }
    // folderLink leads here too, so this also catches a write that went through the link into the
    // folder.
    EXPECT_TRUE(fs::is_empty(folder));
    // Nothing is left beside a refused target.
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

namespace {

// With followLinks the inode is that of the file at the end of the links, without it that of the
// link itself. A failed call is recorded as a test failure but does not stop the test; st starts
// zeroed, so 0 is returned then.
ino_t InodeOf(const fs::path& p, bool followLinks) {
    struct stat st {};
    EXPECT_EQ(followLinks ? stat(p.c_str(), &st) : lstat(p.c_str(), &st), 0) << p;
    return st.st_ino;
}

// Looks only at the names directly in the folder, not in folders below it. An empty folder gives
// true.
bool NoTemporaryIn(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".tmp.") != std::string::npos) return false;
    return true;
}

}  // namespace

TEST(AtomicFile, WritesTheFileALinkNamesAndKeepsTheLink) {
    VornTest::TempDir dir;
    const fs::path links = dir.Path() / "links", store = dir.Path() / "store", chain = dir.Path() / "chain";
    for (const fs::path& folder : {links, store, chain}) fs::create_directories(folder);
    struct Case {
        const char* what;
        fs::path link;                                    // the path written
        // A relative text counts from the folder that holds the link: "../store/config.json" in
        // links leads to store/config.json.
        std::vector<std::pair<fs::path, fs::path>> made;  // link and its text, made in this order
        fs::path file;                                    // the file the link names in the end
        bool fileExists;
    } cases[] = {
        {"relative link", links / "config.json", {{links / "config.json", "../store/config.json"}},
         store / "config.json", true},
        {"absolute link", links / "abs.json", {{links / "abs.json", store / "abs.json"}}, store / "abs.json", true},
        {"chain of relative links in other folders", links / "first.json",
         {{chain / "second.json", "../store/chained.json"}, {links / "first.json", "../chain/second.json"}},
         store / "chained.json", true},
        {"dangling link", links / "new.json", {{links / "new.json", "../store/new.json"}}, store / "new.json", false},
    };
    for (const Case& c : cases) {
        // The old file gives the rename something to replace. The dangling row skips this, so the
        // write has to create the file at the place the link names.
        if (c.fileExists) Engine::WriteFileAtomically(c.file.string(), "old", 3);
        // create_symlink takes the text first and the link second, the reverse of the order in the
        // pair.
        for (const auto& [link, text] : c.made) fs::create_symlink(text, link);
        std::vector<ino_t> linkInodes;
        // Taken once the links stand and before the write. A link that was removed and made again
        // with the same text would pass the text check, but its inode can give it away.
        for (const auto& made : c.made) linkInodes.push_back(InodeOf(made.first, false));
        const ino_t before = c.fileExists ? InodeOf(c.file, true) : 0;

        Engine::WriteFileAtomically(c.link.string(), "new", 3, 0640);
        for (std::size_t i = 0; i < c.made.size(); ++i) {
            const auto& [link, text] = c.made[i];
            // Must stop the test on failure, since read_symlink throws for anything that is not a
            // link.
            ASSERT_TRUE(fs::is_symlink(link)) << c.what << ": " << link;
            EXPECT_EQ(fs::read_symlink(link), text) << c.what;
            EXPECT_EQ(InodeOf(link, false), linkInodes[i]) << c.what;
        }
        EXPECT_EQ(VornTest::ReadFileText(c.file), "new") << c.what;
        // The status is taken without following links, so a link put in the place of the file
        // would fail here.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.file))) << c.what;
        // Replaced whole by a rename, never written in place.
        if (c.fileExists) {
            // The old file still holds its inode while the new one is being made, so after a
            // rename the two numbers have to differ. A file written in place would keep its
            // number.
            EXPECT_NE(InodeOf(c.file, true), before) << c.what;
        }
    }
    // A temporary could be left beside the link, beside the final file or beside a link in the
    // middle of the chain, so all three folders are searched.
    for (const fs::path& folder : {links, store, chain}) EXPECT_TRUE(NoTemporaryIn(folder)) << folder;
}

TEST(AtomicFile, RefusesALinkItCannotFollowAndKeepsIt) {
    VornTest::TempDir dir;
    const fs::path loopA = dir.Path() / "loop-a", loopB = dir.Path() / "loop-b", deep = dir.Path() / "deep",
                   toFolder = dir.Path() / "to-folder";
    // The two links name each other, so following either one never reaches a file.
    fs::create_symlink("loop-b", loopA);
    fs::create_symlink("loop-a", loopB);
    fs::create_directories(dir.Path() / "folder");
    fs::create_symlink("folder", toFolder);
    // A chain longer than any system follows.
    fs::path next = dir.Path() / "end";
    // hop0 names "end", hop1 names hop0, and so on up to hop49. With deep on top that makes 51
    // links to follow, and "end" itself is never created.
    for (int i = 0; i < 50; ++i) {
        fs::path link = dir.Path() / ("hop" + std::to_string(i));
        fs::create_symlink(next.filename(), link);
        next = link;
    }
    fs::create_symlink(next.filename(), deep);
    struct Case {
        fs::path target;
        const char* problem;
    } cases[] = {
        {loopA, "Too many levels of symbolic links"},
        {deep, "Too many levels of symbolic links"},
        {toFolder, "exists and is not a regular file"},
    };
    for (const Case& c : cases) {
        try {
            Engine::WriteFileAtomically(c.target.string(), "new", 3);
            ADD_FAILURE() << c.target;
        } catch (const std::system_error& e) {
            // For deep this asks for the name the caller gave, not that of the hop where the
            // following stopped.
            EXPECT_NE(std::string(e.what()).find(c.target.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
        }
        // is_symlink looks at the entry itself, so it also works for the loop, which cannot be
        // resolved.
        EXPECT_TRUE(fs::is_symlink(c.target)) << c.target;
    }
    // Had the writer walked the whole chain, it would have created this file.
    EXPECT_FALSE(fs::exists(dir.Path() / "end"));
    EXPECT_TRUE(fs::is_empty(dir.Path() / "folder"));
    EXPECT_TRUE(NoTemporaryIn(dir.Path()));
}

TEST(AtomicFile, ATemporaryThatCannotBeMadeIsToldByTheTargetsName) {
    VornTest::TempDir dir;
    const fs::path file = dir.Path() / "file", dangling = dir.Path() / "dangling", locked = dir.Path() / "locked";
    Engine::WriteFileAtomically(file.string(), "x", 1);
    // The text counts from the test directory, where there is no folder "missing".
    fs::create_symlink("missing/folder/target", dangling);
    struct Case {
        fs::path target;
        bool createFolders;
    };
    // A vector, because the last row is added only when the user running the test is bound by
    // permissions.
    std::vector<Case> cases = {
        {file / "below-a-file", false},  // the folder is a regular file
        {dangling, true},                // the link names a file in a folder that is not there
    };
    // Permissions hold only for a user other than root.
    if (geteuid() != 0) {
        fs::create_directories(locked);
        // Read and execute let the folder be listed and entered, but without write no entry can be
        // made in it.
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        cases.push_back({locked / "target", true});
    }
    for (const Case& c : cases) {
        try {
            Engine::WriteFileAtomically(c.target.string(), "new", 3, 0666, c.createFolders);
            ADD_FAILURE() << c.target;
        } catch (const std::system_error& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.target.string()), std::string::npos) << what;
            // The caller knows nothing of the temporary's name, so the message must not show it.
            EXPECT_EQ(what.find(".tmp."), std::string::npos) << what;
        }
    }
    EXPECT_TRUE(fs::is_symlink(dangling));
    // The dangling row asks for folders to be created, yet that must not build the folders behind
    // a link.
    EXPECT_FALSE(fs::exists(dir.Path() / "missing"));
    // Gives the owner full rights again before the directory goes out of scope. Under root the
    // folder was never made.
    if (fs::exists(locked)) fs::permissions(locked, fs::perms::owner_all);
}

TEST(AtomicFile, StaleTemporariesOfAFolderAreThoseOfWritersThatDied) {
    VornTest::TempDir dir;
    // The child ends at once, which yields a process id that was real and belongs to no running
    // process. waitpid is needed too: until it is collected, an ended child still counts as an
    // existing process. _exit keeps the child from running the exit handlers it shares with the
    // test program.
    pid_t ended = fork();
    if (ended == 0) _exit(0);
    int status = 0;
    waitpid(ended, &status, 0);
    const std::string dead = std::to_string(ended), live = std::to_string(getpid());
    struct Case {
        // A name is swept only if it is a dot, 16 lowercase hex digits, ".tmp.", the id of a dead
        // process, a dot and a number. The kept rows each break one part: a live id, capital
        // letters, 15 digits, no number at the end, no leading dot, or another shape altogether.
        std::string name;
        bool removed;
    } cases[] = {
        {".0123456789abcdef.tmp." + dead + ".0", true},
        {".fedcba9876543210.tmp." + dead + ".42", true},
        {".0123456789abcdef.tmp." + live + ".0", false},  // its writer may still be at work
        {".0123456789ABCDEF.tmp." + dead + ".0", false},  // no name the writer gives
        {".0123456789abcde.tmp." + dead + ".0", false},
        {".0123456789abcdef.tmp." + dead, false},
        {"x0123456789abcdef.tmp." + dead + ".0", false},
        {".hidden", false},
        {"bundle_0123456789abcdef.bundle", false},
    };
    for (const Case& c : cases) Engine::WriteFileAtomically((dir.Path() / c.name).string(), "x", 1);
    Engine::RemoveStaleTemporaries(dir.Path().string());
    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir.Path() / c.name), !c.removed) << c.name;
    // A folder that does not exist must be passed over without an exception.
    Engine::RemoveStaleTemporaries((dir.Path() / "missing").string());
}
