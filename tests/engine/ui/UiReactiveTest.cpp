/*
 * Exercises observable values and event streams: what a subscriber receives, in which order, and
 * when a subscription ends. Subscriptions end by Dispose, with an owning object or with a group,
 * and observer counts confirm that nothing stays registered.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/EngineFixture.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Reactive.h"

using namespace Engine;
using namespace Engine::UI;

namespace {
class UiReactive : public VornTest::EngineTest {};
enum class Category { Body = 0, Cloth = 1 };
}  // namespace

TEST_F(UiReactive, PropertyGivesCurrentValueThenChangesOnly) {
    ReactiveProperty<Category> filter(Category::Body);
    std::vector<Category> seen;
    Disposable sub = filter.Subscribe([&](const Category& c) { seen.push_back(c); });
    filter.SetValue(Category::Body);  // equal: nobody
    filter.SetValue(Category::Cloth);
    filter.SetValue(Category::Cloth);
    filter.SetValue(Category::Body);
    filter.SetValueAndForceNotify(Category::Body);
    // Body comes from subscribing, Cloth and Body from real changes, and the last Body from the
    // forced notification. The two equal assignments add nothing.
    EXPECT_EQ(seen, (std::vector<Category>{Category::Body, Category::Cloth, Category::Body, Category::Body}));
    sub.Dispose();
    // A second Dispose must do nothing.
    sub.Dispose();
    filter.SetValue(Category::Cloth);
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(filter.observerCount(), 0u);
    EXPECT_EQ(filter.Value(), Category::Cloth);
}

TEST_F(UiReactive, SubjectOrderAndDisposalDuringDelivery) {
    Subject<int> s;
    std::vector<std::pair<char, int>> seen;
    // Declared before the first subscription because that observer's lambda captures it by
    // reference; it is assigned afterwards.
    Disposable second;
    Disposable first = s.Subscribe([&](const int& v) {
        seen.emplace_back('a', v);
        second.Dispose();  // the later observer gets nothing more, not even this value
    });
    second = s.Subscribe([&](const int& v) { seen.emplace_back('b', v); });
    Disposable third = s.Subscribe([&](const int& v) { seen.emplace_back('c', v); });
    s.OnNext(1);
    s.OnNext(2);
    EXPECT_EQ(seen, (std::vector<std::pair<char, int>>{{'a', 1}, {'c', 1}, {'a', 2}, {'c', 2}}));

    // Disposing after the source is gone is harmless.
    Disposable late;
    {
        Subject<int> gone;
        late = gone.Subscribe([](const int&) {});
    }
    late.Dispose();
    EXPECT_TRUE(late.isDisposed());
}

TEST_F(UiReactive, AddToEndsSubscriptionsWithTheObject) {
    ReactiveProperty<int> value(1);
    std::vector<int> seen;
    GameObject* owner = GameObject::Create("owner");
    owner->SetActive(false);  // also for objects that never became active
    AddTo(value.Subscribe([&](const int& v) { seen.push_back(v); }), owner);
    // The factor of ten tells the two observers apart, so the expected list also proves their
    // order.
    AddTo(value.Subscribe([&](const int& v) { seen.push_back(v * 10); }), owner);
    value.SetValue(2);
    Destroy(owner);
    value.SetValue(3);  // still there until the end of the frame
    Frame();
    value.SetValue(4);
    // The 3 still arrives because destruction takes effect in Frame; the 4 does not.
    EXPECT_EQ(seen, (std::vector<int>{1, 10, 2, 20, 3, 30}));
    EXPECT_EQ(value.observerCount(), 0u);

    CompositeDisposable group;
    group.Add(value.Subscribe([](const int&) {}));
    group.Dispose();
    // A subscription added to an already disposed group is ended at once, so the count stays 0.
    group.Add(value.Subscribe([](const int&) {}));
    EXPECT_EQ(value.observerCount(), 0u);
}
