/*
 * Serves string, int and float preferences from one JSON object held in memory, with every public
 * call taking the same mutex. The object is filled from the file the first time a call needs it,
 * and sets and deletes change memory alone until Save writes the whole object out. The helpers in
 * the unnamed namespace expect the mutex to be held already and do not take it, since it cannot be
 * locked twice by one thread.
 */
#include "engine/core/Prefs.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <unistd.h>

#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace Engine {
namespace {

struct State {
    std::mutex mutex;
    bool pathSet = false;
    // Meaningful only while pathSet is true; otherwise the path is worked out anew on each use, so
    // a later change of the persistent folder is followed.
    std::string path;
    // True once values stands for the current file, even if that file was absent or damaged, so a
    // failed read is not repeated on every call.
    bool loaded = false;
    nlohmann::json values = nlohmann::json::object();
};

State& S() {
    static State s;
    return s;
}

std::string PathLocked(State& s) { return s.pathSet ? s.path : Paths::PersistentDataPath() + "/prefs.json"; }

// Replaces the values with the file's content. The object is emptied first, so each early return
// leaves a valid empty set; a file that does not exist is normal and is not logged.
void LoadLocked(State& s) {
    s.loaded = true;
    s.values = nlohmann::json::object();
    std::string path = PathLocked(s);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    std::stringstream buf;
    buf << in.rdbuf();
    const std::string text = buf.str();
    // The parser ends its input at a NUL byte; JSON text never holds one, so a file with one is
    // damaged, not read up to it.
    nlohmann::json j = text.find('\0') == std::string::npos ? nlohmann::json::parse(text, nullptr, false)
                                                             : nlohmann::json(nlohmann::json::value_t::discarded);
    // Valid JSON of another kind, such as [1, 2], is refused as well, because the rest of the code
    // looks up keys in an object.
    if (j.is_discarded() || !j.is_object()) {
        Log::Warning("Prefs: '" + path + "' is damaged; starting with no preferences");
        return;
    }
    s.values = std::move(j);
}

nlohmann::json& Values(State& s) {
    if (!s.loaded) LoadLocked(s);
    return s.values;
}

// The pointer leads into the stored object, so it may be used only while the lock is held and
// before the next change.
const nlohmann::json* Find(State& s, std::string_view key) {
    auto& v = Values(s);
    auto it = v.find(key);
    return it == v.end() ? nullptr : &*it;
}

}  // namespace

void Prefs::SetFilePath(std::string path) {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.path = std::move(path);
    s.pathSet = true;
    // The new file is read lazily, by the next call that needs a value.
    s.loaded = false;
}

std::string Prefs::FilePath() {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return PathLocked(s);
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    Values(s)[std::string(key)] = std::string(value);
}

void Prefs::SetInt(std::string_view key, int value) {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    Values(s)[std::string(key)] = static_cast<std::int64_t>(value);
}

void Prefs::SetFloat(std::string_view key, float value) {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!std::isfinite(value)) {
        // Any older value under the key goes too, so a later GetFloat gives its default, not a
        // stale number.
        Values(s).erase(std::string(key));
        return;
    }
    Values(s)[std::string(key)] = static_cast<double>(value);
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto* v = Find(s, key);
    return v && v->is_string() ? v->get<std::string>() : std::string(defaultValue);
}

int Prefs::GetInt(std::string_view key, int defaultValue) {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto* v = Find(s, key);
    if (!v) return defaultValue;
    // The parser stores non-negative integers as unsigned, while SetInt stores signed ones, so
    // both forms occur. This test comes first because is_number_integer is true for unsigned
    // values too. A file value of 3000000000 is above INT_MAX (2147483647) and gives the default.
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        return u <= static_cast<std::uint64_t>(INT_MAX) ? static_cast<int>(u) : defaultValue;
    }
    if (v->is_number_integer()) {
        auto i = v->get<std::int64_t>();
        return i >= INT_MIN && i <= INT_MAX ? static_cast<int>(i) : defaultValue;
    }
    return defaultValue;
}

float Prefs::GetFloat(std::string_view key, float defaultValue) {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto* v = Find(s, key);
    if (!v || !v->is_number_float()) return defaultValue;
    double d = v->get<double>();
    // Converting a double beyond the float range is undefined, so a file value such as 1e39 gives
    // the default.
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return defaultValue;
    return static_cast<float>(d);
}

bool Prefs::HasKey(std::string_view key) {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return Find(s, key) != nullptr;
}

void Prefs::DeleteKey(std::string_view key) {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    Values(s).erase(std::string(key));
}

void Prefs::DeleteAll() {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Marking the set as loaded keeps the next access from reading the old values back; the file
    // itself keeps them until Save.
    s.loaded = true;
    s.values = nlohmann::json::object();
}

bool Prefs::Save() {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::string path = PathLocked(s);
    // Values loads the file first if nothing has been read yet, so saving early does not replace
    // it with an empty set.
    std::string text = Values(s).dump(1, '\t');
    try {
        WriteFileAtomically(path, text.data(), text.size());
        return true;
    } catch (const std::exception&) {
        Log::Error("Prefs: cannot write '" + path + "'");
        return false;
    }
}

void Prefs::Reload() {
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    LoadLocked(s);
}

}  // namespace Engine
