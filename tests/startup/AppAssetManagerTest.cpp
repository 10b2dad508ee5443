/*
 * Drives the asset manager of the startup code against a small package and checks how it counts
 * references, caches and unloads. The fixture writes a package with one prefab and one data record
 * into a temporary folder, opens it in offline mode and makes it the default, so loads that name
 * no package find it. The tests then load, instantiate, destroy and release, and compare the count
 * and the cached flag afterwards. Asynchronous calls are pumped to completion through the fixture
 * before their results are read.
 */
#include <gtest/gtest.h>

#include "engine/EngineFixture.h"
#include "engine/PackageTestKit.h"
#include "engine/assets/AssetObjects.h"
#include "engine/assets/PackageManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"
#include "startup/AppAssetManager.h"
#include "startup/AppStartManager.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace Engine::Assets;
using Corvalo::AppAssetManager;

namespace {

// The second object gives index 0 as its parent, so an instance is a Card with one child. The
// instantiation test relies on that child count.
const char* kPrefab = R"({"objects":[{"name":"Card"},{"name":"Face","parent":0}]})";
const char* kRecord = R"({"type":"Note","fields":{"n":1}})";
constexpr const char* kCard = "Prefabs/Card.prefab";
constexpr const char* kNote = "Data/Note.asset";
constexpr const char* kMissing = "Prefabs/Missing.prefab";

class AppAssets : public VornTest::EngineTest {
protected:
    // The table test also calls this by hand for each sequence, after a runtime reset, so it has
    // to build everything from nothing. Package initialisation is asynchronous, hence the pump
    // before the status is read.
    void SetUp() override {
        EngineTest::SetUp();
        PackageManager::Initialize();
        kit.files = {{kCard, EntryKind::RawFile, kPrefab}, {kNote, EntryKind::Asset, kRecord}};
        kit.Make();
        kit.WriteBuiltin(tmp.Path());
        auto* pkg = PackageManager::CreatePackage("DefaultPackage", "v1");
        InitializeParameters p;
        p.playMode = PlayMode::OfflinePlayMode;
        p.builtinRoot = tmp.Path();
        auto op = pkg->InitializeAsync(p);
        ASSERT_TRUE(Pump([&] { return op->IsDone(); }));
        ASSERT_EQ(op->Status(), OperationStatus::Succeed) << op->Error();
        PackageManager::SetDefaultPackage(pkg);
        m = AppAssetManager::Instance();
    }
    bool Pump(const std::function<bool()>& done) { return VornTest::PumpUntil(done, now); }
    template <typename T>
    T Await(Engine::Task<T>& task) {
        EXPECT_TRUE(Pump([&] { return task.IsCompleted(); }));
        return task.Result();
    }
    // The count, or -100 when the path has none.
    int Count(const std::string& path) {
        // RefCount() throws for a path without an entry. Turning that into -100 lets the table
        // compare it like any other count, and it stays distinct from -1, which is a real count
        // here.
        try {
            return m->RefCount(path);
        } catch (const std::out_of_range&) {
            return -100;
        }
    }
    VornTest::TempDir tmp;
    VornTest::PackageKit kit;
    AppAssetManager* m = nullptr;
};

struct Step {
    char op;           // L load, A async load, I instantiate, D destroy the last instance, R release, X release that throws
    int count;         // the count after the step; -100: no count entry
    // What IsCached() must return after the step. It is kept apart from the count because a count
    // of 0 does not settle it: after a release the asset is gone, after a destroy it is still
    // cached.
    bool cached;
};
struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

TEST_F(AppAssets, ReferenceCountsFollowTheCallSequences) {
    const std::vector<Sequence> table = {
        {"two loads, two releases", {{'L', 1, true}, {'L', 2, true}, {'R', 1, true}, {'R', 0, false}}},
        {"instantiate, destroy, release", {{'I', 2, true}, {'D', 1, true}, {'R', 0, false}}},
        {"destroy to zero keeps the asset", {{'I', 2, true}, {'D', 1, true}, {'R', 0, false}}},
        {"load, release, load again", {{'L', 1, true}, {'R', 0, false}, {'L', 1, true}, {'R', 0, false}}},
        {"async loads count like loads", {{'A', 1, true}, {'L', 2, true}, {'A', 3, true}, {'R', 2, true}}},
        {"instances on a loaded path", {{'L', 1, true}, {'I', 2, true}, {'I', 3, true}, {'D', 2, true}, {'D', 1, true}}},
        {"release after unload goes below zero, then throws", {{'L', 1, true}, {'R', 0, false}, {'X', -1, false}}},
        {"release before any load throws", {{'X', -100, false}}},
    };
    for (const auto& seq : table) {
        SCOPED_TRACE(seq.name);
        // Counts and cached assets of the previous sequence would otherwise carry over into this
        // one.
        Engine::Runtime::Reset();
        SetUp();
        std::vector<Engine::GameObject*> instances;
        for (size_t i = 0; i < seq.steps.size(); ++i) {
            const Step& s = seq.steps[i];
            SCOPED_TRACE(testing::Message() << "step " << i << " " << s.op);
            switch (s.op) {
            case 'L': EXPECT_NE(m->LoadAsset<Engine::GameObject>(kCard), nullptr); break;
            case 'A': {
                auto t = m->LoadAssetAsync<Engine::GameObject>(kCard);
                EXPECT_NE(Await(t), nullptr);
                break;
            }
            case 'I': instances.push_back(m->InstantiateSync(kCard)); EXPECT_NE(instances.back(), nullptr); break;
            case 'D':
                m->DestroyGameObject(kCard, instances.back());
                instances.pop_back();
                break;
            case 'R': m->ReleaseAsset(kCard); break;
            // The macro catches the exception, so the count and the cached flag are still checked
            // below after a release that throws.
            case 'X': EXPECT_THROW(m->ReleaseAsset(kCard), std::out_of_range); break;
            }
            EXPECT_EQ(Count(kCard), s.count);
            EXPECT_EQ(m->IsCached(kCard), s.cached);
        }
    }
}

// Instantiating gives 2 and the two destroys bring it to 0; the second passes a null object and
// lowers the count all the same. Reaching 0 this way keeps the asset cached, whereas
// ReleaseAsset() unloads at 0. A path without an entry throws.
TEST_F(AppAssets, DestroyToZeroNeverUnloads) {
    auto* a = m->InstantiateSync(kCard);
    m->DestroyGameObject(kCard, a);
    m->DestroyGameObject(kCard, nullptr);
    EXPECT_EQ(m->RefCount(kCard), 0);
    EXPECT_TRUE(m->IsCached(kCard));
    EXPECT_THROW(m->DestroyGameObject(kMissing, nullptr), std::out_of_range);
}

TEST_F(AppAssets, UnloadDestroysTheTemplateAndReleasesTheHandle) {
    auto* tmpl = m->LoadAsset<Engine::GameObject>(kCard);
    ASSERT_NE(tmpl, nullptr);
    // The handle watches the template without keeping it alive and turns false once the object is
    // destroyed. The raw pointer could not be tested after the release.
    Engine::Handle<Engine::GameObject> weak(tmpl);
    m->ReleaseAsset(kCard);
    Frame();
    EXPECT_FALSE(weak);
    // The next load makes a fresh object.
    EXPECT_NE(m->LoadAsset<Engine::GameObject>(kCard), nullptr);
    // The count starts again at 1, so nothing of the unloaded entry was carried over.
    EXPECT_EQ(m->RefCount(kCard), 1);
}

// Both calls are made before any pumping, so the loads overlap. They must yield the same object
// and still count 2, one for each caller. The first release therefore leaves the object alive and
// the second destroys it.
TEST_F(AppAssets, OverlappingAsyncLoadsShareOneLoad) {
    auto first = m->LoadAssetAsync<Engine::GameObject>(kCard);
    auto second = m->LoadAssetAsync<Engine::GameObject>(kCard);
    ASSERT_TRUE(Pump([&] { return first.IsCompleted() && second.IsCompleted(); }));
    Engine::GameObject* a = first.Result();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(second.Result(), a);
    EXPECT_EQ(m->RefCount(kCard), 2);
    Engine::Handle<Engine::GameObject> weak(a);
    m->ReleaseAsset(kCard);
    Frame();
    EXPECT_TRUE(weak);  // still in use by the second load
    m->ReleaseAsset(kCard);
    Frame();
    EXPECT_FALSE(weak);
}

// The synchronous call has to deliver at once while the asynchronous one is pending. Both give one
// object with a count of 2, and two releases must be enough to destroy it, which would fail if
// either call had left a further handle behind.
TEST_F(AppAssets, SyncLoadDuringAnAsyncLoadKeepsOneHandle) {
    auto pending = m->LoadAssetAsync<Engine::GameObject>(kCard);
    Engine::GameObject* sync = m->LoadAsset<Engine::GameObject>(kCard);
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(Await(pending), sync);
    EXPECT_EQ(m->RefCount(kCard), 2);
    Engine::Handle<Engine::GameObject> weak(sync);
    m->ReleaseAsset(kCard);
    m->ReleaseAsset(kCard);
    Frame();
    EXPECT_FALSE(weak);
}

TEST_F(AppAssets, FailedLoadsLogAndCacheNothing) {
    VornTest::LogCapture log;
    EXPECT_EQ(m->LoadAsset<Engine::GameObject>(kMissing), nullptr);
    EXPECT_EQ(Count(kMissing), -100);
    EXPECT_EQ(m->LoadAsset<Engine::GameObject>(kCard, "NoSuchPackage"), nullptr);
    auto t = m->LoadAssetAsync<Engine::GameObject>(kMissing);
    EXPECT_EQ(Await(t), nullptr);
    // One line for each failed call, in call order. The size is asserted because the lines are
    // indexed below. rfind(text, 0) == 0 is a starts-with test, so the detail after the fixed part
    // is left open.
    auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].rfind("Load Asset (Prefabs/Missing.prefab) Error! ", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1], "Package NoSuchPackage is Null! Load Asset (Prefabs/Card.prefab) Error!");
    EXPECT_EQ(errors[2].rfind("Load Asset (Prefabs/Missing.prefab) Error! ", 0), 0u);
    EXPECT_FALSE(m->IsCached(kMissing));
}

