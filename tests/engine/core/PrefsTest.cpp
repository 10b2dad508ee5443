/*
 * Drives the static Prefs store through set, save, reload and read-back on real files, then checks
 * how the Paths getters answer to overrides and Reset. Prefs keeps its file path and values
 * between calls, so each Prefs test first points SetFilePath at a file in its own TempDir. Setters
 * change memory only, Save writes the file, and both Reload and SetFilePath read it again. Paths
 * is static as well, so its test resets it at both ends.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "support/DecimalCommaLocale.h"
#include "support/FileContents.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace Engine;

using VornTest::ReadFileText;

TEST(Prefs, SaveWritesAtomicallyAndReloads) {
    VornTest::TempDir dir;
    std::string file = dir / "sub/prefs.json";
    Prefs::SetFilePath(file);
    Prefs::SetString("name", "Mira \"v\"");
    Prefs::SetInt("min", INT_MIN);
    Prefs::SetInt("max", INT_MAX);
    Prefs::SetFloat("vol", 0.1f);
    EXPECT_FALSE(std::filesystem::exists(file));  // nothing until Save
    ASSERT_TRUE(Prefs::Save());
    EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
    // Set after Save, so it lives in memory only and Reload has to drop it.
    Prefs::SetString("unsaved", "x");
    Prefs::Reload();
    EXPECT_FALSE(Prefs::HasKey("unsaved"));
    EXPECT_EQ(Prefs::GetString("name"), "Mira \"v\"");
    EXPECT_EQ(Prefs::GetInt("min"), INT_MIN);
    EXPECT_EQ(Prefs::GetInt("max"), INT_MAX);
    EXPECT_EQ(Prefs::GetFloat("vol"), 0.1f);
    // A key read as another type gives the default.
    EXPECT_EQ(Prefs::GetInt("name", 5), 5);
    EXPECT_EQ(Prefs::GetString("max", "d"), "d");
    // An int is not widened to float either: the stored INT_MAX gives the default 2.5.
    EXPECT_EQ(Prefs::GetFloat("max", 2.5f), 2.5f);
    Prefs::DeleteKey("name");
    EXPECT_FALSE(Prefs::HasKey("name"));
    ASSERT_TRUE(Prefs::Save());
    // Setting the same path again loads from disk, which proves that the deletion reached the file
    // and not just memory.
    Prefs::SetFilePath(file);
    EXPECT_FALSE(Prefs::HasKey("name"));
    EXPECT_TRUE(Prefs::HasKey("vol"));
}

TEST(Prefs, NumbersAreLocaleIndependentAndNonFiniteIsRefused) {
    VornTest::TempDir dir;
    std::string file = dir / "prefs.json";
    Prefs::SetFilePath(file);
    // The comma locale covers both Save and Reload, so writing and parsing are each tested under
    // it; the optional lets reset() end it early.
    std::optional<VornTest::DecimalCommaLocale> comma(std::in_place);
    Prefs::SetFloat("f", 1.5f);
    Prefs::SetFloat("nan", NAN);
    Prefs::SetFloat("inf", INFINITY);
    ASSERT_TRUE(Prefs::Save());
    EXPECT_NE(ReadFileText(file).find("1.5"), std::string::npos);
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetFloat("f"), 1.5f);
    comma.reset();
    EXPECT_FALSE(Prefs::HasKey("nan"));
    EXPECT_FALSE(Prefs::HasKey("inf"));
}

TEST(Prefs, DamagedOrOutOfRangeFileContentIsHarmless) {
    VornTest::TempDir dir;
    std::string file = dir / "prefs.json";
    {
        std::ofstream(file) << "{\"big\": 99999999999, \"huge\": 1e300, \"s\": \"ok\"}";
    }
    Prefs::SetFilePath(file);
    // 99999999999 is above INT_MAX (2147483647) and 1e300 is above the largest float (about
    // 3.4e38). Each gives its default, while the rest of the file stays readable.
    EXPECT_EQ(Prefs::GetInt("big", -1), -1);
    EXPECT_EQ(Prefs::GetFloat("huge", -1.0f), -1.0f);
    EXPECT_EQ(Prefs::GetString("s"), "ok");
    {
        std::ofstream(file) << "{not json";
    }
    VornTest::LogCapture log;
    Prefs::SetFilePath(file);
    EXPECT_FALSE(Prefs::HasKey("s"));
    EXPECT_EQ(log.Warnings().size(), 1u);
    EXPECT_EQ(ReadFileText(file), "{not json");  // untouched until Save

    // Content after the object, a NUL byte included, is damage too.
    {
        // The length is explicit because a plain literal would end at the NUL: 10 bytes, the NUL,
        // then 10 more make 21.
        std::ofstream(file, std::ios::binary) << std::string("{\"s\":\"ok\"}\0{\"t\":\"no\"}", 21);
    }
    log.Clear();
    Prefs::SetFilePath(file);
    EXPECT_FALSE(Prefs::HasKey("s"));
    EXPECT_EQ(log.Warnings().size(), 1u);
}

TEST(Prefs, SaveFailureIsReported) {
    VornTest::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "prefs.json");  // a folder in the way
    Prefs::SetFilePath(dir / "prefs.json");
    Prefs::SetInt("a", 1);
    VornTest::LogCapture log;
    EXPECT_FALSE(Prefs::Save());
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json.tmp"));
}

TEST(Paths, DefaultsAndOverrides) {
    Paths::Reset();
    EXPECT_EQ(Paths::StreamingAssetsPath(), Paths::DataPath() + "/StreamingAssets");
    Paths::SetDataPath("/d");
    // The streaming path follows the data path until it is set itself; from then on "/s" wins.
    EXPECT_EQ(Paths::StreamingAssetsPath(), "/d/StreamingAssets");
    Paths::SetStreamingAssetsPath("/s");
    Paths::SetPersistentDataPath("/p");
    Paths::SetTemporaryCachePath("/t");
    EXPECT_EQ(Paths::StreamingAssetsPath(), "/s");
    EXPECT_EQ(Paths::PersistentDataPath(), "/p");
    EXPECT_EQ(Paths::TemporaryCachePath(), "/t");
    Paths::Reset();
    EXPECT_NE(Paths::PersistentDataPath(), "/p");
}
