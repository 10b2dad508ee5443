#pragma once
#include <string_view>

#include "engine/core/Export.h"
#include "engine/core/GameObject.h"
#include "engine/core/NullReference.h"
#include "engine/core/Transform.h"

namespace Corvalo {

// Small operations on the scene hierarchy. Main thread only (GetRandom: any thread).
// A null parent object or transform throws Engine::NullReference.
class VORN_SYS_API UnityHelper {
public:
    // Between the smaller and the larger bound, both included, for any ints.
    static int GetRandom(int a, int b);
    // Frees nothing: the engine has no collected heap. Kept for logic that calls it.
    static void ClearMemory();
    // The first match by name: direct children (or an "a/b" path) before any deeper level, and
    // the earlier child's subtree before a later one's. Null when none.
    static Engine::Transform* FindTheChild(Engine::Transform* parent, std::string_view childName);
    static Engine::Transform* FindTheChild(Engine::GameObject* parent, std::string_view childName);

    template <typename T>
    static T* GetTheChildComponent(Engine::GameObject* parent, std::string_view childName) {
        Engine::Transform* t = FindTheChild(parent, childName);
        return t ? t->gameObject()->GetComponent<T>() : nullptr;
    }
    // Destroys (at the end of the frame) every T on the named descendant, then adds a new T.
    template <typename T>
    static T* AddTheChildComponent(Engine::GameObject* parent, std::string_view childName) {
        Engine::Transform* t = FindTheChild(parent, childName);
        if (!t) return nullptr;
        for (T* old : t->gameObject()->GetComponents<T>()) Engine::Destroy(old);
        return t->gameObject()->AddComponent<T>();
    }
    // Child under parent (null: a root) with zero local position and rotation and unit scale.
    static void AddChildToParent(Engine::Transform* parent, Engine::Transform* child);
    // Switches on the "LoadSceneHelper" under the active object tagged "CanvasRoot", if both exist.
    static void OpenLoadSceneHelper();
};

}  // namespace Corvalo
