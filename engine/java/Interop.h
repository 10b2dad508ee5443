#pragma once
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/Export.h"
#include "engine/java/JavaException.h"
#include "engine/java/NoBackendError.h"
#include "engine/java/Ref.h"
#include "engine/java/Value.h"

namespace Engine::Java {

// What the system needs from Java. Every operation may throw JavaException (a Java exception,
// including NoClassDefFoundError, NoSuchFieldError, NoSuchMethodError and NullPointerException for a
// null target). Thread-safe.
class VORN_ENGINE_API Interop {
public:
    virtual ~Interop();

    // Name dotted or slashed.
    virtual Class FindClass(std::string_view name) = 0;
    // Reads a static object field; an empty typeName means "the field's declared type".
    // A field holding null gives a null Object.
    virtual Object GetStaticObjectField(const Class& cls, std::string_view field,
                                        std::string_view typeName = {}) = 0;
    // Constructor chosen by the argument kinds.
    virtual Object NewObject(const Class& cls, std::span<const Value> args) = 0;
    // Instance method looked up on the object's runtime class by name and MethodDescriptor(args, result).
    virtual Value Call(const Object& target, std::string_view method, const Returns& result,
                       std::span<const Value> args) = 0;
    virtual Value CallStatic(const Class& cls, std::string_view method, const Returns& result,
                             std::span<const Value> args) = 0;
};

// The process-wide backend the system calls through. SetBackend returns the previous one.
VORN_ENGINE_API std::shared_ptr<Interop> SetBackend(std::shared_ptr<Interop> backend);
// The current backend; throws NoBackendError when none is set.
VORN_ENGINE_API std::shared_ptr<Interop> Backend();

// Shorthands on the current backend.
VORN_ENGINE_API Class FindClass(std::string_view name);
VORN_ENGINE_API Object GetStaticObjectField(const Class& cls, std::string_view field,
                                            std::string_view typeName = {});

template <class... A>
Object NewObject(const Class& cls, A&&... args) {
    std::array<Value, sizeof...(A)> list{Value(std::forward<A>(args))...};
    return Backend()->NewObject(cls, list);
}
template <class... A>
Value Call(const Object& target, std::string_view method, const Returns& result, A&&... args) {
    std::array<Value, sizeof...(A)> list{Value(std::forward<A>(args))...};
    return Backend()->Call(target, method, result, list);
}
template <class... A>
Value CallStatic(const Class& cls, std::string_view method, const Returns& result, A&&... args) {
    std::array<Value, sizeof...(A)> list{Value(std::forward<A>(args))...};
    return Backend()->CallStatic(cls, method, result, list);
}
template <class... A>
void CallVoid(const Object& target, std::string_view method, A&&... args) {
    Call(target, method, Returns::Void(), std::forward<A>(args)...);
}
template <class... A>
std::optional<std::string> CallText(const Object& target, std::string_view method, A&&... args) {
    return Call(target, method, Returns::Text(), std::forward<A>(args)...).AsText();
}
template <class... A>
bool CallBool(const Object& target, std::string_view method, A&&... args) {
    return Call(target, method, Returns::Bool(), std::forward<A>(args)...).AsBool();
}
template <class... A>
std::int32_t CallInt(const Object& target, std::string_view method, A&&... args) {
    return Call(target, method, Returns::Int(), std::forward<A>(args)...).AsInt();
}
template <class... A>
std::int64_t CallLong(const Object& target, std::string_view method, A&&... args) {
    return Call(target, method, Returns::Long(), std::forward<A>(args)...).AsLong();
}
template <class... A>
float CallFloat(const Object& target, std::string_view method, A&&... args) {
    return Call(target, method, Returns::Float(), std::forward<A>(args)...).AsFloat();
}
template <class... A>
Object CallObject(const Object& target, std::string_view method, std::string_view resultType, A&&... args) {
    return Call(target, method, Returns::Object(resultType), std::forward<A>(args)...).AsObject();
}

}  // namespace Engine::Java
