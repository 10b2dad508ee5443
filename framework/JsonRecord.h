#pragma once
// Records as JSON: a field table per record type, read and written through nlohmann's ordered_json.
//
// Declaring a record (inside the struct, after its fields):
//
//     struct PartCachedInfo {
//         std::int32_t PartNo = 0;
//         bool Finished = false;
//         std::int64_t Start = 0;
//         VORN_JSON_RECORD(PartCachedInfo, PartNo, Finished, Start)
//     };
//
// The JSON key is the field's name as written. Where a key cannot be a C++ name, write the table
// by hand: static constexpr auto JsonFields() { return std::tuple{VornSys::Tools::Field("class", &R::klass)}; }
//
// Type mapping:
//   bool, 8..64-bit integers, float, double    JSON booleans and numbers; an integer member takes a
//                                              JSON integer, or a real with no fraction, that fits it;
//                                              a number member also takes a text holding such a number
//   enum                                       its integer value
//   std::string                                text that is never null: JSON null reads as ""; a JSON
//                                              number reads as its text
//   std::optional<T>                           a nullable T (a text or list that may be null, a
//                                              nullable nested record): nullopt <-> null
//   std::unique_ptr<T>                         a nullable T for self-referencing records
//   std::vector<T>                             a JSON array; null reads as the empty list
//   std::map<std::string, T> (and classes      a JSON object of the entries, keys in the map's
//   built on one, as StringIntDic)             order; null reads as the empty map
//   nested record                              a JSON object; null reads as a default record
//   VornSys::Tools::Json (ordered_json)        any JSON value, kept as it is
// Writing: keys in declaration order, nulls written as null, defaults written too. A float is written
// with its own shortest digits (0.1f as 0.1). NaN and infinities are written as null.
// Reading: each key matches a field exactly, else ignoring ASCII case; unknown keys are skipped;
// absent keys keep the value the record's constructor gave. A value that does not convert into its
// member without loss is an error (JsonConvertError), as is a JSON null for a number, boolean or
// enum member.
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/AsciiCase.h"
#include "engine/core/Export.h"
#include "engine/core/Preprocessor.h"

namespace VornSys::Tools {

using Json = nlohmann::ordered_json;

// Nesting deeper than this in a JSON text is refused, so hostile input cannot exhaust the stack.
inline constexpr int kJsonMaxDepth = 128;

class VORN_SYS_API JsonConvertError : public std::runtime_error {
public:
    JsonConvertError(const std::string& message, std::string path);
    const std::string& Message() const { return message_; }
    const std::string& Path() const { return path_; }

private:
    std::string message_;
    std::string path_;
};

// A custom conversion for one C++ type, used in place of the built-in one.
class VORN_SYS_API JsonConverter {
public:
    virtual ~JsonConverter();
    virtual std::type_index Type() const = 0;
    virtual void WriteJson(Json& out, const void* value) const = 0;
    virtual void ReadJson(const Json& in, void* value) const = 0;
};

template <typename T>
class JsonConverterFor : public JsonConverter {
public:
    virtual void Write(Json& out, const T& value) const = 0;
    virtual void Read(const Json& in, T& value) const = 0;

    std::type_index Type() const final { return typeid(T); }
    void WriteJson(Json& out, const void* value) const final { Write(out, *static_cast<const T*>(value)); }
    void ReadJson(const Json& in, void* value) const final { Read(in, *static_cast<T*>(value)); }
};

using JsonConverters = std::vector<std::shared_ptr<const JsonConverter>>;

// The complete reader/writer settings for one call.
struct JsonSettings {
    JsonConverters Converters;
    bool Indented = false;  // two-space indentation and line breaks
    int MaxDepth = kJsonMaxDepth;
};

template <typename C, typename M>
struct JsonField {
    std::string_view name;
    M C::*member;
};

template <typename C, typename M>
constexpr JsonField<C, M> Field(std::string_view name, M C::*member) {
    return {name, member};
}

template <typename T>
concept JsonRecordType = requires { T::JsonFields(); };

namespace JsonDetail {

struct Context {
    const JsonConverters* converters = nullptr;