// A load of a cached path counts even when the type does not fit and the caller gets null: 1 after
// the first load, 2 after the mismatched one, 3 after the last.
TEST_F(AppAssets, CachedObjectOfAnotherTypeGivesNullButCounts) {
    EXPECT_NE(m->LoadAsset<DataAsset>(kNote), nullptr);
    EXPECT_EQ(m->LoadAsset<Engine::GameObject>(kNote), nullptr);
    EXPECT_EQ(m->RefCount(kNote), 2);
    // A cached path ignores the package name.
    EXPECT_NE(m->LoadAsset<DataAsset>(kNote, "NoSuchPackage"), nullptr);
    EXPECT_EQ(m->RefCount(kNote), 3);
    VornTest::LogCapture log;
    // Instantiating a cached object that is no prefab logs one line and leaves the count at 3,
    // unlike the mismatched load above.
    EXPECT_EQ(m->InstantiateSync(kNote), nullptr);
    EXPECT_EQ(m->RefCount(kNote), 3);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0].rfind("InstantiateSync Error! Data/Note.asset  ", 0), 0u);
}

TEST_F(AppAssets, TheSevenInstantiationForms) {
    Engine::Vector3 pos{1, 2, 3};
    Engine::Quaternion rot{0, 0, 0, 1};
    auto* parent = Engine::GameObject::Create("Parent");
    Engine::Transform* pt = parent->transform();

    auto* f1 = m->InstantiateSync(kCard);
    auto* f2 = m->InstantiateSync(kCard, pos, rot);
    auto* f3 = m->InstantiateSync(kCard, pos, rot, pt);
    auto* f4 = m->InstantiateSync(kCard, pt);
    // The three tasks are started together and awaited in order in the list below, so all[4] to
    // all[6] belong to t5 to t7.
    auto t5 = m->InstantiateAsync(kCard, pos, rot, pt);
    auto t6 = m->InstantiateAsync(kCard, pos, rot);
    auto t7 = m->InstantiateAsync(kCard, pt);
    std::vector<Engine::GameObject*> all = {f1, f2, f3, f4, Await(t5), Await(t6), Await(t7)};
    for (auto* g : all) {
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->activeInHierarchy());
        EXPECT_EQ(g->name(), "Card(Clone)");
        EXPECT_EQ(g->transform()->childCount(), 1);
    }
    EXPECT_EQ(f2->transform()->position().y, 2.0f);
    EXPECT_EQ(f3->transform()->parent(), pt);
    EXPECT_EQ(f4->transform()->parent(), pt);
    EXPECT_EQ(all[4]->transform()->parent(), pt);
    EXPECT_EQ(all[5]->transform()->position().z, 3.0f);
    EXPECT_EQ(m->RefCount(kCard), 8);  // the template's load and seven instances

    // Failures: three synchronous forms and the last asynchronous one log and give null; the
    // others raise to the caller.
    VornTest::LogCapture log;
    EXPECT_EQ(m->InstantiateSync(kMissing), nullptr);
    EXPECT_THROW(m->InstantiateSync(kMissing, pos, rot), std::exception);
    EXPECT_EQ(m->InstantiateSync(kMissing, pos, rot, pt), nullptr);
    EXPECT_EQ(m->InstantiateSync(kMissing, pt), nullptr);
    auto e5 = m->InstantiateAsync(kMissing, pos, rot, pt);
    auto e6 = m->InstantiateAsync(kMissing, pos, rot);
    auto e7 = m->InstantiateAsync(kMissing, pt);
    // Completion includes failure: e5 and e6 end as faulted and Result() rethrows, while e7 ends
    // normally with null. Await() is not used because it reads Result() straight away.
    ASSERT_TRUE(Pump([&] { return e5.IsCompleted() && e6.IsCompleted() && e7.IsCompleted(); }));
    EXPECT_TRUE(e5.IsFaulted());
    EXPECT_TRUE(e6.IsFaulted());
    EXPECT_THROW(e5.Result(), std::exception);
    EXPECT_THROW(e6.Result(), std::exception);
    EXPECT_EQ(e7.Result(), nullptr);
    // Each of the seven failing calls logs a load line. The four forms that swallow the failure
    // add an instantiation line of their own, three synchronous and one asynchronous, which gives
    // 3, 1 and 7.
    size_t syncLines = 0, asyncLines = 0, loadLines = 0;
    for (const auto& e : log.Errors()) {
        if (e.rfind("InstantiateSync Error! Prefabs/Missing.prefab  ", 0) == 0) ++syncLines;
        if (e.rfind("InstantiateAsync Error! Prefabs/Missing.prefab  ", 0) == 0) ++asyncLines;
        if (e.rfind("Load Asset (Prefabs/Missing.prefab) Error! ", 0) == 0) ++loadLines;
    }
    EXPECT_EQ(syncLines, 3u);
    EXPECT_EQ(asyncLines, 1u);
    EXPECT_EQ(loadLines, 7u);
    EXPECT_EQ(Count(kMissing), -100);
}

TEST_F(AppAssets, StartManagerIsAPersistentSingleton) {
    auto* s = Corvalo::Base::AppStartManager::Instance();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Corvalo::Base::AppStartManager::Instance(), s);
    EXPECT_TRUE(s->gameObject()->scene()->isPersistent());
    EXPECT_TRUE(m->gameObject()->scene()->isPersistent());
}

}  // namespace
namespace {
// Nothing releases the count taken by the asynchronous load, so the object must survive a frame
// and a later synchronous load must still succeed.
TEST_F(AppAssets, AsyncLoadKeepsItsObjectUntilReleased) {
    auto t = m->LoadAssetAsync<Engine::GameObject>(kCard);
    auto* g = Await(t);
    ASSERT_NE(g, nullptr);
    Engine::Handle<Engine::GameObject> weak(g);
    EXPECT_TRUE(weak);
    Frame();
    EXPECT_TRUE(weak);
    EXPECT_NE(m->LoadAsset<Engine::GameObject>(kCard), nullptr);
}
}
