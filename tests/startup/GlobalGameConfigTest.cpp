#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "engine/core/Reachability.h"
#include "engine/core/TestAccess.h"
#include "startup/GlobalGameConfig.h"
#include "startup/NetworkChecker.h"

using Corvalo::GlobalGameConfig;
using Corvalo::NetworkChecker;
using Engine::NetworkReachability;

namespace {

class RequestServerPathScope {
public:
    explicit RequestServerPathScope(std::string path) : previous_(GlobalGameConfig::RequestServerPath) {
        GlobalGameConfig::RequestServerPath = std::move(path);
    }
    ~RequestServerPathScope() { GlobalGameConfig::RequestServerPath = previous_; }

private:
    std::string previous_;
};

}  // namespace

TEST(GlobalGameConfig, Defaults) {
    EXPECT_EQ(GlobalGameConfig::ServerPath, "");
    EXPECT_EQ(GlobalGameConfig::GetServerUpdate, "api/cv/version/unity/version");
    EXPECT_FALSE(GlobalGameConfig::SceneVersions.has_value());
    EXPECT_FALSE(GlobalGameConfig::CharacterConfig.has_value());
    EXPECT_EQ(GlobalGameConfig::CharacterGender, 0);

    const std::string& api = GlobalGameConfig::RequestServerPath;
    EXPECT_EQ(api.rfind("https://", 0), 0u);
    EXPECT_EQ(api.back(), '/');
    EXPECT_NE(api.find("-dev."), std::string::npos);

    const std::string& id = GlobalGameConfig::CrashReportAppID;
    ASSERT_EQ(id.size(), 10u);
    for (char c : id) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << id;
}

TEST(GlobalGameConfig, SingerTableHasSeventeenLowerCaseAliasesInIdOrder) {
    const auto& table = GlobalGameConfig::SingerNameToID;
    ASSERT_EQ(table.size(), 17u);
    std::map<int, int> aliasesPerId;
    int previous = 0;
    for (const auto& [alias, id] : table) {
        for (char c : alias) EXPECT_FALSE(c >= 'A' && c <= 'Z') << alias;
        int n = std::stoi(id);
        EXPECT_EQ(std::to_string(n), id);
        EXPECT_GE(n, previous) << "entries are added in id order";
        previous = n;
        ++aliasesPerId[n];
    }
    ASSERT_EQ(aliasesPerId.size(), 12u);
    for (const auto& [id, count] : aliasesPerId) {
        bool twoAliases = id == 0 || id == 1 || id == 2 || id == 4 || id == 5;
        EXPECT_EQ(count, twoAliases ? 2 : 1) << id;
    }
    EXPECT_EQ(aliasesPerId.begin()->first, 0);
    EXPECT_EQ(aliasesPerId.rbegin()->first, 11);
}

TEST(GlobalGameConfig, FallbackResourceServerPathFollowsTheEnvironmentMarker) {
    const std::string defaultFallback = GlobalGameConfig::FallbackResourceServerPath();
    std::string test, dev, production;
    {
        RequestServerPathScope scope("https://api-test.example.com/");
        test = GlobalGameConfig::FallbackResourceServerPath();
    }
    {
        RequestServerPathScope scope("https://api-dev.example.com/");
        dev = GlobalGameConfig::FallbackResourceServerPath();
    }
    {
        RequestServerPathScope scope("https://api.example.com/");
        production = GlobalGameConfig::FallbackResourceServerPath();
    }
    EXPECT_EQ(defaultFallback, dev);
    EXPECT_EQ(std::set<std::string>({test, dev, production}).size(), 3u);
    for (const std::string& base : {test, dev, production}) {
        EXPECT_EQ(base.rfind("https://", 0), 0u) << base;
        ASSERT_GE(base.size(), 16u);
        EXPECT_EQ(base.substr(base.size() - 16), "/JUVOUpdateData/") << base;
    }

    struct Case {
        const char* requestServerPath;
        const std::string* expected;
    };
    const Case cases[] = {
        {"https://api-test.example.com/", &test},
        {"https://x-dev.api-test.example.com/", &test},  // the test marker wins over the dev marker
        {"https://x-test.api-dev.example.com/", &test},
        {"http://10.0.0.1-dev.x/", &dev},
        {"https://api.example.com/", &production},
        {"https://api-test.example.com", &test},
        {"", &production},
        {"https://testing.example.com/", &production},
        {"https://-TEST.example.com/", &production},  // markers are case-sensitive
    };
    for (const Case& c : cases) {
        RequestServerPathScope scope(c.requestServerPath);
        EXPECT_EQ(GlobalGameConfig::FallbackResourceServerPath(), *c.expected) << c.requestServerPath;
    }
}

TEST(GlobalGameConfig, GetRoleID) {
    auto first = GlobalGameConfig::SingerNameToID.begin();
    const std::string alias = first->first;
    const std::string id = first->second;
    std::string upper = alias;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    std::string mixed = upper;
    mixed[0] = alias[0];

    struct Case {
        std::optional<std::string> roleid;
        std::string expected;
    };
    const Case cases[] = {
        {std::nullopt, ""},
        {"", ""},
        {alias, id},
        {upper, id},
        {mixed, id},
        {"Nobody Known", "Nobody Known"},  // not in the table: unchanged, not lower-cased
        {" " + alias, " " + alias},
        {"11", "11"},
    };
    for (const Case& c : cases) EXPECT_EQ(GlobalGameConfig::GetRoleID(c.roleid), c.expected) << c.roleid.value_or("<null>");

    for (const auto& [a, i] : GlobalGameConfig::SingerNameToID) EXPECT_EQ(GlobalGameConfig::GetRoleID(a), i) << a;
}

TEST(NetworkChecker, ReachabilityTable) {
    struct Case {
        NetworkReachability reachability;
        bool active;
        const char* type;
    };
    const Case cases[] = {
        {NetworkReachability::NotReachable, false, "无网络"},
        {NetworkReachability::ReachableViaCarrierDataNetwork, true, "移动网络"},
        {NetworkReachability::ReachableViaLocalAreaNetwork, true, "Wifi"},
        {static_cast<NetworkReachability>(3), false, "无网络"},
    };
    for (const Case& c : cases) {
        Engine::Reachability::Set(c.reachability);
        EXPECT_EQ(NetworkChecker::CheckNetworkActive(), c.active) << static_cast<int>(c.reachability);
        EXPECT_EQ(NetworkChecker::GetNetworkType(), c.type) << static_cast<int>(c.reachability);
    }
    Engine::TestAccess::ClearReachabilityOverride();
}
