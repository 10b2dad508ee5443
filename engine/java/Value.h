#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/Export.h"
#include "engine/java/Ref.h"

namespace Engine::Java {

enum class Kind : std::uint8_t { Void, Int, Bool, Float, Long, Text, Object };

// One argument or result of a Java call. Text and Object values may be null; a null object carries
// the type it is declared as, so that the method descriptor can name it.
class VORN_ENGINE_API Value {
public:
    Value() = default;  // void
    Value(std::int32_t v) : kind_(Kind::Int), i_(v) {}
    Value(bool v) : kind_(Kind::Bool), b_(v) {}
    Value(float v) : kind_(Kind::Float), f_(v) {}
    Value(std::int64_t v) : kind_(Kind::Long), l_(v) {}
    Value(std::string v) : kind_(Kind::Text), text_(std::move(v)) {}
    Value(std::string_view v) : kind_(Kind::Text), text_(std::string(v)) {}
    Value(const char* v);  // nullptr gives a null text
    Value(std::optional<std::string> v) : kind_(Kind::Text), text_(std::move(v)) {}
    Value(Object v);  // a null Object stays a null object of its type

    static Value NullText() { return Value(std::optional<std::string>()); }
    static Value Null(std::string_view typeName = "java.lang.Object");

    Kind GetKind() const noexcept { return kind_; }
    bool IsNull() const noexcept;  // null text or null object

    // Typed reads; a read of the wrong kind throws std::logic_error.
    std::int32_t AsInt() const;
    bool AsBool() const;
    float AsFloat() const;
    std::int64_t AsLong() const;
    const std::optional<std::string>& AsText() const;
    const Object& AsObject() const;

    // JNI type descriptor of this value: "I", "Z", "F", "J", "Ljava/lang/String;", "La/b/C;", "V".
    std::string Descriptor() const;
    // Readable form for records and messages: 5, true, 1.5, "text", null, object:a.b.C.
    std::string ToString() const;

private:
    Kind kind_ = Kind::Void;
    std::int32_t i_ = 0;
    bool b_ = false;
    float f_ = 0;
    std::int64_t l_ = 0;
    std::optional<std::string> text_;
    Object object_;
};

// The result kind a call asks for; an object result names its declared Java type.
struct VORN_ENGINE_API Returns {
    Kind kind = Kind::Void;
    std::string typeName;  // Object only, dotted

    static Returns Void() { return {Kind::Void, {}}; }
    static Returns Int() { return {Kind::Int, {}}; }
    static Returns Bool() { return {Kind::Bool, {}}; }
    static Returns Float() { return {Kind::Float, {}}; }
    static Returns Long() { return {Kind::Long, {}}; }
    static Returns Text() { return {Kind::Text, {}}; }
    static Returns Object(std::string_view typeName = "java.lang.Object") {
        return {Kind::Object, std::string(typeName)};
    }

    std::string Descriptor() const;
};

// "(Ljava/lang/String;IZ)V" from the argument kinds and the result kind.
VORN_ENGINE_API std::string MethodDescriptor(std::span<const Value> args, const Returns& result);

}  // namespace Engine::Java
