#pragma once
// Internal to the engine library: the table behind a class's Register/Unregister/Find by name.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace Engine::Gfx {

// Shared objects by their name(), for any thread.
template <class T>
class NamedRegistry {
public:
    // Replaces an entry of the same name; item must not be null.
    void Put(std::shared_ptr<T> item) {
        std::lock_guard lock(mutex_);
        items_[item->name()] = std::move(item);
    }

    void Remove(std::string_view name) {
        std::lock_guard lock(mutex_);
        auto it = items_.find(name);
        if (it != items_.end()) items_.erase(it);
    }

    // Null when nothing has that name.
    std::shared_ptr<T> Find(std::string_view name) const {
        std::lock_guard lock(mutex_);
        auto it = items_.find(name);
        return it == items_.end() ? nullptr : it->second;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<T>, std::less<>> items_;
};

}  // namespace Engine::Gfx
