#include "framework/SimpleObjectPool.h"

#include <climits>
#include <utility>

#include "engine/core/NullReference.h"

namespace Corvalo {

SimpleObjectPool::SimpleObjectPool(Engine::GameObject* templateObject_, int poolSize_, int addCount_,
                                   Engine::Transform* parent_)
    : poolSize(poolSize_), addCount(addCount_), templateObject(templateObject_), parent(parent_) {
    if (!templateObject_) throw Engine::NullReference("SimpleObjectPool: the template object is null");
    AddCopies(poolSize, parent_);
}

void SimpleObjectPool::AddCopies(int count, Engine::Transform* under) {
    Engine::GameObject* tmpl = templateObject.get();
    if (!tmpl) throw Engine::NullReference("SimpleObjectPool: the template object has been destroyed");
    for (int i = 0; i < count; ++i) {
        Engine::GameObject* copy = Engine::Instantiate(tmpl, under);
        copy->SetName(tmpl->name());
        copy->SetActive(false);
        objPool.emplace_back(copy);
    }
}

void SimpleObjectPool::DropDestroyed() {
    std::size_t kept = 0;
    int activeKept = 0;
    for (std::size_t i = 0; i < objPool.size(); ++i) {
        if (!objPool[i]) continue;
        if (static_cast<int>(i) < activeCount) ++activeKept;
        objPool[kept++] = objPool[i];
    }
    int dropped = static_cast<int>(objPool.size() - kept);
    if (dropped == 0) return;
    objPool.resize(kept);
    activeCount = activeKept;
    poolSize = poolSize > INT_MIN + dropped ? poolSize - dropped : INT_MIN;
}

Engine::GameObject* SimpleObjectPool::Spawn(Engine::Transform* parent_) {
    DropDestroyed();
    Engine::Transform* under = parent_ ? parent_ : parent.get();
    if (activeCount >= poolSize || activeCount >= static_cast<int>(objPool.size())) {
        if (addCount <= 0) return nullptr;
        AddCopies(addCount, under);
        poolSize = poolSize < INT_MAX - addCount ? poolSize + addCount : INT_MAX;
    }
    Engine::GameObject* obj = objPool[static_cast<std::size_t>(activeCount)].get();
    ++activeCount;
    obj->transform()->SetParent(under, true);
    obj->SetActive(true);
    return obj;
}

void SimpleObjectPool::UnSpawn(bool forward) {
    DropDestroyed();
    if (activeCount == 0) return;
    std::size_t last = static_cast<std::size_t>(activeCount - 1);
    if (forward) {
        objPool[0]->SetActive(false);
        std::swap(objPool[0], objPool[last]);
    } else {
        objPool[last]->SetActive(false);
    }
    --activeCount;
}

void SimpleObjectPool::UnSpawn(Engine::GameObject* obj) {
    if (!obj) return;
    DropDestroyed();
    for (int i = 0; i < activeCount; ++i) {
        if (objPool[static_cast<std::size_t>(i)].get() != obj) continue;
        std::swap(objPool[static_cast<std::size_t>(i)], objPool[static_cast<std::size_t>(activeCount - 1)]);
        obj->SetActive(false);
        --activeCount;
        return;
    }
}

}  // namespace Corvalo
