/*
 * Searches and adjusts the transform tree. Both FindTheChild overloads end in one recursive
 * search, which OpenLoadSceneHelper uses too. A null starting point or child throws, while a name
 * or tag that isn't found gives null or leaves the scene unchanged.
 */
#include "framework/UnityHelper.h"

#include "engine/core/Random.h"

namespace Corvalo {

int UnityHelper::GetRandom(int a, int b) {
    // Inclusive draw: max + 1 as an exclusive bound would overflow for INT_MAX.
    return Engine::Random::RangeInclusive(a, b);
}

void UnityHelper::ClearMemory() {}

Engine::Transform* UnityHelper::FindTheChild(Engine::Transform* parent, std::string_view childName) {
    if (!parent) throw Engine::NullReference("FindTheChild: the parent is null");
    if (Engine::Transform* direct = parent->Find(childName)) return direct;
    // Each call tests its own direct children before descending, so a match deep under the first
    // child wins over a shallower one under the second.
    for (int i = 0; i < parent->childCount(); ++i)
        if (Engine::Transform* deeper = FindTheChild(parent->GetChild(i), childName)) return deeper;
    return nullptr;
}

Engine::Transform* UnityHelper::FindTheChild(Engine::GameObject* parent, std::string_view childName) {
    if (!parent) throw Engine::NullReference("FindTheChild: the parent object is null");
    return FindTheChild(parent->transform(), childName);
}

void UnityHelper::AddChildToParent(Engine::Transform* parent, Engine::Transform* child) {
    if (!child) throw Engine::NullReference("AddChildToParent: the child is null");
    child->SetParent(parent, false);
    // Set after the parent change, so that these values are relative to the new parent.
    child->SetLocalPosition(Engine::Vector3::zero());
    child->SetLocalScale(Engine::Vector3::one());
    child->SetLocalEulerAngles(Engine::Vector3::zero());
}

void UnityHelper::OpenLoadSceneHelper() {
    Engine::GameObject* root = Engine::GameObject::FindWithTag("CanvasRoot");
    if (!root) return;
    Engine::Transform* helper = FindTheChild(root, "LoadSceneHelper");
    if (!helper) return;
    if (!helper->gameObject()->activeInHierarchy()) helper->gameObject()->SetActive(true);
}

}  // namespace Corvalo
