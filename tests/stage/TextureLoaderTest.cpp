/*
 * Writes pictures into a temporary directory and loads them through TextureLoader, either at once
 * or as tasks that finish while frames run. GetTexture and GetTextureAsync look in a cache keyed
 * by the path string first and store what they load; LoadTextureAsync reads for itself and leaves
 * the cache alone. A path that names no regular file gives null in silence, while data that is
 * read but rejected gives null and one logged error. Character icons live in a second store keyed
 * by id. The loader belongs to the scene, but tasks it started outlive it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "StageFixture.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/ImageConversion.h"
#include "engine/net/WebRequest.h"
#include "stage/TextureLoader.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/JpegFile.h"

using namespace Engine;
using Engine::Gfx::Color;
using Engine::Gfx::ImageConversion;
using Engine::Gfx::Texture2D;
using Engine::Gfx::Texture2DPtr;
using VornSys::TextureLoader::TextureLoader;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Replaces an earlier file of that name, and the stream closes on return, so the next load sees
// all the bytes.
void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A w x h PNG whose bottom-left pixel is red and the rest blue.
Bytes MakePng(int w, int h) {
    Texture2D tex(w, h, Gfx::TextureFormat::RGBA32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) tex.SetPixel(x, y, Color(0, 0, 1, 1));
    tex.SetPixel(0, 0, Color(1, 0, 0, 1));
    return ImageConversion::EncodeToPNG(tex);
}

Bytes MakeJpeg(int w, int h) {
    // A flat picture: JPEG is lossy, so the tests check no more than the size of these.
    auto jpg = VornTest::MakeJpegFile(w, h, 3, false, [](int, int, int) -> unsigned char { return 200; });
    return Bytes(jpg.begin(), jpg.end());
}

class TextureLoaderTest : public VornTest::StageTest {
protected:
    void SetUp() override {
        // The base restarts the engine, so the loader has to be created after it.
        StageTest::SetUp();
        loader = GameObject::Create("loader")->AddComponent<TextureLoader>();
    }
    // Runs frames until the task is done (at most 50).
    template <typename T>
    T Await(Task<T>& task) {
        // A completed task costs no frame. The limit keeps a task that never finishes from hanging
        // the run; that case is reported as a failure.
        for (int i = 0; i < 50 && !task.IsCompleted(); ++i) Frame();
        EXPECT_TRUE(task.IsCompleted());
        return task.Result();
    }
    VornTest::TempDir dir;
    TextureLoader* loader = nullptr;
};

TEST_F(TextureLoaderTest, InstanceIsTheSceneLoader) { EXPECT_EQ(TextureLoader::Instance(), loader); }

TEST_F(TextureLoaderTest, LoadsPngAndJpegAsNonReadableAndCaches) {
    struct Case {
        const char* name;
        Bytes bytes;
        int w, h;
    };
    const Case cases[] = {{"a.png", MakePng(20, 10), 20, 10}, {"b.jpg", MakeJpeg(16, 9), 16, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir / c.name;
        WriteFile(path, c.bytes);
        VornTest::LogCapture log;
        Texture2DPtr tex = loader->GetTexture(path);
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(tex->width(), c.w);
        EXPECT_EQ(tex->height(), c.h);
        EXPECT_FALSE(tex->isReadable());
        // Not readable, yet the pixels are still there: the Load calls at the end of the test
        // fetch them.
        EXPECT_TRUE(tex->HasStorage());
        EXPECT_EQ(log.Count(), 0u);
        // The cache answers without the file.
        std::filesystem::remove(path);
        EXPECT_EQ(loader->GetTexture(path), tex);
        EXPECT_EQ(loader->TextureDic().at(path), tex);
    }
    Texture2DPtr png = loader->TextureDic().at(dir / "a.png");
    // Red at (0, 0) shows that the rows were not turned upside down on the way through the file.
    EXPECT_FLOAT_EQ(png->Load(0, 0).r, 1.0f);
    EXPECT_FLOAT_EQ(png->Load(1, 0).b, 1.0f);
}

TEST_F(TextureLoaderTest, MissingFilesGiveNullSilently) {
    std::filesystem::create_directory(dir / "folder.png");
    // The folder and /dev/zero exist but are not regular files, and reading /dev/zero would never
    // end. The last path holds a NUL byte: cut off there it would name a.png, which exists, so it
    // must be refused as a whole. The byte is added as a std::string because a literal would end
    // at it.
    const std::string paths[] = {"", dir / "nothing.png", dir / "folder.png", "/dev/zero",
                                 (dir / "a.png") + std::string(1, '\0') + "x"};
    WriteFile(dir / "a.png", MakePng(4, 4));
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        VornTest::LogCapture log;
        EXPECT_EQ(loader->GetTexture(path), nullptr);
        auto task = loader->LoadTextureAsync(path);
        EXPECT_TRUE(task.IsCompleted());  // no request needed: done at once
        EXPECT_EQ(task.Result(), nullptr);
        EXPECT_EQ(log.Count(), 0u);
    }
    EXPECT_TRUE(loader->TextureDic().empty());
}

TEST_F(TextureLoaderTest, UndecodableDataAndEightByEightPicturesAreRejected) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Half of the file still begins with the PNG signature, so a look at the start alone would
    // accept it.
    Bytes truncated = MakePng(32, 32);
    truncated.resize(truncated.size() / 2);
    const Case cases[] = {{"garbage.png", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'}},
                          {"empty.png", Bytes{}},
                          {"truncated.png", truncated},
                          {"eight.png", MakePng(8, 8)},
                          {"eight.jpg", MakeJpeg(8, 8)}};
    // Both 8 x 8 pictures are valid files and are refused for their size; the 9 x 8 one written
    // below is accepted, so one side of 8 is not enough. The two ways of loading log different
    // texts, and each capture starts empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir / c.name;
        WriteFile(path, c.bytes);
        {
            VornTest::LogCapture log;
            EXPECT_EQ(loader->GetTexture(path), nullptr);
            EXPECT_EQ(log.Errors(), std::vector<std::string>{"LoadTexture Error: " + path});
        }
        {
            VornTest::LogCapture log;
            auto task = loader->GetTextureAsync(path);
            EXPECT_EQ(Await(task), nullptr);
            EXPECT_EQ(log.Errors(), std::vector<std::string>{"LoadTextureAsync Error: " + path});
        }
        // Not even a null entry may remain, or the next request could be answered from the cache.
        EXPECT_FALSE(loader->TextureDic().contains(path));
        // Not cached: the next request reads the file again.
        WriteFile(path, MakePng(9, 8));
        Texture2DPtr tex = loader->GetTexture(path);
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(tex->width(), 9);
    }
}

TEST_F(TextureLoaderTest, UrlCharactersInAPathStayPartOfTheFileName) {
    // The system walks through x before going back up, so the directory has to exist for
    // x/../f.png.
    std::filesystem::create_directory(dir / "x");
    // In a URL, # starts a fragment, ? a query and % an escape: e%2Fpng.png, once decoded, would
    // name png.png in a directory e.
    for (const char* name : {"a#b.png", "c?d=1.png", "e%2Fpng.png", "sp ace.png", "x/../f.png"}) {
        SCOPED_TRACE(name);
        std::string path = dir / name;
        WriteFile(path, MakePng(3, 5));
        Texture2DPtr tex = loader->GetTexture(path);
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(tex->height(), 5);
    }
}

TEST_F(TextureLoaderTest, UnloadMakesTheNextGetReadTheFileAgain) {
    std::string path = dir / "p.png";
    WriteFile(path, MakePng(10, 10));
    Texture2DPtr first = loader->GetTexture(path);
    ASSERT_NE(first, nullptr);
    WriteFile(path, MakePng(12, 10));
    // The rewritten file goes unnoticed while the path is cached; width 12 appears only after the
    // unload.
    EXPECT_EQ(loader->GetTexture(path), first);
    loader->UnloadTexture(path);
    loader->UnloadTexture(path);  // absent: nothing
    loader->ClearTexture();
    Texture2DPtr second = loader->GetTexture(path);
    ASSERT_NE(second, nullptr);
    // The first texture is still held, so its address cannot have been reused for the second.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->width(), 12);
    EXPECT_EQ(first->width(), 10);  // the unloaded texture lives on with its holder
}

TEST_F(TextureLoaderTest, AddedTexturesAnswerWithoutTheFile) {
    auto tex = std::make_shared<Texture2D>(2, 2);
    std::string path = dir / "never.png";
    loader->AddTexture(path, tex);
    EXPECT_EQ(loader->GetTexture(path), tex);
    auto task = loader->GetTextureAsync(path);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), tex);
    auto other = std::make_shared<Texture2D>(3, 3);
    loader->AddTexture(path, other);
    EXPECT_EQ(loader->GetTexture(path), other);

    TextureLoader::TextureMap replacement{{"k", tex}};
    // The whole map is exchanged, so the path falls back to its file, which does not exist. A key
    // need not be a path.
    loader->SetTextureDic(replacement);
    EXPECT_EQ(loader->GetTexture(path), nullptr);
    EXPECT_EQ(loader->GetTexture("k"), tex);
}

TEST_F(TextureLoaderTest, AsyncLoadCompletesOnALaterFrame) {
    std::string path = dir / "late.png";
    WriteFile(path, MakePng(30, 20));
    // Neither task may finish inside the call, even for a small local file; one frame then
    // completes both.
    auto uncached = loader->LoadTextureAsync(path);
    auto cached = loader->GetTextureAsync(path);
    EXPECT_FALSE(uncached.IsCompleted());
    EXPECT_FALSE(cached.IsCompleted());
    Frame();
    ASSERT_TRUE(uncached.IsCompleted());
    ASSERT_TRUE(cached.IsCompleted());
    Texture2DPtr a = uncached.Result();
    Texture2DPtr b = cached.Result();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);  // every load reads for itself
    EXPECT_EQ(loader->TextureDic().at(path), b);
    EXPECT_EQ(loader->GetTexture(path), b);
}

TEST_F(TextureLoaderTest, SynchronousLoadWaitsForItsOwnReadOnly) {
    WriteFile(dir / "a.png", MakePng(20, 10));
    WriteFile(dir / "b.png", MakePng(12, 12));
    auto later = loader->LoadTextureAsync(dir / "b.png");
    ASSERT_EQ(Net::ActiveWebRequestCount(), 1u);
    // GetTexture gets its result without a frame by waiting for its own request. If it moved all
    // requests on, b.png could finish here and the count would drop to 0.
    Texture2DPtr now = loader->GetTexture(dir / "a.png");
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->width(), 20);
    // The other read is still the frame loop's to move on.
    EXPECT_EQ(Net::ActiveWebRequestCount(), 1u);
    EXPECT_FALSE(later.IsCompleted());
    Texture2DPtr b = Await(later);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width(), 12);
}

TEST_F(TextureLoaderTest, OverlappingLoadsOfOnePathEachKeepTheirOwnTexture) {
    std::string path = dir / "twice.png";
    WriteFile(path, MakePng(6, 7));
    // Neither call finds the path cached, as nothing has finished yet, so each reads the file.
    // Which texture stays in the cache is left open.
    auto one = loader->GetTextureAsync(path);
    auto two = loader->GetTextureAsync(path);
    Texture2DPtr a = Await(one);
    Texture2DPtr b = Await(two);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    Texture2DPtr kept = loader->TextureDic().at(path);
    EXPECT_TRUE(kept == a || kept == b);
}

TEST_F(TextureLoaderTest, CharacterIcons) {
    std::string path = dir / "icon.png";
    WriteFile(path, MakePng(16, 16));
    // An icon's key is its id followed by Icon. This entry under the same key in the path cache
    // must not count as a loaded icon.
    loader->AddTexture("7Icon", std::make_shared<Texture2D>(2, 2));
    EXPECT_FALSE(loader->IsLoadedCharacterIcon("7"));
    EXPECT_FALSE(loader->IsLoadedCharacterIcon(""));
    EXPECT_EQ(loader->GetCharacterIcon("7"), nullptr);

    // Without a path there is nothing to wait for, and the null result is not stored.
    auto none = loader->LoadCharacterIcon("7", "");
    ASSERT_TRUE(none.IsCompleted());
    EXPECT_EQ(none.Result(), nullptr);
    EXPECT_FALSE(loader->IsLoadedCharacterIcon("7"));

    auto load = loader->LoadCharacterIcon("7", path);
    Texture2DPtr icon = Await(load);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(loader->IsLoadedCharacterIcon("7"));
    EXPECT_EQ(loader->GetCharacterIcon("7"), icon);
    EXPECT_FALSE(loader->TextureDic().at("7Icon") == icon);  // icons stay out of the path cache
    EXPECT_FALSE(loader->TextureDic().contains(path));

    // Cached: an empty (or any) path returns the icon at once.
    auto again = loader->LoadCharacterIcon("7", "");
    ASSERT_TRUE(again.IsCompleted());
    EXPECT_EQ(again.Result(), icon);

    // An empty id stores under "Icon", yet reads as null.
    auto empty = loader->LoadCharacterIcon("", path);
    ASSERT_NE(Await(empty), nullptr);
    EXPECT_TRUE(loader->IsLoadedCharacterIcon(""));
    EXPECT_EQ(loader->GetCharacterIcon(""), nullptr);

    // A failed icon load stores nothing.
    WriteFile(dir / "bad.png", Bytes{1, 2, 3});
    VornTest::LogCapture log;
    auto bad = loader->LoadCharacterIcon("9", dir / "bad.png");
    EXPECT_EQ(Await(bad), nullptr);
    EXPECT_FALSE(loader->IsLoadedCharacterIcon("9"));
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(TextureLoaderTest, AReadFailureIsLoggedWithItsText) {
    std::string path = dir / "vanishing.png";
    WriteFile(path, MakePng(5, 5));
    auto load = loader->GetTextureAsync(path);
    std::filesystem::remove(path);  // after the check, before the read
    VornTest::LogCapture log;
    EXPECT_EQ(Await(load), nullptr);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("file://"), std::string::npos) << log.Errors()[0];
    EXPECT_NE(log.Errors()[0].find("vanishing.png"), std::string::npos);
    EXPECT_FALSE(loader->TextureDic().contains(path));
}

TEST_F(TextureLoaderTest, LoaderDestroyedDuringALoadLeavesTheTaskIntact) {
    std::string path = dir / "gone.png";
    WriteFile(path, MakePng(5, 5));
    auto load = loader->GetTextureAsync(path);
    auto icon = loader->LoadCharacterIcon("1", path);
    // Once the next frame has run, the fixture's loader pointer must not be used, so the checks
    // rely on the tasks and the static Instance().
    Destroy(loader->gameObject());
    Frame();
    Frame();
    EXPECT_EQ(TextureLoader::Instance(), nullptr);
    ASSERT_TRUE(load.IsCompleted());
    ASSERT_TRUE(icon.IsCompleted());
    ASSERT_NE(load.Result(), nullptr);
    EXPECT_EQ(load.Result()->width(), 5);
    EXPECT_NE(icon.Result(), nullptr);
}

}  // namespace