    const JsonConverter* Find(std::type_index type) const {
        if (!converters) return nullptr;
        for (const auto& c : *converters)
            if (c && c->Type() == type) return c.get();
        return nullptr;
    }
};

VORN_SYS_API std::string Describe(const Json& value);
[[noreturn]] VORN_SYS_API void Fail(const Json& value, const char* typeName);
VORN_SYS_API double FloatToJson(float value);
// A JSON number as text: integers in digits, reals in the general number form.
VORN_SYS_API std::string NumberText(const Json& number);
// The number a text holds (one optional sign, digits, fraction, exponent; nothing around it,
// finite), as a JSON number; a null JSON value when the text holds none.
VORN_SYS_API Json NumberFromText(std::string_view text);
// The value itself, or the number its text holds, for a number member.
inline const Json& AsNumber(const Json& in, Json& converted) {
    if (!in.is_string()) return in;
    converted = NumberFromText(in.get_ref<const std::string&>());
    return converted.is_null() ? in : converted;
}
// Parses one JSON text with the depth cap; trailing content and malformed text throw.
VORN_SYS_API Json Parse(std::string_view text, int maxDepth);
VORN_SYS_API std::string Dump(const Json& value, bool indented);

template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T> struct IsVector : std::false_type {};
template <typename T, typename A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <typename T> struct IsUniquePtr : std::false_type {};
template <typename T> struct IsUniquePtr<std::unique_ptr<T>> : std::true_type {};
// A map keyed by text, or a class built on one.
template <typename T>
concept TextKeyedMap = requires { typename T::key_type; typename T::mapped_type; } &&
                       std::derived_from<T, std::map<std::string, typename T::mapped_type>>;

template <typename T> void Write(Json& out, const T& value, const Context& ctx);
template <typename T> void Read(const Json& in, T& value, const Context& ctx);

template <typename T>
void WriteBuiltin(Json& out, const T& value, const Context& ctx) {
    if constexpr (std::is_same_v<T, Json>) {
        out = value;
    } else if constexpr (std::is_same_v<T, bool>) {
        out = value;
    } else if constexpr (std::is_integral_v<T>) {
        if constexpr (std::is_signed_v<T>)
            out = static_cast<std::int64_t>(value);
        else
            out = static_cast<std::uint64_t>(value);
    } else if constexpr (std::is_same_v<T, float>) {
        out = std::isfinite(value) ? Json(FloatToJson(value)) : Json(nullptr);
    } else if constexpr (std::is_same_v<T, double>) {
        out = std::isfinite(value) ? Json(value) : Json(nullptr);
    } else if constexpr (std::is_enum_v<T>) {
        WriteBuiltin(out, static_cast<std::underlying_type_t<T>>(value), ctx);
    } else if constexpr (std::is_same_v<T, std::string>) {
        out = value;
    } else if constexpr (IsOptional<T>::value) {
        if (value) Write(out, *value, ctx); else out = nullptr;
    } else if constexpr (IsUniquePtr<T>::value) {
        if (value) Write(out, *value, ctx); else out = nullptr;
    } else if constexpr (IsVector<T>::value) {
        out = Json::array();
        for (const auto& item : value) {
            Json j;
            Write(j, item, ctx);
            out.push_back(std::move(j));
        }
    } else if constexpr (TextKeyedMap<T>) {
        out = Json::object();
        for (const auto& [key, item] : value) Write(out[key], item, ctx);
    } else if constexpr (JsonRecordType<T>) {
        out = Json::object();
        std::apply([&](const auto&... f) {
            ((Write(out[std::string(f.name)], value.*(f.member), ctx)), ...);
        }, T::JsonFields());
    } else {
        static_assert(sizeof(T) == 0, "type has no JSON form: declare VORN_JSON_RECORD or add a converter");
    }
}

template <typename I>
void ReadInteger(const Json& original, I& value, const char* name) {
    Json converted;
    const Json& in = AsNumber(original, converted);
    if (in.is_number_unsigned()) {
        auto v = in.get<std::uint64_t>();
        if (!std::in_range<I>(v)) Fail(in, name);
        value = static_cast<I>(v);
    } else if (in.is_number_integer()) {
        auto v = in.get<std::int64_t>();
        if (!std::in_range<I>(v)) Fail(in, name);
        value = static_cast<I>(v);
    } else if (in.is_number_float()) {
        double d = in.get<double>();
        // Range checked as doubles before any cast: 2^63 and above never reach the cast.
        constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
        constexpr double hi = static_cast<double>(std::numeric_limits<I>::max());
        if (!(std::trunc(d) == d) || d < lo || d >= hi + 1.0) Fail(in, name);
        if constexpr (std::is_signed_v<I>)
            value = static_cast<I>(static_cast<std::int64_t>(d));
        else
            value = static_cast<I>(static_cast<std::uint64_t>(d));
    } else {
        Fail(in, name);
    }
}

template <typename T>
const char* TypeLabel() {
    if constexpr (std::is_same_v<T, bool>) return "Boolean";
    else if constexpr (std::is_same_v<T, std::int8_t>) return "SByte";
    else if constexpr (std::is_same_v<T, std::uint8_t>) return "Byte";
    else if constexpr (std::is_same_v<T, std::int16_t>) return "Int16";
    else if constexpr (std::is_same_v<T, std::uint16_t>) return "UInt16";
    else if constexpr (std::is_same_v<T, std::int32_t>) return "Int32";
    else if constexpr (std::is_same_v<T, std::uint32_t>) return "UInt32";
    else if constexpr (std::is_same_v<T, std::int64_t>) return "Int64";
    else if constexpr (std::is_same_v<T, std::uint64_t>) return "UInt64";
    else if constexpr (std::is_same_v<T, float>) return "Single";
    else if constexpr (std::is_same_v<T, double>) return "Double";
    else if constexpr (std::is_same_v<T, std::string>) return "String";
    else if constexpr (std::is_enum_v<T>) return "Enum";
    else if constexpr (IsVector<T>::value) return "List";
    else if constexpr (TextKeyedMap<T>) return "Dictionary";
    else return "Object";
}

// The path of a value inside the one at head: "a.b", "a[0]".
inline std::string ChildPath(std::string head, const std::string& rest) {
    if (!rest.empty() && rest[0] != '[') head += '.';
    return head + rest;
}

template <typename T>
void ReadBuiltin(const Json& in, T& value, const Context& ctx) {
    if constexpr (std::is_same_v<T, Json>) {
        value = in;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!in.is_boolean()) Fail(in, "Boolean");
        value = in.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        ReadInteger(in, value, TypeLabel<T>());
    } else if constexpr (std::is_same_v<T, float>) {
        Json converted;
        const Json& number = AsNumber(in, converted);
        if (!number.is_number()) Fail(in, "Single");
        double d = number.get<double>();
        if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max()))) Fail(in, "Single");
        value = static_cast<float>(d);
    } else if constexpr (std::is_same_v<T, double>) {
        Json converted;
        const Json& number = AsNumber(in, converted);
        if (!number.is_number()) Fail(in, "Double");
        value = number.get<double>();
    } else if constexpr (std::is_enum_v<T>) {
        std::underlying_type_t<T> raw{};
        ReadInteger(in, raw, "Enum");
        value = static_cast<T>(raw);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (in.is_null()) value.clear();
        else if (in.is_string()) value = in.get_ref<const std::string&>();
        else if (in.is_number()) value = NumberText(in);
        else Fail(in, "String");
    } else if constexpr (IsOptional<T>::value) {
        if (in.is_null()) {
            value.reset();
        } else {
            if (!value) value.emplace();
            Read(in, *value, ctx);
        }
    } else if constexpr (IsUniquePtr<T>::value) {
        if (in.is_null()) {
            value.reset();
        } else {
            if (!value) value = std::make_unique<typename T::element_type>();
            Read(in, *value, ctx);
        }
    } else if constexpr (IsVector<T>::value) {
        value.clear();
        if (in.is_null()) return;
        if (!in.is_array()) Fail(in, "List");
        value.reserve(in.size());
        std::size_t index = 0;
        for (const auto& item : in) {
            value.emplace_back();
            try {
                Read(item, value.back(), ctx);
            } catch (const JsonConvertError& e) {
                throw JsonConvertError(e.Message(), ChildPath("[" + std::to_string(index) + "]", e.Path()));
            }
            ++index;
        }
    } else if constexpr (TextKeyedMap<T>) {
        value.clear();
        if (in.is_null()) return;
        if (!in.is_object()) Fail(in, "Dictionary");
        for (auto it = in.begin(); it != in.end(); ++it) {
            try {
                Read(it.value(), value[it.key()], ctx);
            } catch (const JsonConvertError& e) {
                throw JsonConvertError(e.Message(), ChildPath(it.key(), e.Path()));
            }
        }
    } else if constexpr (JsonRecordType<T>) {
        if (in.is_null()) {
            value = T{};
            return;
        }
        if (!in.is_object()) Fail(in, "Object");
        constexpr auto fields = T::JsonFields();
        constexpr std::size_t count = std::tuple_size_v<std::remove_const_t<decltype(fields)>>;
        if constexpr (count > 0) {
            for (auto it = in.begin(); it != in.end(); ++it) {
                const std::string& key = it.key();
                std::size_t index = count;
                std::apply([&](const auto&... f) {
                    std::size_t i = 0;
                    ((index == count && f.name == key ? (index = i, ++i) : ++i), ...);
                    if (index == count) {
                        i = 0;
                        ((index == count && Engine::EqualsIgnoreCase(f.name, key) ? (index = i, ++i) : ++i), ...);
                    }
                }, fields);
                if (index == count) continue;
                try {
                    std::apply([&](const auto&... f) {
                        std::size_t i = 0;
                        ((i++ == index ? Read(it.value(), value.*(f.member), ctx) : void()), ...);
                    }, fields);
                } catch (const JsonConvertError& e) {
                    throw JsonConvertError(e.Message(), ChildPath(key, e.Path()));
                }
            }
        }
    } else {
        static_assert(sizeof(T) == 0, "type has no JSON form: declare VORN_JSON_RECORD or add a converter");
    }
}

