#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "apps/vornstage/StageConfig.h"
#include "apps/vornstage/StageHost.h"
#include "bridge/NativeBridge.h"
#include "engine/java/Interop.h"

namespace {

namespace J = Engine::Java;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::size_t LinesIn(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::size_t lines = 0;
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f))
        if (c == '\n') ++lines;
    std::fseek(f, 0, SEEK_END);
    return lines;
}

}  // namespace

// A long run sends the host an unbounded number of notifications and queries: the host prints
// each notification and keeps no record of it, so what it holds after N calls does not grow with N.
TEST(FakeStageHost, HoldsNothingPerCallHoweverManyCallsArrive) {
    VornStage::StageConfig config;
    config.appInfoReply = "device,5.0.1,channel,1.2.0,https://api.example/";
    config.assets = std::vector<std::string>{"BuildinFiles/a.bundle"};
    std::unique_ptr<std::FILE, FileCloser> file(std::tmpfile());
    ASSERT_TRUE(file);
    VornStage::StageOutput output(file.get());
    VornStage::FakeStageHost host(config, output);

    J::Object instance = J::GetStaticObjectField(J::FindClass(Corvalo::NativeBridge::kHostClass), "INSTANCE");
    auto round = [&] {
        J::CallVoid(instance, "unitySetQualitySettings", std::int32_t{3}, true, false);
        J::CallVoid(instance, "unitySetStageInfo", std::string("{\"stage\":\"Sunset Hall\",\"ready\":true}"),
                    std::string("Sunset Hall"));
        EXPECT_EQ(J::CallText(instance, "unityGetAppInfo"), config.appInfoReply);
        EXPECT_TRUE(J::CallBool(instance, "CheckAssetExist", std::string("BuildinFiles/a.bundle")));
    };
    for (int i = 0; i < 10; ++i) round();
    const std::size_t heldAfterFew = host.Backend().Calls().size();
    for (int i = 0; i < 2000; ++i) round();
    EXPECT_EQ(host.Backend().Calls().size(), heldAfterFew);
    EXPECT_EQ(heldAfterFew, 0u);

    // Every notification is still printed and counted for the script's waits.
    EXPECT_EQ(LinesIn(file.get()), 2u * 2010u);
    EXPECT_EQ(output.Count("unitySetQualitySettings"), 2010);
    EXPECT_EQ(output.Count("unitySetStageInfo"), 2010);
}
