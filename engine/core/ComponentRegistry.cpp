/*
 * Maps registered names to factories and types back to names, with one mutex guarding both maps.
 * Cloning goes from type to name to factory, so it uses the factory that is current for that name.
 */
#include "engine/core/ComponentRegistry.h"

#include <map>
#include <mutex>
#include <unordered_map>

namespace Engine {
namespace {
struct Entry {
    std::type_index type;
    ComponentRegistry::Factory factory;
};
struct State {
    std::mutex mutex;
    std::map<std::string, Entry, std::less<>> byName;
    std::unordered_map<std::type_index, std::string> byType;
};
State& S() {
    // Made on first use and never deleted, so it also outlasts static destructors.
    static State* s = new State;  // modules may register from static initialisers of any order
    return *s;
}
}  // namespace

void ComponentRegistry::Register(std::string name, std::type_index type, Factory factory) {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The name is copied here before the next line moves it. A type registered under two names
    // keeps both factories, but this map remembers the later name.
    s.byType[type] = name;
    s.byName.insert_or_assign(std::move(name), Entry{type, std::move(factory)});
}

bool ComponentRegistry::Contains(std::string_view name) {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.byName.find(name) != s.byName.end();
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) {
    Factory f;
    {
        auto& s = S();
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = s.byName.find(name);
        if (it == s.byName.end()) return nullptr;
        // The factory is copied out and run after the lock is released, so a constructor may use
        // the registry without deadlocking on the non-recursive mutex.
        f = it->second.factory;
    }
    return f ? f() : nullptr;
}

std::unique_ptr<Component> ComponentRegistry::CreateForType(std::type_index type) {
    // NameOf releases the mutex before Create takes it again.
    std::string name = NameOf(type);
    return name.empty() ? nullptr : Create(name);
}

std::string ComponentRegistry::NameOf(std::type_index type) {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.byType.find(type);
    return it == s.byType.end() ? std::string() : it->second;
}

std::vector<std::string> ComponentRegistry::Names() {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<std::string> out;
    // The map is ordered, so the names come out sorted.
    for (auto& [n, e] : s.byName) out.push_back(n);
    return out;
}

}  // namespace Engine