template <typename T>
void Write(Json& out, const T& value, const Context& ctx) {
    if (const JsonConverter* c = ctx.Find(typeid(T))) {
        c->WriteJson(out, &value);
        return;
    }
    WriteBuiltin(out, value, ctx);
}

template <typename T>
void Read(const Json& in, T& value, const Context& ctx) {
    if (const JsonConverter* c = ctx.Find(typeid(T))) {
        c->ReadJson(in, &value);
        return;
    }
    ReadBuiltin(in, value, ctx);
}

}  // namespace JsonDetail

// A value as a JSON DOM value and back, for code that works on Json values directly.
template <typename T>
Json ToJson(const T& value, const JsonConverters* converters = nullptr) {
    Json out;
    JsonDetail::Write(out, value, JsonDetail::Context{converters});
    return out;
}

template <typename T>
void FromJson(const Json& in, T& value, const JsonConverters* converters = nullptr) {
    JsonDetail::Read(in, value, JsonDetail::Context{converters});
}

}  // namespace VornSys::Tools

#define VORN_JSON_FIELD_ENTRY(f) ::VornSys::Tools::Field(#f, &VornRecordSelf_::f),

// Declares the record's field table: its JSON keys are the field names, in the order listed.
#define VORN_JSON_RECORD(Type, ...)                                            \
    static constexpr auto JsonFields() {                                       \
        using VornRecordSelf_ = Type;                                          \
        return std::tuple{VORN_PP_FOR_EACH(VORN_JSON_FIELD_ENTRY, __VA_ARGS__)}; \
    }
