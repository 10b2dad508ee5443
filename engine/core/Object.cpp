#include "engine/core/Object.h"

#include <atomic>

namespace Engine {
namespace {
std::atomic<std::uint64_t> g_nextId{1};
}

Object::Object() : id_(g_nextId.fetch_add(1, std::memory_order_relaxed)) {}
Object::~Object() = default;

}  // namespace Engine
