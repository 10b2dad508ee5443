#include "framework/SimpleObjectPoolManager.h"

#include "engine/core/NullReference.h"

namespace Corvalo {

SimpleObjectPoolManager::PoolMap& SimpleObjectPoolManager::ObjectPoolDic() {
    if (!objectPoolDic) objectPoolDic = std::make_unique<PoolMap>();
    return *objectPoolDic;
}

void SimpleObjectPoolManager::SetObjectPoolDic(PoolMap pools) { objectPoolDic = std::make_unique<PoolMap>(std::move(pools)); }

bool SimpleObjectPoolManager::Contains(const std::string& name) { return ObjectPoolDic().count(name) != 0; }

std::shared_ptr<SimpleObjectPool> SimpleObjectPoolManager::CreateObjectPool(Engine::GameObject* templateObject,
                                                                            std::string name,
                                                                            Engine::Transform* parent, int poolSize,
                                                                            int addCount) {
    if (name.empty()) {
        if (!templateObject) throw Engine::NullReference("CreateObjectPool: the template object is null");
        name = templateObject->name();
    }
    auto& pools = ObjectPoolDic();
    auto it = pools.find(name);
    if (it != pools.end()) return it->second;
    auto pool = std::make_shared<SimpleObjectPool>(templateObject, poolSize, addCount, parent);
    pools.emplace(std::move(name), pool);
    return pool;
}

SimpleObjectPool* SimpleObjectPoolManager::Find(const std::string& name) {
    auto& pools = ObjectPoolDic();
    auto it = pools.find(name);
    return it == pools.end() ? nullptr : it->second.get();
}

Engine::GameObject* SimpleObjectPoolManager::Spawn(const std::string& name, Engine::Transform* parent) {
    SimpleObjectPool* pool = Find(name);
    return pool ? pool->Spawn(parent) : nullptr;
}

void SimpleObjectPoolManager::UnSpawn(const std::string& name) {
    if (SimpleObjectPool* pool = Find(name)) pool->UnSpawn(true);
}

void SimpleObjectPoolManager::UnSpawn(const std::string& name, Engine::GameObject* obj) {
    if (SimpleObjectPool* pool = Find(name)) pool->UnSpawn(obj);
}

}  // namespace Corvalo
