#pragma once
// Binary object files: a closed format for record types that opt in.
//
//     struct Settings {
//         std::int32_t Level = 0;
//         std::string Name;
//         VORN_JSON_RECORD(Settings, Level, Name)
//         VORN_BINARY_RECORD("Demo.Settings", 1)
//     };
//
// File layout (little-endian): "VSOB", u16 format 1, u16 key length, key bytes, u32 record version,
// u64 payload length, payload. The payload follows the field table: bool u8 (0 or 1), integers and
// enums fixed width, float/double IEEE bits, text u32 length + bytes, optional/unique_ptr u8 flag
// + value, list u32 count + items, text-keyed map u32 count + (key text, value) pairs, record u32
// field count + fields, Json its text. Every length and count is checked against the bytes that
// remain (a count times the least an item can take) before anything is allocated, so a hostile
// count cannot cause a huge allocation; records nested deeper than kBinaryMaxDepth (possible only
// with self-referencing records) are refused on writing and reading, so a hostile file cannot
// exhaust the stack. A file of another type key, version or field count, a truncated or too deeply nested
// file, or trailing bytes is a BinaryFormatError.
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/Export.h"
#include "framework/JsonRecord.h"

namespace VornSys::Tools {

class VORN_SYS_API BinaryFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <typename T>
concept BinaryRecordType = JsonRecordType<T> && requires {
    { T::BinaryTypeKey } -> std::convertible_to<std::string_view>;
    { T::BinaryVersion } -> std::convertible_to<std::uint32_t>;
};

// Records nested deeper than this are refused (the JSON form's limit).
inline constexpr int kBinaryMaxDepth = kJsonMaxDepth;

namespace BinaryDetail {

static_assert(std::endian::native == std::endian::little, "binary object files are little-endian");

// Counts the records a writer or reader is inside.
class Depth {
public:
    class Nest {
    public:
        explicit Nest(Depth& d) : d_(d) {
            if (++d_.level_ > kBinaryMaxDepth) {
                --d_.level_;
                throw BinaryFormatError("binary object file nests records deeper than " + std::to_string(kBinaryMaxDepth));
            }
        }
        ~Nest() { --d_.level_; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;

    private:
        Depth& d_;
    };

private:
    int level_ = 0;
};

template <typename F> struct FieldMember;
template <typename C, typename M> struct FieldMember<JsonField<C, M>> { using type = M; };

// The fewest bytes a value of type T takes in a file; a container's items are not counted, so
// self-referencing records have a size too.
template <typename T>
constexpr std::size_t MinWireSize() {
    using JsonDetail::IsOptional, JsonDetail::IsUniquePtr, JsonDetail::IsVector;
    if constexpr (std::is_same_v<T, bool>) {
        return 1;
    } else if constexpr (std::is_integral_v<T> || std::is_floating_point_v<T> || std::is_enum_v<T>) {
        return sizeof(T);
    } else if constexpr (IsOptional<T>::value || IsUniquePtr<T>::value) {
        return 1;
    } else if constexpr (JsonRecordType<T>) {
        using Fields = std::remove_const_t<decltype(T::JsonFields())>;
        return []<std::size_t... I>(std::index_sequence<I...>) {
            return std::size_t{4} + (std::size_t{0} + ... +
                                     MinWireSize<typename FieldMember<std::tuple_element_t<I, Fields>>::type>());
        }(std::make_index_sequence<std::tuple_size_v<Fields>>{});
    } else {
        return 4;  // text, Json, list and map: their u32 length or count
    }
}

class Writer : public Depth {
public:
    void Bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
    template <typename I> void Fixed(I v) { Bytes(&v, sizeof v); }
    void Length(std::size_t n) {
        if (n > 0xFFFFFFFFu) throw BinaryFormatError("length too large for a binary object file");
        Fixed(static_cast<std::uint32_t>(n));
    }
    std::vector<std::uint8_t> out;
};

class Reader : public Depth {
public:
    Reader(const std::uint8_t* p, std::size_t n) : p_(p), end_(p + n) {}
    std::size_t Remaining() const { return static_cast<std::size_t>(end_ - p_); }
    void Bytes(void* dst, std::size_t n) {
        if (n > Remaining()) throw BinaryFormatError("binary object file is truncated");
        if (n) std::memcpy(dst, p_, n);
        p_ += n;
    }
    template <typename I> I Fixed() {
        I v;
        Bytes(&v, sizeof v);
        return v;
    }
    // A count of items that take at least itemSize bytes each; a text length has itemSize 1.
    std::size_t Length(std::size_t itemSize = 1) {
        auto n = Fixed<std::uint32_t>();
        if (n > Remaining() / itemSize) throw BinaryFormatError("binary object file is truncated");
        return n;
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

template <typename T> void Put(Writer& w, const T& value);
template <typename T> void Get(Reader& r, T& value);

template <typename T>
void Put(Writer& w, const T& value) {
    using JsonDetail::IsOptional, JsonDetail::IsUniquePtr, JsonDetail::IsVector;
    if constexpr (std::is_same_v<T, bool>) {
        w.Fixed<std::uint8_t>(value ? 1 : 0);
    } else if constexpr (std::is_integral_v<T> || std::is_floating_point_v<T>) {
        w.Fixed(value);
    } else if constexpr (std::is_enum_v<T>) {
        w.Fixed(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (std::is_same_v<T, std::string>) {
        w.Length(value.size());
        w.Bytes(value.data(), value.size());
    } else if constexpr (std::is_same_v<T, Json>) {
        Put(w, JsonDetail::Dump(value, false));
    } else if constexpr (IsOptional<T>::value || IsUniquePtr<T>::value) {
        w.Fixed<std::uint8_t>(value ? 1 : 0);
        if (value) Put(w, *value);
    } else if constexpr (IsVector<T>::value) {
        w.Length(value.size());
        for (const auto& item : value) Put(w, item);
    } else if constexpr (JsonDetail::TextKeyedMap<T>) {
        w.Length(value.size());
        for (const auto& [key, item] : value) {
            Put(w, key);
            Put(w, item);
        }
    } else if constexpr (JsonRecordType<T>) {
        Depth::Nest nest(w);
        constexpr auto fields = T::JsonFields();
        w.Length(std::tuple_size_v<std::remove_const_t<decltype(fields)>>);
        std::apply([&](const auto&... f) { (Put(w, value.*(f.member)), ...); }, fields);
    } else {
        static_assert(sizeof(T) == 0, "type has no binary form");
    }
}

template <typename T>
void Get(Reader& r, T& value) {
    using JsonDetail::IsOptional, JsonDetail::IsUniquePtr, JsonDetail::IsVector;
    if constexpr (std::is_same_v<T, bool>) {
        auto b = r.Fixed<std::uint8_t>();
        if (b > 1) throw BinaryFormatError("bad boolean in binary object file");
        value = b == 1;
    } else if constexpr (std::is_integral_v<T> || std::is_floating_point_v<T>) {
        value = r.Fixed<T>();
    } else if constexpr (std::is_enum_v<T>) {
        value = static_cast<T>(r.Fixed<std::underlying_type_t<T>>());
    } else if constexpr (std::is_same_v<T, std::string>) {
        std::size_t n = r.Length();
        value.resize(n);
        r.Bytes(value.data(), n);
    } else if constexpr (std::is_same_v<T, Json>) {
        std::string text;
        Get(r, text);
        try {
            value = JsonDetail::Parse(text, kJsonMaxDepth);
        } catch (const std::exception& e) {
            throw BinaryFormatError(std::string("bad JSON value in binary object file: ") + e.what());
        }
    } else if constexpr (IsOptional<T>::value || IsUniquePtr<T>::value) {
        auto flag = r.Fixed<std::uint8_t>();
        if (flag > 1) throw BinaryFormatError("bad presence flag in binary object file");
        if (flag == 0) {
            value.reset();
        } else {
            if constexpr (IsOptional<T>::value) value.emplace();
            else value = std::make_unique<typename T::element_type>();
            Get(r, *value);
        }
    } else if constexpr (IsVector<T>::value) {
        std::size_t n = r.Length(MinWireSize<typename T::value_type>());
        value.clear();
        for (std::size_t i = 0; i < n; ++i) {
            value.emplace_back();
            Get(r, value.back());
        }
    } else if constexpr (JsonDetail::TextKeyedMap<T>) {
        std::size_t n = r.Length(MinWireSize<std::string>() + MinWireSize<typename T::mapped_type>());
        value.clear();
        for (std::size_t i = 0; i < n; ++i) {
            std::string key;
            Get(r, key);
            typename T::mapped_type item{};
            Get(r, item);
            if (!value.emplace(std::move(key), std::move(item)).second)
                throw BinaryFormatError("repeated key in binary object file");
        }
    } else if constexpr (JsonRecordType<T>) {
        Depth::Nest nest(r);
        constexpr auto fields = T::JsonFields();
        constexpr std::size_t count = std::tuple_size_v<std::remove_const_t<decltype(fields)>>;
        if (r.Fixed<std::uint32_t>() != count) throw BinaryFormatError("record layout differs in binary object file");
        std::apply([&](const auto&... f) { (Get(r, value.*(f.member)), ...); }, fields);
    } else {
        static_assert(sizeof(T) == 0, "type has no binary form");
    }
}

VORN_SYS_API std::vector<std::uint8_t> Frame(std::string_view key, std::uint32_t version,
                                             const std::vector<std::uint8_t>& payload);
// Checks the header against key and version; returns the payload's place in data.
VORN_SYS_API std::pair<std::size_t, std::size_t> Unframe(const std::vector<std::uint8_t>& data,
                                                         std::string_view key, std::uint32_t version);

}  // namespace BinaryDetail

template <BinaryRecordType T>
std::vector<std::uint8_t> ToBinary(const T& value) {
    BinaryDetail::Writer w;
    BinaryDetail::Put(w, value);
    return BinaryDetail::Frame(T::BinaryTypeKey, T::BinaryVersion, w.out);
}

template <BinaryRecordType T>
T FromBinary(const std::vector<std::uint8_t>& data) {
    auto [offset, size] = BinaryDetail::Unframe(data, T::BinaryTypeKey, T::BinaryVersion);
    BinaryDetail::Reader r(data.data() + offset, size);
    T value{};
    BinaryDetail::Get(r, value);
    if (r.Remaining() != 0) throw BinaryFormatError("trailing bytes in binary object file");
    return value;
}

}  // namespace VornSys::Tools

// Opts a record into binary object files: a stable type key and a layout version.
#define VORN_BINARY_RECORD(key, version)                           \
    static constexpr std::string_view BinaryTypeKey = key;         \
    static constexpr std::uint32_t BinaryVersion = version;
