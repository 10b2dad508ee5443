/*
 * Checks the random numbers, the input state and the overrides of reachability and screen size.
 * The Random tests need no fixture and seed the shared generator themselves where the sequence
 * matters. The Environment tests run on the engine fixture, where Frame() is what makes input
 * expire and Runtime::Reset() is what drops overrides.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <thread>

#include "engine/EngineFixture.h"
#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/core/Reachability.h"
#include "engine/core/Screen.h"

using namespace Engine;

TEST(Random, IntRangesAtTheLimitsNeverOverflow) {
    Random::InitState(42);
    struct Case {
        // The second argument is the one left out, whichever is larger: (2, 3) gives only 2,
        // (INT_MAX, INT_MIN) gives INT_MIN + 1 to INT_MAX. Equal arguments give that value.
        int a, b, lo, hi;  // expected inclusive result range
    };
    for (Case c : {Case{INT_MIN, INT_MAX, INT_MIN, INT_MAX - 1}, Case{INT_MAX, INT_MIN, INT_MIN + 1, INT_MAX},
                   Case{5, 5, 5, 5}, Case{2, 3, 2, 2}, Case{-3, -1, -3, -2}}) {
        for (int i = 0; i < 200; ++i) {
            int v = Random::Range(c.a, c.b);
            EXPECT_GE(v, c.lo);
            EXPECT_LE(v, c.hi);
        }
    }
    std::set<int> seen;
    // The arguments are in falling order and both ends count. With two possible values, 200 draws
    // miss one of them with a chance of about 1 in 2^199.
    for (int i = 0; i < 200; ++i) seen.insert(Random::RangeInclusive(INT_MAX, INT_MAX - 1));
    EXPECT_EQ(seen, (std::set<int>{INT_MAX - 1, INT_MAX}));
    EXPECT_EQ(Random::RangeInclusive(INT_MIN, INT_MIN), INT_MIN);
}

TEST(Random, SeedIsDeterministicAndFloatRangeInclusive) {
    Random::InitState(7);
    std::vector<int> a;
    for (int i = 0; i < 10; ++i) a.push_back(Random::Range(0, 1000));
    Random::InitState(7);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Random::Range(0, 1000), a[i]);
    for (int i = 0; i < 1000; ++i) {
        // The width, 4e38, is more than a float can hold (about 3.4e38), so a plain b - a in float
        // would be infinite.
        float f = Random::Range(-1e38f, 3e38f);
        EXPECT_TRUE(f >= -1e38f && f <= 3e38f);
    }
    EXPECT_EQ(Random::Range(2.0f, 2.0f), 2.0f);
}

TEST(Random, ThreadSafe) {
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t)
        ts.emplace_back([] {
            // The values are not checked; the test is that calls from four threads at once all
            // come back.
            for (int i = 0; i < 2000; ++i) (void)Random::Range(0, 10);
        });
    for (auto& t : ts) t.join();
}

class Environment : public VornTest::EngineTest {};

TEST_F(Environment, InputHoldsForOneFrame) {
    struct Reader : Behaviour {
        int escapes = 0, touches = 0;
        void Update() override {
            escapes += Input::GetKeyDown(KeyCode::Escape);
            touches += Input::touchCount();
        }
    };
    auto* r = GameObject::Create("r")->AddComponent<Reader>();
    Input::PressKey(KeyCode::Escape);
    Input::SetTouches({Touch{1, {10, 20}, TouchPhase::Began}});
    EXPECT_EQ(Input::GetTouch(0).position, (Vector2{10, 20}));
    EXPECT_THROW(Input::GetTouch(1), std::out_of_range);
    // Two frames, so a count of 1 shows that the second frame no longer saw the key or the touch.
    Frame(2);
    EXPECT_EQ(r->escapes, 1);
    EXPECT_EQ(r->touches, 1);
}

TEST_F(Environment, TouchCarriesTheSourcesDeltas) {
    // The first touch leaves its deltas out and must read as zero, not as something worked out
    // from its position.
    Input::SetTouches({Touch{1, {10, 20}, TouchPhase::Began}, Touch{2, {30, 40}, TouchPhase::Moved, {-6, 2}, 0.25f}});
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{0, 0}));
    EXPECT_EQ(Input::GetTouch(0).deltaTime, 0.0f);
    EXPECT_EQ(Input::GetTouch(1).deltaPosition, (Vector2{-6, 2}));
    EXPECT_EQ(Input::GetTouch(1).deltaTime, 0.25f);
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(Environment, ReachabilityAndScreenOverridesResetWithRuntime) {
    Reachability::Set(NetworkReachability::ReachableViaCarrierDataNetwork);
    // Pins the number behind the enumerator, not just its name.
    EXPECT_EQ(static_cast<int>(Reachability::Get()), 1);
    Screen::SetResolution(640, 480);
    Runtime::Reset();
    EXPECT_EQ(Reachability::Get(), Reachability::FromMachine());
    EXPECT_EQ(Screen::width(), 1080);
}
