#include "engine/core/Object.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace Engine {
namespace {
std::atomic<std::uint64_t> g_nextId{1};

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::uint64_t, Object*> live;
};

Registry& R() {
    // Never destroyed: objects owned by other statics may unregister during exit.
    static Registry* r = new Registry;
    return *r;
}
}  // namespace

Object::Object() : id_(g_nextId.fetch_add(1, std::memory_order_relaxed)) {
    auto& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.live.emplace(id_, this);
}

Object::~Object() {
    auto& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.live.erase(id_);
}

Object* Object::FindLive(std::uint64_t id) {
    if (id == 0) return nullptr;
    auto& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.live.find(id);
    return it == r.live.end() ? nullptr : it->second;
}

}  // namespace Engine
