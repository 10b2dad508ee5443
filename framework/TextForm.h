#pragma once
#include <charconv>
#include <concepts>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "engine/core/Export.h"
#include "engine/core/Object.h"

namespace VornSys::Base {

// The text form of a value, as log lines and error texts show it. Numbers use invariant
// rules ("." decimal point, no grouping), whatever the process locale; reals take the general
// number form (plain digits up to 15 places, 7 for a float, exponent form "1E+15" beyond).
VORN_SYS_API std::string ExceptionText(const std::exception& e);
VORN_SYS_API std::string ExceptionText(const std::exception_ptr& e);
VORN_SYS_API std::string FloatText(double value);
VORN_SYS_API std::string FloatText(float value);
// The same text in a fixed buffer, for callers that must not allocate.
struct RealText {
    char chars[40];
    std::size_t size = 0;
    std::string_view view() const { return std::string_view(chars, size); }
};
VORN_SYS_API RealText FloatChars(double value);
VORN_SYS_API RealText FloatChars(float value);
// The readable (demangled) name of a type, "Ns::Type".
VORN_SYS_API std::string TypeName(const std::type_info& type);

inline void AppendText(std::string& out, std::string_view s) { out.append(s); }
inline void AppendText(std::string& out, const std::string& s) { out.append(s); }
inline void AppendText(std::string& out, const char* s) { if (s) out.append(s); }
inline void AppendText(std::string& out, char c) { out.push_back(c); }
inline void AppendText(std::string& out, bool b) { out.append(b ? "True" : "False"); }
inline void AppendText(std::string& out, const std::exception& e) { out.append(ExceptionText(e)); }
inline void AppendText(std::string& out, const std::exception_ptr& e) { out.append(ExceptionText(e)); }
inline void AppendText(std::string& out, const Engine::Object& o) { out.append(o.GetName()); }

template <typename T>
    requires(std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>)
void AppendText(std::string& out, T value) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

template <typename T>
    requires std::floating_point<T>
void AppendText(std::string& out, T value) {
    out.append(FloatText(value));
}

template <typename T>
    requires std::is_enum_v<T>
void AppendText(std::string& out, T value) {
    AppendText(out, static_cast<std::underlying_type_t<T>>(value));
}

// A pointer shows the object it points at, or "null".
template <typename T>
    requires(!std::is_void_v<T> && !std::is_function_v<T>)
void AppendText(std::string& out, const T* p) {
    if (p)
        AppendText(out, *p);
    else
        out.append("null");
}
void AppendText(std::string& out, const volatile void* p) = delete;

template <typename T>
std::string ToText(const T& value) {
    std::string out;
    AppendText(out, value);
    return out;
}

}  // namespace VornSys::Base
