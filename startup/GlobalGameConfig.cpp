#include "startup/GlobalGameConfig.h"

#include <utility>

#include "engine/core/AsciiCase.h"

namespace Corvalo {
namespace {

constexpr const char* kTestCdn = "https://cdn-test.example.net/JUVOUpdateData/";
constexpr const char* kDevCdn = "https://cdn-dev.example.net/JUVOUpdateData/";
constexpr const char* kProductionCdn = "https://cdn.example.net/JUVOUpdateData/";

std::vector<std::pair<std::string, std::string>> DefaultSingers() {
    std::vector<std::pair<std::string, std::string>> table;
    const std::pair<const char*, const char*> entries[] = {
        {"lumi", "0"},  {"lumina", "0"}, {"sora", "1"}, {"sorane", "1"}, {"mira", "2"}, {"mirabel", "2"},
        {"teo", "3"},   {"yuna", "4"},   {"yunami", "4"}, {"kael", "5"}, {"kaelen", "5"}, {"iris", "6"},
        {"oren", "7"},  {"sefa", "8"},   {"talo", "9"},  {"vesi", "10"}, {"zeno", "11"},
    };
    for (const auto& [alias, id] : entries) table.emplace_back(alias, id);
    return table;
}

}  // namespace

std::string GlobalGameConfig::ServerPath;
std::string GlobalGameConfig::CrashReportAppID = "5c0e3a9f21";
std::string GlobalGameConfig::RequestServerPath = "https://api-dev.example.com/";
std::string GlobalGameConfig::GetServerUpdate = "api/cv/version/unity/version";
std::vector<std::pair<std::string, std::string>> GlobalGameConfig::SingerNameToID = DefaultSingers();
std::optional<std::vector<SceneVersion>> GlobalGameConfig::SceneVersions;
std::optional<std::string> GlobalGameConfig::CharacterConfig;
std::int32_t GlobalGameConfig::CharacterGender = 0;

std::string GlobalGameConfig::FallbackResourceServerPath() {
    if (RequestServerPath.find("-test.") != std::string::npos) return kTestCdn;
    if (RequestServerPath.find("-dev.") != std::string::npos) return kDevCdn;
    return kProductionCdn;
}

std::string GlobalGameConfig::GetRoleID(const std::optional<std::string>& roleid) {
    if (!roleid || roleid->empty()) return {};
    const std::string key = Engine::AsciiLower(*roleid);
    for (const auto& [alias, id] : SingerNameToID)
        if (alias == key) return id;
    return *roleid;
}

}  // namespace Corvalo
