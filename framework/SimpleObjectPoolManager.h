#pragma once
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/Export.h"
#include "framework/SimpleGameSingleton.h"
#include "framework/SimpleObjectPool.h"

namespace Corvalo {

// Named object pools of one scene (a scene-scoped, find-only singleton). Main thread only.
class VORN_SYS_API SimpleObjectPoolManager : public VornSys::Base::SimpleGameSingleton<SimpleObjectPoolManager> {
public:
    using PoolMap = std::unordered_map<std::string, std::shared_ptr<SimpleObjectPool>>;

    // Created empty on first access.
    PoolMap& ObjectPoolDic();
    void SetObjectPoolDic(PoolMap pools);

    bool Contains(const std::string& name);
    // The pool of that name (an empty name means the template's name); an existing pool is
    // returned unchanged and the other arguments are ignored.
    std::shared_ptr<SimpleObjectPool> CreateObjectPool(Engine::GameObject* templateObject, std::string name,
                                                       Engine::Transform* parent, int poolSize, int addCount);
    // Null when no pool has the name.
    Engine::GameObject* Spawn(const std::string& name, Engine::Transform* parent);
    void UnSpawn(const std::string& name);
    void UnSpawn(const std::string& name, Engine::GameObject* obj);

private:
    SimpleObjectPool* Find(const std::string& name);
    std::unique_ptr<PoolMap> objectPoolDic;
};

}  // namespace Corvalo
