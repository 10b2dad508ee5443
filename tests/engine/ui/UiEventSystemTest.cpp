/*
 * Feeds simulated pointers and touches to the event system and checks which objects receive which
 * events, in what order. The handler components append strings to one shared list, which the
 * fixture empties before each test, and most tests compare that whole list, so a missing, extra or
 * misplaced event fails. The fixture fixes the screen at 1000 by 1000 and places images on one
 * canvas, which lets the pointer positions be read directly against the box coordinates.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TouchInputModule.h"
#include "support/LogCapture.h"

using namespace Engine;
using namespace Engine::UI;

namespace {

// Kept outside the fixture so that components made by AddComponent can reach it without a pointer
// to the test. Entries stay until cleared, so a test with several stages has to clear it between
// them.
std::vector<std::string> events;

// Records every pointer event it receives as "<object>.<event>@x,y".
class Probe : public Behaviour,
              public IPointerEnterHandler,
              public IPointerExitHandler,
              public IPointerDownHandler,
              public IPointerUpHandler,
              public IPointerClickHandler,
              public IBeginDragHandler,
              public IDragHandler,
              public IEndDragHandler {
public:
    void OnPointerEnter(PointerEventData& e) override { Add("enter", e); }
    void OnPointerExit(PointerEventData& e) override { Add("exit", e); }
    void OnPointerDown(PointerEventData& e) override { Add("down", e); }
    void OnPointerUp(PointerEventData& e) override { Add("up", e); }
    void OnPointerClick(PointerEventData& e) override { Add("click", e); }
    void OnBeginDrag(PointerEventData& e) override { Add("begin", e); }
    void OnDrag(PointerEventData& e) override { Add("drag", e); }
    void OnEndDrag(PointerEventData& e) override { Add("end", e); }

private:
    void Add(const char* what, const PointerEventData& e) {
        // The casts drop the fraction, because std::to_string on a float would print six decimals.
        // A position of (105, 100) on the panel becomes "panel.drag@105,100".
        events.push_back(gameObject()->name() + "." + what + "@" + std::to_string(static_cast<int>(e.position.x)) +
                         "," + std::to_string(static_cast<int>(e.position.y)));
    }
};

// Only takes clicks.
class ClickOnly : public Behaviour, public IPointerClickHandler {
public:
    void OnPointerClick(PointerEventData&) override { events.push_back(gameObject()->name() + ".click"); }
};

class UiEvents : public VornTest::EngineTest {
protected:
    // The base SetUp has to run first, and the resolution is set before the canvas exists, so the
    // canvas starts out at the size the tests assume.
    void SetUp() override {
        EngineTest::SetUp();
        events.clear();
        Screen::SetResolution(1000, 1000);
        canvas = GameObject::Create("canvas")->AddComponent<Canvas>();
    }
    // A raycast-target image with its lower-left corner at (x, y), in screen pixels.
    Image* Box(const char* name, Transform* parent, float x, float y, float w, float h) {
        auto* rt = RectTransform::CreateObject(name, parent);
        // With both anchors and the pivot at (0, 0), the anchored position is the offset from the
        // parent's lower-left corner and the size delta is the full size. A nested box therefore
        // counts from its parent; this equals screen pixels here because the parents of nested
        // boxes sit at (0, 0).
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0, 0});
        rt->SetAnchoredPosition({x, y});
        rt->SetSizeDelta({w, h});
        return rt->gameObject()->AddComponent<Image>();
    }
    Canvas* canvas = nullptr;
};

std::vector<std::string> Names(const std::vector<RaycastResult>& hits) {
    std::vector<std::string> out;
    for (auto& h : hits) out.push_back(h.gameObject->name());
    return out;
}

}  // namespace

TEST_F(UiEvents, RaycastTopmostLastDrawnFirst) {
    auto* a = Box("a", canvas->transform(), 0, 0, 500, 500);
    auto* aChild = Box("aChild", a->transform(), 100, 100, 100, 100);
    Box("b", canvas->transform(), 150, 150, 500, 500);
    auto* hidden = Box("hidden", canvas->transform(), 0, 0, 1000, 1000);
    hidden->SetRaycastTarget(false);
    auto* off = Box("off", canvas->transform(), 0, 0, 1000, 1000);
    off->gameObject()->SetActive(false);

    // The point lies in a (0 to 500), aChild (100 to 200) and b (150 to 650). The later sibling b
    // comes first, then the child before its parent. The two full-screen boxes would lead the list
    // if the raycast flag or the active state were ignored.
    EXPECT_EQ(Names(EventSystem::RaycastAll({160, 160})), (std::vector<std::string>{"b", "aChild", "a"}));
    EXPECT_EQ(Names(EventSystem::RaycastAll({50, 50})), (std::vector<std::string>{"a"}));

    // Sibling order is draw order.
    a->transform()->SetAsLastSibling();
    // Moving a to the end carries its child along, so both now come before b.
    EXPECT_EQ(Names(EventSystem::RaycastAll({160, 160})), (std::vector<std::string>{"aChild", "a", "b"}));
    // Disabling the image component alone removes it from the hits; its object stays active and
    // its parent is still found.
    aChild->SetEnabled(false);
    EXPECT_EQ(Names(EventSystem::RaycastAll({160, 160})), (std::vector<std::string>{"a", "b"}));

    // A canvas with a higher sorting order draws over, whatever the scene order.
    auto* top = GameObject::Create("top")->AddComponent<Canvas>();
    Box("overlay", top->transform(), 0, 0, 1000, 1000);
    // The overlay's canvas was created last, yet at -1 it falls behind the first canvas, and at 1
    // it comes in front.
    top->SetSortingOrder(-1);
    EXPECT_EQ(Names(EventSystem::RaycastAll({160, 160})).front(), "a");
    top->SetSortingOrder(1);
    EXPECT_EQ(Names(EventSystem::RaycastAll({160, 160})).front(), "overlay");
    // Graphics outside any canvas are never hit.
    EXPECT_TRUE(EventSystem::RaycastAll({2000, 2000}).empty());
}

TEST_F(UiEvents, DragSequenceDeliversInOrder) {
    auto* panel = Box("panel", canvas->transform(), 0, 0, 400, 400);
    panel->gameObject()->AddComponent<Probe>();
    Box("other", canvas->transform(), 600, 0, 400, 400)->gameObject()->AddComponent<Probe>();

    EventSystem::PointerDown(1, {100, 100});
    // The threshold is tested from both sides: 5 pixels from the press point give no event, 15
    // pixels start the drag. The begin and the first drag both arrive in that second move, at the
    // new position.
    EventSystem::PointerMove(1, {105, 100});  // inside the threshold: nothing
    EventSystem::PointerMove(1, {115, 100});  // crosses it
    EventSystem::PointerMove(1, {115, 100});  // no motion, no drag
    EventSystem::PointerMove(1, {700, 100});  // onto the other object
    EventSystem::PointerUp(1, {700, 100});
    // On the move to (700, 100) the exit and enter come before the drag, and the drag still goes
    // to the panel because it was pressed there. On release the up precedes the end. No click is
    // expected, as the release is over another object.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "panel.enter@100,100", "panel.down@100,100", "panel.begin@115,100", "panel.drag@115,100",
                          "panel.exit@700,100", "other.enter@700,100", "panel.drag@700,100", "panel.up@700,100",
                          "panel.end@700,100"}));
    const PointerEventData* p = EventSystem::GetPointer(1);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->pressed);
    EXPECT_FALSE(p->dragging);
    // The press position outlives the release, while pointerEnter follows the object now under the
    // pointer.
    EXPECT_EQ(p->pressPosition, (Vector2{100, 100}));
    EXPECT_EQ(p->pointerEnter.get(), EventSystem::RaycastAll({700, 100}).front().gameObject.get());

    events.clear();
    // Removing a pointer sends a final exit to the object it was over, at its last position,
    // before the pointer is forgotten.
    EventSystem::RemovePointer(1);
    EXPECT_EQ(events, (std::vector<std::string>{"other.exit@700,100"}));
    EXPECT_EQ(EventSystem::GetPointer(1), nullptr);
}

TEST_F(UiEvents, ClickNeedsPressAndReleaseOverTheSameObject) {
    auto* button = Box("button", canvas->transform(), 0, 0, 200, 200)->gameObject()->AddComponent<Button>();
    int clicks = 0;
    button->onClick().AddListener([&] { ++clicks; });

    // The 10-pixel shift between press and release still counts as a click, since both points are
    // inside the 200 by 200 button.
    EventSystem::PointerDown(1, {50, 50});
    EventSystem::PointerUp(1, {60, 60});
    EXPECT_EQ(clicks, 1);

    // Press on it, release outside: no click.
    EventSystem::PointerDown(1, {50, 50});
    EventSystem::PointerUp(1, {500, 500});
    EXPECT_EQ(clicks, 1);
    // Press outside, release on it: no click.
    EventSystem::PointerDown(1, {500, 500});
    EventSystem::PointerUp(1, {50, 50});
    EXPECT_EQ(clicks, 1);
    // Press out, move back in, release: a click (the press stayed on the button).
    EventSystem::PointerDown(2, {50, 50});
    EventSystem::PointerMove(2, {500, 500});
    // What matters is the object under the pointer at release, not the path taken, so the detour
    // to (500, 500) does not cancel the click.
    EventSystem::PointerUp(2, {50, 50});
    EXPECT_EQ(clicks, 2);

    // Two ways to silence the button: not interactable, and then interactable again but on an
    // inactive object. The count has to stay at 2 through both.
    button->SetInteractable(false);
    EventSystem::PointerDown(1, {50, 50});
    EventSystem::PointerUp(1, {50, 50});
    EXPECT_EQ(clicks, 2);
    button->SetInteractable(true);
    button->gameObject()->SetActive(false);
    EventSystem::PointerDown(1, {50, 50});
    EventSystem::PointerUp(1, {50, 50});
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiEvents, HandlersAreFoundUpTheHierarchy) {
    // The click handler sits on the parent; the hit is the child's image.
    auto* parent = Box("parent", canvas->transform(), 0, 0, 400, 400);
    parent->gameObject()->AddComponent<ClickOnly>();
    Box("label", parent->transform(), 10, 10, 50, 50);
    EventSystem::PointerDown(1, {20, 20});
    // pointerPress is the object whose handler takes the press, found by walking up from the hit,
    // while rawPointerPress keeps the object actually hit.
    EXPECT_EQ(EventSystem::GetPointer(1)->pointerPress.get(), parent->gameObject());
    EXPECT_EQ(EventSystem::GetPointer(1)->rawPointerPress->name(), "label");
    // The label ends at (60, 60), so this release hits the parent's own image. Press and release
    // still lead to the same handler object, which makes it a click.
    EventSystem::PointerUp(1, {300, 300});  // still over the parent
    EXPECT_EQ(events, (std::vector<std::string>{"parent.click"}));
}

TEST_F(UiEvents, DragOnAnotherObjectCancelsTheClick) {
    // A drag surface (a scroll view, say) with a clickable item on it.
    auto* surface = Box("surface", canvas->transform(), 0, 0, 1000, 1000);
    surface->gameObject()->AddComponent<Probe>();
    auto* item = Box("item", surface->transform(), 100, 100, 100, 100)->gameObject()->AddComponent<Button>();
    int clicks = 0;
    item->onClick().AddListener([&] { ++clicks; });

    EventSystem::PointerDown(1, {150, 150});
    // Press and drag targets are looked up separately: the item takes the press, and the drag
    // handler is found further up on the surface. This is why the expected list holds no down, up
    // or click for the surface.
    EXPECT_EQ(EventSystem::GetPointer(1)->pointerPress.get(), item->gameObject());
    EXPECT_EQ(EventSystem::GetPointer(1)->pointerDrag->name(), "surface");
    // A 20-pixel move starts the drag on the surface. Coming back to the press point does not
    // restore the click, even though the release is over the item again.
    EventSystem::PointerMove(1, {170, 150});
    EventSystem::PointerMove(1, {150, 150});
    EventSystem::PointerUp(1, {150, 150});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"surface.enter@150,150", "surface.begin@170,150", "surface.drag@170,150",
                                                "surface.drag@150,150", "surface.end@150,150"}));
}

TEST_F(UiEvents, ThrowingHandlerIsLoggedAndDeliveryGoesOn) {
    struct Thrower : Behaviour, IPointerDownHandler {
        void OnPointerDown(PointerEventData&) override { throw std::runtime_error("boom"); }
    };
    auto* box = Box("box", canvas->transform(), 0, 0, 100, 100);
    // The throwing component is added ahead of the probe on the same object, so the probe's down
    // entry shows that an exception does not stop delivery to the next handler.
    box->gameObject()->AddComponent<Thrower>();
    box->gameObject()->AddComponent<Probe>();
    VornTest::LogCapture log;
    EventSystem::PointerDown(1, {10, 10});
    EXPECT_EQ(events, (std::vector<std::string>{"box.enter@10,10", "box.down@10,10"}));
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("boom"), std::string::npos);
}

TEST_F(UiEvents, TouchesDriveEventsBeforeUpdate) {
    struct Watcher : Behaviour {
        void Update() override {
            // The pointer exists only while its touch lasts, so frames without it add no entry.
            if (auto* p = EventSystem::GetPointer(7)) events.push_back(std::string("update pressed=") + (p->pressed ? "1" : "0"));
        }
    };
    GameObject::Create("input")->AddComponent<TouchInputModule>();
    GameObject::Create("watcher")->AddComponent<Watcher>();
    auto* button = Box("button", canvas->transform(), 0, 0, 200, 200)->gameObject()->AddComponent<Button>();
    button->gameObject()->AddComponent<Probe>();
    int clicks = 0;
    button->onClick().AddListener([&] { ++clicks; });

    Input::SetTouches({{7, {50, 50}, TouchPhase::Began}});
    Frame();
    // A 2-pixel move stays below the drag threshold, so the touch can still end as a click.
    Input::SetTouches({{7, {52, 50}, TouchPhase::Moved}});
    Frame();
    Input::SetTouches({{7, {52, 50}, TouchPhase::Ended}});
    Frame();
    EXPECT_EQ(clicks, 1);
    // "pressed=1" after the first down shows that touches are handled before Update in the same
    // frame. The third frame adds no update entry, because up, click and exit are delivered and
    // the pointer is removed before the watcher runs.
    EXPECT_EQ(events, (std::vector<std::string>{"button.enter@50,50", "button.down@50,50", "update pressed=1",
                                                "update pressed=1", "button.up@52,50", "button.click@52,50",
                                                "button.exit@52,50"}));
    EXPECT_EQ(EventSystem::GetPointer(7), nullptr);

    // A cancelled touch ends the press without a click.
    Input::SetTouches({{8, {50, 50}, TouchPhase::Began}});
    Frame();
    Input::SetTouches({{8, {50, 50}, TouchPhase::Canceled}});
    Frame();
    EXPECT_EQ(clicks, 1);
}
