#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Export.h"
#include "framework/BinaryRecord.h"
#include "framework/JsonRecord.h"

namespace VornSys::Tools {

// Whole-file text, byte, binary-object and JSON helpers and Base64.
//
// Writers replace the target atomically: the content goes to a sibling temporary file that is
// flushed to disk and renamed over the target, so a crash or a full disk leaves the old file
// whole; a failed write removes its temporary. The target's folder (with missing parents) is
// created first; a path without a folder part creates none. Readers treat a missing file as an
// empty result (empty text, nullopt).
//
// JSON readers return nullopt for "null": a failure of any kind, an empty (or all white-space)
// text, or the JSON literal null. They never throw. Writers let every error reach the caller.
class VORN_SYS_API StreamTools {
public:
    StreamTools() = delete;

    // ---- text, bytes, Base64 ----

    // Writes the text as UTF-8 without a byte-order mark. Errors throw (std::system_error).
    static void WriteFile(const std::string& path, std::string_view text);
    // The whole file as UTF-8 text: a UTF-8, UTF-16 or UTF-32 byte-order mark is honoured and
    // dropped; invalid sequences read as U+FFFD. The empty text for a missing file; errors throw.
    static std::string ReadFile(const std::string& path);

    // Writes the bytes; an error is written to the engine's error log and false returned.
    static bool WriteByteFile(const std::string& path, std::span<const std::uint8_t> bytes);
    // Writes the text's UTF-8 bytes (no byte-order mark); as above.
    static bool WriteByteFile(const std::string& path, std::string_view text);
    // The whole file; nullopt for a missing file; errors throw.
    static std::optional<std::vector<std::uint8_t>> ReadByteFile(const std::string& path);
    // At most the first `maxBytes` bytes of the file; otherwise as above.
    static std::optional<std::vector<std::uint8_t>> ReadByteFile(const std::string& path, std::size_t maxBytes);

    // Base64 (standard alphabet, = padding, no line breaks) of the text's UTF-8 bytes.
    static std::string ToBase64(std::string_view text);
    // Decodes Base64 (white space ignored) and reads the bytes as UTF-8 text; nullopt for input
    // that is not Base64. Never logs.
    static std::optional<std::string> FromBase64(std::string_view base64);

    // ---- binary object files (records declared with VORN_BINARY_RECORD) ----

    // Errors are written to the engine's error log and false returned.
    template <BinaryRecordType T>
    static bool WriteBinaryFile(const std::string& path, const T& value) {
        try {
            return WriteBytesLogged(path, ToBinary(value));
        } catch (...) {
            LogCurrentException();
            return false;
        }
    }
    // nullopt for a missing file. A file of another type or layout, or a damaged one, throws
    // BinaryFormatError; read errors throw.
    template <BinaryRecordType T>
    static std::optional<T> ReadBinaryFile(const std::string& path) {
        auto bytes = ReadByteFile(path);
        if (!bytes) return std::nullopt;
        return FromBinary<T>(*bytes);
    }
    template <BinaryRecordType T>
    static bool ReadBinaryFile(const std::string& path, std::optional<T>& data) {
        data = ReadBinaryFile<T>(path);
        return data.has_value();
    }

    // ---- JSON ----

    template <typename T>
    static std::string SerializeObject(const T& value) {
        return JsonDetail::Dump(ToJson(value), false);
    }
    template <typename T>
    static std::string SerializeObject(const T& value, const JsonConverters& converters) {
        return JsonDetail::Dump(ToJson(value, &converters), false);
    }
    template <typename T>
    static std::string SerializeObject(const T& value, const JsonSettings& settings) {
        return JsonDetail::Dump(ToJson(value, &settings.Converters), settings.Indented);
    }
    // The JSON text written with WriteFile.
    template <typename T>
    static void SerializeObject(const std::string& path, const T& value) {
        WriteFile(path, SerializeObject(value));
    }
    template <typename T>
    static void SerializeObject(const std::string& path, const T& value, const JsonConverters& converters) {
        WriteFile(path, SerializeObject(value, converters));
    }
    template <typename T>
    static void SerializeObject(const std::string& path, const T& value, const JsonSettings& settings) {
        WriteFile(path, SerializeObject(value, settings));
    }

    // On failure writes "DeserializeObject Error! <text>, <error>" to the engine's error log.
    template <typename T>
    static std::optional<T> DeserializeObject(std::string_view text) {
        try {
            return Convert<T>(text, nullptr, kJsonMaxDepth);
        } catch (...) {
            LogDeserializeError(text);
            return std::nullopt;
        }
    }
    // A null C string is a failure (logged, with an empty text).
    template <typename T>
    static std::optional<T> DeserializeObject(const char* text) {
        if (!text) {
            LogDeserializeError({}, "std::invalid_argument: text is null");
            return std::nullopt;
        }
        return DeserializeObject<T>(std::string_view(text));
    }
    template <typename T>
    static std::optional<T> DeserializeObject(const std::string& text) {
        return DeserializeObject<T>(std::string_view(text));
    }
    // Silent on failure.
    template <typename T>
    static std::optional<T> DeserializeObject(std::string_view text, const JsonConverters& converters) {
        try {
            return Convert<T>(text, &converters, kJsonMaxDepth);
        } catch (...) {
            return std::nullopt;
        }
    }
    template <typename T>
    static std::optional<T> DeserializeObject(std::string_view text, const JsonSettings& settings) {
        try {
            return Convert<T>(text, &settings.Converters, settings.MaxDepth);
        } catch (...) {
            return std::nullopt;
        }
    }

    // A missing or empty file gives nullopt without a log line. On failure writes
    // "DeserializeObjectFromFilePath error <error>" to the engine's error log.
    template <typename T>
    static std::optional<T> DeserializeObjectFromFilePath(const std::string& path) {
        try {
            return Convert<T>(ReadFile(path), nullptr, kJsonMaxDepth);
        } catch (...) {
            LogCurrentException("DeserializeObjectFromFilePath error ");
            return std::nullopt;
        }
    }
    // On failure writes the error's description alone.
    template <typename T>
    static std::optional<T> DeserializeObjectFromFilePath(const std::string& path, const JsonConverters& converters) {
        try {
            return Convert<T>(ReadFile(path), &converters, kJsonMaxDepth);
        } catch (...) {
            LogCurrentException();
            return std::nullopt;
        }
    }
    // Silent on failure.
    template <typename T>
    static std::optional<T> DeserializeObjectFromFilePath(const std::string& path, const JsonSettings& settings) {
        try {
            return Convert<T>(ReadFile(path), &settings.Converters, settings.MaxDepth);
        } catch (...) {
            return std::nullopt;
        }
    }

private:
    template <typename T>
    static std::optional<T> Convert(std::string_view text, const JsonConverters* converters, int maxDepth) {
        if (IsBlank(text)) return std::nullopt;
        Json json = JsonDetail::Parse(text, maxDepth);
        if (json.is_null()) return std::nullopt;
        std::optional<T> value{std::in_place};
        FromJson(json, *value, converters);
        return value;
    }

    static bool IsBlank(std::string_view text);
    static bool WriteBytesLogged(const std::string& path, std::span<const std::uint8_t> bytes);
    // Writes prefix + the description of the exception being handled to the error log.
    static void LogCurrentException(std::string_view prefix = {});
    // "DeserializeObject Error! <text>, <description of the exception being handled>"
    static void LogDeserializeError(std::string_view text);
    static void LogDeserializeError(std::string_view text, std::string_view error);
};

}  // namespace VornSys::Tools
