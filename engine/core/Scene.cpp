/*
 * Picks the objects without a parent out of a scene's flat list, keeping their creation order.
 */
#include "engine/core/Scene.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace Engine {

Scene::~Scene() = default;

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    for (auto& g : objects_)
        if (!g->transform()->parent()) out.push_back(g.get());
    return out;
}

}  // namespace Engine
