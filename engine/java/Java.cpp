#include <charconv>
#include <mutex>
#include <stdexcept>

#include "engine/java/Interop.h"
#include "engine/java/JavaException.h"
#include "engine/java/Ref.h"
#include "engine/java/Value.h"

namespace Engine::Java {

namespace {
std::string ExceptionText(const std::string& javaClass, const std::optional<std::string>& message) {
    return message ? javaClass + ": " + *message : javaClass;
}
}  // namespace

JavaException::JavaException(std::string javaClass, std::optional<std::string> message)
    : std::runtime_error(ExceptionText(javaClass, message)),
      javaClass_(std::move(javaClass)),
      message_(message.value_or(std::string())),
      hasMessage_(message.has_value()) {}

RefHandle::~RefHandle() = default;
Interop::~Interop() = default;

std::string DottedName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c == '/') c = '.';
    return out;
}

std::string SlashedName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c == '.') c = '/';
    return out;
}

Object::Object(std::shared_ptr<RefHandle> handle, std::string typeName)
    : handle_(std::move(handle)), type_(DottedName(typeName)) {}

Object Object::As(std::string_view typeName) const { return Object(handle_, std::string(typeName)); }

Class::Class(std::shared_ptr<RefHandle> handle, std::string_view name)
    : handle_(std::move(handle)), name_(DottedName(name)) {}

Value::Value(const char* v) : kind_(Kind::Text) {
    if (v) text_ = std::string(v);
}

Value::Value(Object v) : kind_(Kind::Object), object_(std::move(v)) {}

Value Value::Null(std::string_view typeName) { return Value(Object(nullptr, std::string(typeName))); }

bool Value::IsNull() const noexcept {
    return (kind_ == Kind::Text && !text_) || (kind_ == Kind::Object && object_.IsNull());
}

namespace {
const char* KindName(Kind k) {
    switch (k) {
        case Kind::Void: return "void";
        case Kind::Int: return "int";
        case Kind::Bool: return "boolean";
        case Kind::Float: return "float";
        case Kind::Long: return "long";
        case Kind::Text: return "text";
        case Kind::Object: return "object";
    }
    return "?";
}

void Expect(Kind have, Kind want) {
    if (have != want)
        throw std::logic_error(std::string("Java value is ") + KindName(have) + ", not " + KindName(want));
}

std::string TypeDescriptor(Kind kind, const std::string& typeName) {
    switch (kind) {
        case Kind::Void: return "V";
        case Kind::Int: return "I";
        case Kind::Bool: return "Z";
        case Kind::Float: return "F";
        case Kind::Long: return "J";
        case Kind::Text: return "Ljava/lang/String;";
        case Kind::Object: {
            // Array types are already descriptors.
            if (!typeName.empty() && typeName[0] == '[') return SlashedName(typeName);
            std::string d = "L";
            d += SlashedName(typeName.empty() ? "java.lang.Object" : typeName);
            d += ';';
            return d;
        }
    }
    return "V";
}
}  // namespace

std::int32_t Value::AsInt() const { Expect(kind_, Kind::Int); return i_; }
bool Value::AsBool() const { Expect(kind_, Kind::Bool); return b_; }
float Value::AsFloat() const { Expect(kind_, Kind::Float); return f_; }
std::int64_t Value::AsLong() const { Expect(kind_, Kind::Long); return l_; }
const std::optional<std::string>& Value::AsText() const { Expect(kind_, Kind::Text); return text_; }
const Object& Value::AsObject() const { Expect(kind_, Kind::Object); return object_; }

std::string Value::Descriptor() const { return TypeDescriptor(kind_, object_.TypeName()); }

std::string Value::ToString() const {
    char buf[64];
    switch (kind_) {
        case Kind::Void: return "void";
        case Kind::Int: return std::to_string(i_);
        case Kind::Bool: return b_ ? "true" : "false";
        case Kind::Float: {
            auto r = std::to_chars(buf, buf + sizeof buf, f_);
            return std::string(buf, r.ptr);
        }
        case Kind::Long: return std::to_string(l_);
        case Kind::Text: {
            if (!text_) return "null";
            std::string q = "\"";
            q += *text_;
            q += '"';
            return q;
        }
        case Kind::Object: {
            if (object_.IsNull()) return "null";
            std::string o = "object:";
            o += object_.TypeName();
            return o;
        }
    }
    return "?";
}

std::string Returns::Descriptor() const { return TypeDescriptor(kind, typeName); }

std::string MethodDescriptor(std::span<const Value> args, const Returns& result) {
    std::string d = "(";
    for (const Value& v : args) {
        if (v.GetKind() == Kind::Void) throw std::invalid_argument("a Java argument cannot be void");
        d += v.Descriptor();
    }
    d += ")";
    d += result.Descriptor();
    return d;
}

namespace {
std::mutex& BackendMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<Interop>& CurrentBackend() {
    static std::shared_ptr<Interop> b;
    return b;
}
}  // namespace

NoBackendError::NoBackendError() : std::logic_error("no Java backend is set") {}

std::shared_ptr<Interop> SetBackend(std::shared_ptr<Interop> backend) {
    std::lock_guard lock(BackendMutex());
    std::swap(CurrentBackend(), backend);
    return backend;
}

std::shared_ptr<Interop> Backend() {
    std::shared_ptr<Interop> b;
    {
        std::lock_guard lock(BackendMutex());
        b = CurrentBackend();
    }
    if (!b) throw NoBackendError();
    return b;
}

Class FindClass(std::string_view name) { return Backend()->FindClass(name); }

Object GetStaticObjectField(const Class& cls, std::string_view field, std::string_view typeName) {
    return Backend()->GetStaticObjectField(cls, field, typeName);
}

}  // namespace Engine::Java
