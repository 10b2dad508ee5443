// Every test of this program starts from the configuration the process started with: the boot writes
// the static configuration (server paths, scene versions), and tests run in any order.
#include <gtest/gtest.h>

#include "startup/GlobalGameConfig.h"

namespace {

struct ConfigSnapshot {
    std::string ServerPath = Corvalo::GlobalGameConfig::ServerPath;
    std::string CrashReportAppID = Corvalo::GlobalGameConfig::CrashReportAppID;
    std::string RequestServerPath = Corvalo::GlobalGameConfig::RequestServerPath;
    std::string GetServerUpdate = Corvalo::GlobalGameConfig::GetServerUpdate;
    std::vector<std::pair<std::string, std::string>> SingerNameToID = Corvalo::GlobalGameConfig::SingerNameToID;
    std::optional<std::vector<Corvalo::SceneVersion>> SceneVersions = Corvalo::GlobalGameConfig::SceneVersions;
    std::optional<std::string> CharacterConfig = Corvalo::GlobalGameConfig::CharacterConfig;
    std::int32_t CharacterGender = Corvalo::GlobalGameConfig::CharacterGender;

    void Restore() const {
        using Corvalo::GlobalGameConfig;
        GlobalGameConfig::ServerPath = ServerPath;
        GlobalGameConfig::CrashReportAppID = CrashReportAppID;
        GlobalGameConfig::RequestServerPath = RequestServerPath;
        GlobalGameConfig::GetServerUpdate = GetServerUpdate;
        GlobalGameConfig::SingerNameToID = SingerNameToID;
        GlobalGameConfig::SceneVersions = SceneVersions;
        GlobalGameConfig::CharacterConfig = CharacterConfig;
        GlobalGameConfig::CharacterGender = CharacterGender;
    }
};

class RestoreConfigAfterEachTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestProgramStart(const ::testing::UnitTest&) override { initial_ = ConfigSnapshot(); }
    void OnTestEnd(const ::testing::TestInfo&) override { initial_.Restore(); }

private:
    ConfigSnapshot initial_;
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new RestoreConfigAfterEachTest);
    return true;
}();

}  // namespace
