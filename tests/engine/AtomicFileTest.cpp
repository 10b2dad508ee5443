#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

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
            EXPECT_NE(std::string(e.what()).find(c.target.string() + " exists and is not a regular file"),
                      std::string::npos)
                << e.what();
        }
        EXPECT_EQ(fs::symlink_status(c.target).type(), before) << c.target;
    }
    EXPECT_TRUE(fs::is_empty(folder));
    // Nothing is left beside a refused target.
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}
