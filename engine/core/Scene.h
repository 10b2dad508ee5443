/*
 * Holds a scene as one flat list that owns roots and descendants alike, while the parent links
 * live in the transforms. Construction is private, so scenes are made by the friend classes.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Export.h"

namespace Engine {

class GameObject;

// A loaded scene: owns its game objects (roots and descendants).
class VORN_ENGINE_API Scene {
public:
    // Defined where GameObject is a complete type, which unique_ptr needs to delete the objects.
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    bool isPersistent() const { return persistent_; }
    std::vector<GameObject*> GetRootGameObjects() const;
    std::size_t objectCount() const { return objects_.size(); }

private:
    friend class World;
    friend class SceneManager;
    friend class Runtime;
    Scene(std::string name, bool persistent) : name_(std::move(name)), persistent_(persistent) {}
    std::string name_;
    bool persistent_;
    std::vector<std::unique_ptr<GameObject>> objects_;  // creation order
};

}  // namespace Engine
