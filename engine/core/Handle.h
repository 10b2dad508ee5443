#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/core/NullReference.h"
#include "engine/core/Object.h"

namespace Engine {

// Weak, id-based reference to an engine object. Reads as null once the object has been removed
// (a destroyed object still reads as present until the end of its frame; see IsDestroying).
// Suitable as static singleton storage: it never dangles.
template <typename T>
class VORN_ENGINE_API Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* object) : id_(object ? static_cast<const Object*>(object)->InstanceId() : 0) {}
    Handle& operator=(T* object) {
        id_ = object ? static_cast<const Object*>(object)->InstanceId() : 0;
        return *this;
    }
    Handle& operator=(std::nullptr_t) {
        id_ = 0;
        return *this;
    }
    template <typename U>
        requires std::is_convertible_v<U*, T*>
    Handle(const Handle<U>& other) : id_(other.get() ? other.id() : 0) {}

    T* get() const {
        if (id_ == 0) return nullptr;
        Object* o = Object::FindLive(id_);
        if (!o) return nullptr;
        if constexpr (std::is_same_v<std::remove_cv_t<T>, Object>) {
            return o;
        } else {
            return dynamic_cast<T*>(o);
        }
    }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const {
        T* p = get();
        if (!p) throw NullReference(std::string("Handle<") + typeid(T).name() + "> is null or destroyed");
        return p;
    }
    T& operator*() const { return *operator->(); }

    // The id this handle was made from (0 for an empty handle); stays after destruction.
    std::uint64_t id() const { return id_; }
    void reset() { id_ = 0; }

    friend bool operator==(const Handle& a, const Handle& b) { return a.get() == b.get(); }
    friend bool operator==(const Handle& a, const T* b) { return a.get() == b; }
    friend bool operator==(const Handle& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    std::uint64_t id_ = 0;
};

}  // namespace Engine
