#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Export.h"

namespace Engine::Java {

// A backend's reference to one Java object (a JNI global ref, an id in the fake); released on destruction.
class VORN_ENGINE_API RefHandle {
public:
    virtual ~RefHandle();
};

// "a/b/C" or "a.b.C" -> "a.b.C" and "a/b/C".
VORN_ENGINE_API std::string DottedName(std::string_view name);
VORN_ENGINE_API std::string SlashedName(std::string_view name);

// An object reference: a shared, counted hold on one backend reference, plus the Java type it is
// declared as where it came from (constructor class, field type, method return type). Empty = null.
class VORN_ENGINE_API Object {
public:
    Object() = default;
    Object(std::shared_ptr<RefHandle> handle, std::string typeName);

    bool IsNull() const noexcept { return !handle_; }
    explicit operator bool() const noexcept { return handle_ != nullptr; }
    // Dotted declared type; used as the parameter type when the object is passed as an argument.
    const std::string& TypeName() const noexcept { return type_; }
    // The same reference declared as another type (e.g. an interface a method expects).
    Object As(std::string_view typeName) const;
    RefHandle* Handle() const noexcept { return handle_.get(); }
    void Reset() noexcept { handle_.reset(); }

private:
    std::shared_ptr<RefHandle> handle_;
    std::string type_ = "java.lang.Object";
};

// A Java class found by name.
class VORN_ENGINE_API Class {
public:
    Class() = default;
    Class(std::shared_ptr<RefHandle> handle, std::string_view name);

    bool IsNull() const noexcept { return !handle_; }
    explicit operator bool() const noexcept { return handle_ != nullptr; }
    const std::string& Name() const noexcept { return name_; }  // dotted
    RefHandle* Handle() const noexcept { return handle_.get(); }

private:
    std::shared_ptr<RefHandle> handle_;
    std::string name_;
};

}  // namespace Engine::Java
