#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <memory>

#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace Engine::UI {

namespace {

struct State {
    std::map<int, std::shared_ptr<PointerEventData>> pointers;
    float dragThreshold = 10;
};

State& S() {
    static State state;
    static const bool hooked = [] {
        Runtime::AddResetHook([] { state = State{}; });
        return true;
    }();
    (void)hooked;
    return state;
}

bool Eligible(Component* c) {
    if (!c->gameObject() || !c->gameObject()->activeInHierarchy()) return false;
    auto* b = dynamic_cast<Behaviour*>(c);
    return !b || b->isActiveAndEnabled();
}

template <typename H>
bool Handles(GameObject* g) {
    if (!g) return false;
    for (Component* c : g->GetAllComponents())
        if (dynamic_cast<H*>(c) && Eligible(c)) return true;
    return false;
}

// Calls fn on every eligible H of the object; an exception is logged and delivery goes on.
template <typename H, typename F>
bool Execute(GameObject* g, const char* what, F&& fn) {
    if (!g) return false;
    bool any = false;
    std::vector<Component*> comps = g->GetAllComponents();
    for (Component* c : comps) {
        H* h = dynamic_cast<H*>(c);
        if (!h || !Eligible(c)) continue;
        any = true;
        try {
            fn(*h);
        } catch (...) {
            World::LogCallbackException(c, what, std::current_exception());
        }
    }
    return any;
}

template <typename H>
GameObject* GetEventHandler(GameObject* g) {
    for (Transform* t = g ? g->transform() : nullptr; t; t = t->parent())
        if (Handles<H>(t->gameObject())) return t->gameObject();
    return nullptr;
}

void Collect(GameObject* g, int& order, Vector2 screen, const Canvas& root, std::vector<RaycastResult>& out) {
    if (!g->activeSelf()) return;
    std::vector<Component*> comps = g->GetAllComponents();
    for (Component* c : comps) {
        auto* graphic = dynamic_cast<Graphic*>(c);
        if (!graphic) continue;
        int myOrder = order++;
        if (!graphic->isActiveAndEnabled() || !graphic->raycastTarget()) continue;
        if (!graphic->Raycast(screen)) continue;
        out.push_back({g, graphic, screen, root.sortingOrder(), myOrder});
    }
    Transform* t = g->transform();
    for (int i = 0; i < t->childCount(); ++i) Collect(t->GetChild(i)->gameObject(), order, screen, root, out);
}

RaycastResult RaycastFirst(Vector2 screen) {
    auto all = EventSystem::RaycastAll(screen);
    return all.empty() ? RaycastResult{} : all.front();
}

std::shared_ptr<PointerEventData> Pointer(int id) {
    auto& p = S().pointers[id];
    if (!p) {
        p = std::make_shared<PointerEventData>();
        p->pointerId = id;
    }
    return p;
}

void HandleEnterExit(PointerEventData& p, GameObject* newEnter) {
    GameObject* oldEnter = p.pointerEnter.get();
    if (!newEnter || !oldEnter) {
        auto hovered = p.hovered;
        for (auto& h : hovered)
            Execute<IPointerExitHandler>(h.get(), "OnPointerExit", [&](IPointerExitHandler& x) { x.OnPointerExit(p); });
        p.hovered.clear();
        p.pointerEnter = nullptr;
        oldEnter = nullptr;
        if (!newEnter) return;
    }
    if (oldEnter == newEnter) return;

    Transform* common = nullptr;
    if (oldEnter)
        for (Transform* t = oldEnter->transform(); t && !common; t = t->parent())
            if (newEnter->transform()->IsChildOf(t)) common = t;

    for (Transform* t = oldEnter ? oldEnter->transform() : nullptr; t && t != common; t = t->parent()) {
        GameObject* g = t->gameObject();
        Execute<IPointerExitHandler>(g, "OnPointerExit", [&](IPointerExitHandler& x) { x.OnPointerExit(p); });
        std::erase_if(p.hovered, [&](const Handle<GameObject>& h) { return h.get() == g || !h.get(); });
    }
    p.pointerEnter = newEnter;
    for (Transform* t = newEnter->transform(); t && t != common; t = t->parent()) {
        GameObject* g = t->gameObject();
        Execute<IPointerEnterHandler>(g, "OnPointerEnter", [&](IPointerEnterHandler& x) { x.OnPointerEnter(p); });
        p.hovered.push_back(g);
    }
}

void ProcessDrag(PointerEventData& p) {
    GameObject* drag = p.pointerDrag.get();
    if (!drag || (p.delta.x == 0 && p.delta.y == 0)) return;
    if (!p.dragging) {
        float dx = p.position.x - p.pressPosition.x, dy = p.position.y - p.pressPosition.y;
        float t = S().dragThreshold;
        if (dx * dx + dy * dy < t * t) return;
        Execute<IBeginDragHandler>(drag, "OnBeginDrag", [&](IBeginDragHandler& h) { h.OnBeginDrag(p); });
        p.dragging = true;
    }
    if (GameObject* press = p.pointerPress.get(); press && press != drag) {
        Execute<IPointerUpHandler>(press, "OnPointerUp", [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
        p.eligibleForClick = false;
        p.pointerPress = nullptr;
        p.rawPointerPress = nullptr;
    }
    if ((drag = p.pointerDrag.get()))
        Execute<IDragHandler>(drag, "OnDrag", [&](IDragHandler& h) { h.OnDrag(p); });
}

// Moves the pointer to screen: new hit, enter/exit, and drag when pressed.
void MoveTo(PointerEventData& p, Vector2 screen, bool known) {
    p.delta = known ? screen - p.position : Vector2{};
    p.position = screen;
    p.pointerCurrentRaycast = RaycastFirst(screen);
    HandleEnterExit(p, p.pointerCurrentRaycast.gameObject.get());
    if (p.pressed) ProcessDrag(p);
}

void EndPress(PointerEventData& p, bool allowClick) {
    if (!p.pressed) return;
    GameObject* press = p.pointerPress.get();
    Execute<IPointerUpHandler>(press, "OnPointerUp", [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
    GameObject* clickHandler = GetEventHandler<IPointerClickHandler>(p.pointerCurrentRaycast.gameObject.get());
    if (allowClick && press && press == clickHandler && p.eligibleForClick)
        Execute<IPointerClickHandler>(press, "OnPointerClick", [&](IPointerClickHandler& h) { h.OnPointerClick(p); });
    if (GameObject* drag = p.pointerDrag.get(); drag && p.dragging)
        Execute<IEndDragHandler>(drag, "OnEndDrag", [&](IEndDragHandler& h) { h.OnEndDrag(p); });
    p.pressed = false;
    p.dragging = false;
    p.eligibleForClick = false;
    p.pointerPress = nullptr;
    p.rawPointerPress = nullptr;
    p.pointerDrag = nullptr;
}

bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screen) {
    std::vector<RaycastResult> out;
    if (!Finite(screen)) return out;
    std::vector<Canvas*> roots;
    for (Behaviour* b : World::Get().AllBehaviours())
        if (auto* c = dynamic_cast<Canvas*>(b); c && c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
    // Draw order: by sorting order, then in scene order; later draws over earlier.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
    for (std::size_t i = roots.size(); i-- > 0;) {
        std::vector<RaycastResult> hits;
        int order = 0;
        Collect(roots[i]->gameObject(), order, screen, *roots[i], hits);
        std::reverse(hits.begin(), hits.end());
        out.insert(out.end(), hits.begin(), hits.end());
    }
    return out;
}

void EventSystem::PointerDown(int pointerId, Vector2 screen) {
    if (!Finite(screen)) return;
    bool known = S().pointers.count(pointerId) != 0;
    auto p = Pointer(pointerId);
    if (p->pressed) EndPress(*p, false);
    MoveTo(*p, screen, known);
    p->pressed = true;
    p->eligibleForClick = true;
    p->dragging = false;
    p->delta = {};
    p->pressPosition = screen;
    p->pointerPressRaycast = p->pointerCurrentRaycast;
    GameObject* target = p->pointerCurrentRaycast.gameObject.get();

    GameObject* pressed = GetEventHandler<IPointerDownHandler>(target);
    Execute<IPointerDownHandler>(pressed, "OnPointerDown", [&](IPointerDownHandler& h) { h.OnPointerDown(*p); });
    if (!pressed) pressed = GetEventHandler<IPointerClickHandler>(target);
    p->pointerPress = pressed;
    p->rawPointerPress = target;
    p->pointerDrag = GetEventHandler<IDragHandler>(target);
}

void EventSystem::PointerMove(int pointerId, Vector2 screen) {
    if (!Finite(screen)) return;
    bool known = S().pointers.count(pointerId) != 0;
    auto p = Pointer(pointerId);
    MoveTo(*p, screen, known);
}

void EventSystem::PointerUp(int pointerId, Vector2 screen) {
    if (!Finite(screen)) return;
    bool known = S().pointers.count(pointerId) != 0;
    auto p = Pointer(pointerId);
    MoveTo(*p, screen, known);
    EndPress(*p, true);
}

void EventSystem::PointerCancel(int pointerId) {
    auto it = S().pointers.find(pointerId);
    if (it == S().pointers.end()) return;
    auto p = it->second;
    EndPress(*p, false);
}

void EventSystem::RemovePointer(int pointerId) {
    auto it = S().pointers.find(pointerId);
    if (it == S().pointers.end()) return;
    auto p = it->second;
    EndPress(*p, false);
    HandleEnterExit(*p, nullptr);
    S().pointers.erase(pointerId);
}

void EventSystem::ProcessTouches(const std::vector<Touch>& touches) {
    for (const Touch& t : touches) {
        switch (t.phase) {
        case TouchPhase::Began: PointerDown(t.fingerId, t.position); break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary: PointerMove(t.fingerId, t.position); break;
        case TouchPhase::Ended:
            PointerUp(t.fingerId, t.position);
            RemovePointer(t.fingerId);
            break;
        case TouchPhase::Canceled:
            PointerCancel(t.fingerId);
            RemovePointer(t.fingerId);
            break;
        }
    }
}

const PointerEventData* EventSystem::GetPointer(int pointerId) {
    auto it = S().pointers.find(pointerId);
    return it == S().pointers.end() ? nullptr : it->second.get();
}

float EventSystem::dragThreshold() { return S().dragThreshold; }

void EventSystem::SetDragThreshold(float pixels) {
    if (std::isfinite(pixels) && pixels >= 0) S().dragThreshold = pixels;
}

}  // namespace Engine::UI
