#pragma once
#include <vector>

#include "engine/core/Export.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"

namespace Corvalo {

// Ready-made inactive copies of one template object, handed out by activating them and taken
// back by deactivating them. The first activeCount entries are the handed-out copies. Copies are
// made with Engine::Instantiate, so the template's components are copied only where they are
// registered (see Engine::Component). Main thread only.
class VORN_SYS_API SimpleObjectPool {
public:
    // Makes poolSize inactive copies under parent, each named exactly like the template.
    // Throws Engine::NullReference for a null template.
    SimpleObjectPool(Engine::GameObject* templateObject, int poolSize, int addCount, Engine::Transform* parent);

    // The next inactive copy, moved under parent (the pool's parent when null) keeping its world
    // placement, and activated. An exhausted pool first makes addCount more copies; with an add
    // count of 0 or less it returns null instead. Copies destroyed from outside are dropped from
    // the pool (and its capacity) rather than handed out.
    Engine::GameObject* Spawn(Engine::Transform* parent = nullptr);
    // Takes one copy back: forward = the first handed-out one (the most recent moves to the
    // front), else the most recently handed-out one.
    void UnSpawn(bool forward);
    // Takes this copy back if this pool handed it out; anything else is ignored.
    void UnSpawn(Engine::GameObject* obj);

private:
    void AddCopies(int count, Engine::Transform* under);
    void DropDestroyed();

    int poolSize;
    int activeCount = 0;
    int addCount;
    Engine::Handle<Engine::GameObject> templateObject;
    std::vector<Engine::Handle<Engine::GameObject>> objPool;
    Engine::Handle<Engine::Transform> parent;
};

}  // namespace Corvalo
