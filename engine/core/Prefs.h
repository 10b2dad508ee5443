#pragma once
#include <string>
#include <string_view>

#include "engine/core/Export.h"

namespace Engine {

// Persistent key-value preferences: string, int and float values in one JSON file
// ({"key": value}; ints as JSON integers, floats as JSON numbers with a fraction). Changes stay in
// memory until Save, which writes a sibling temporary file and renames it over the file, so a crash
// leaves either the old or the new file. A Get of another type than the key holds gives the
// default. The file is read on first use; a damaged file is reported once and treated as empty.
// Any thread.
class VORN_ENGINE_API Prefs {
public:
    // Default: Paths::PersistentDataPath() + "/prefs.json". Setting a path drops unsaved changes
    // and reads the new file.
    static void SetFilePath(std::string path);
    static std::string FilePath();

    static void SetString(std::string_view key, std::string_view value);
    static void SetInt(std::string_view key, int value);
    // NaN and infinities are not representable in the file: such a set removes the key.
    static void SetFloat(std::string_view key, float value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // False (and an error log line) when the file cannot be written.
    static bool Save();
    // Drops unsaved changes and reads the file again.
    static void Reload();
};

}  // namespace Engine
