/*
 * Checks small pieces of the boot without an engine fixture: splitting a manifest name, telling a
 * server address from other text, throttling and wording download progress, judging the version
 * server's answer, and the record of host details. The tests are tables and direct calls with
 * fixed inputs. The progress tests pass the time in as an argument, so they do not depend on a
 * clock.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "startup/BootNames.h"
#include "startup/DownloadProgress.h"
#include "startup/ResponseResult.h"
#include "startup/StartUp.h"
#include "framework/StreamTools.h"
#include "support/DecimalCommaLocale.h"

using Corvalo::DownloadProgressThrottle;
using Corvalo::IsNetworkServerPath;
using Corvalo::SplitManifestName;

TEST(ManifestName, Split) {
    struct Case {
        const char* name;
        // Empty when the name must be refused.
        std::optional<std::pair<std::string, std::string>> parts;
    };
    // Underscores separate the parts: the first is ignored, the second is the package, the third
    // the version, and the rest is dropped, so "p_Pkg_2.0_extra" gives "Pkg" and "2.0". Refused
    // are names with fewer than three parts, an empty package or version, or one that holds a
    // slash, "..", a space or a control character.
    const Case cases[] = {
        {"Manifest_DefaultPackage_1.0.3", std::pair<std::string, std::string>{"DefaultPackage", "1.0.3"}},
        {"p_Pkg_2.0_extra", std::pair<std::string, std::string>{"Pkg", "2.0"}},
        {"p_Pkg_2.0_extra_more", std::pair<std::string, std::string>{"Pkg", "2.0"}},
        {"Manifest_DefaultPackage", std::nullopt},
        {"Manifest", std::nullopt},
        {"", std::nullopt},
        {"m__1.0", std::nullopt},
        {"m_Pkg_", std::nullopt},
        {"m_../x_1.0", std::nullopt},
        {"m_Pkg_..", std::nullopt},
        {"m_Pkg_1/2", std::nullopt},
        {"m_Pkg_1 0", std::nullopt},
        {"m_P\nkg_1.0", std::nullopt},
        {"m_Pkg_1\r", std::nullopt},
    };
    for (const Case& c : cases) {
        auto got = SplitManifestName(c.name);
        // Asserted, because the branch below reads c.parts whenever a result came back.
        ASSERT_EQ(got.has_value(), c.parts.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(got->packageName, c.parts->first) << c.name;
            EXPECT_EQ(got->packageVersion, c.parts->second) << c.name;
        }
    }
    // A package name of 128 characters is still accepted; 129 is one too many.
    EXPECT_FALSE(SplitManifestName("m_" + std::string(129, 'a') + "_1.0"));
    EXPECT_TRUE(SplitManifestName("m_" + std::string(128, 'a') + "_1.0"));
}

// The scheme is matched without regard to case, http and https are the ones accepted here, and a
// host has to follow the slashes.
TEST(ManifestName, NetworkServerPath) {
    EXPECT_TRUE(IsNetworkServerPath("http://127.0.0.1:80/x/"));
    EXPECT_TRUE(IsNetworkServerPath("HTTPS://cdn.example/1.2.0/Android"));
    EXPECT_FALSE(IsNetworkServerPath("local"));
    EXPECT_FALSE(IsNetworkServerPath(""));
    EXPECT_FALSE(IsNetworkServerPath("http://"));
    EXPECT_FALSE(IsNetworkServerPath("file:///etc/passwd"));
    EXPECT_FALSE(IsNetworkServerPath("ftp://host/"));
}

TEST(DownloadProgress, TextAndFraction) {
    // Text() takes the bytes done before the total, but Fraction() takes the total first:
    // Fraction(4, 1) is 0.25. One MB is 1048576 bytes. A total of 0 counts as finished and gives
    // 1.0, and a negative speed is shown as 0 B/s.
    constexpr std::int64_t MiB = 1048576;
    EXPECT_EQ(DownloadProgressThrottle::Text(3 * MiB, 10 * MiB, 3 * MiB), "3.0MB/10.0MB (3 MB/s)");
    EXPECT_EQ(DownloadProgressThrottle::Text(0, 0, 0), "0.0MB/0.0MB (0 B/s)");
    EXPECT_EQ(DownloadProgressThrottle::Text(MiB / 2, MiB, -5), "0.5MB/1.0MB (0 B/s)");
    EXPECT_EQ(DownloadProgressThrottle::Fraction(0, 0), 1.0f);
    EXPECT_EQ(DownloadProgressThrottle::Fraction(4, 1), 0.25f);
    // An interval that is zero, negative or not a number gives speed 0.
    EXPECT_EQ(DownloadProgressThrottle::Speed(100, 0.0f), 0);
    EXPECT_EQ(DownloadProgressThrottle::Speed(100, -1.0f), 0);
    EXPECT_EQ(DownloadProgressThrottle::Speed(100, std::numeric_limits<float>::quiet_NaN()), 0);
    // Dividing by 0.5 doubles the value, which would leave the 64-bit range, so the result is held
    // at the nearest limit.
    EXPECT_EQ(DownloadProgressThrottle::Speed(std::numeric_limits<std::int64_t>::max(), 0.5f),
              std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(DownloadProgressThrottle::Speed(std::numeric_limits<std::int64_t>::min(), 0.5f),
              std::numeric_limits<std::int64_t>::min());
    // 1 / 1e-40 is about 1e40, above the largest float of about 3.4e38. Such an infinity becomes
    // 0, whereas the large finite quotients above are clamped.
    EXPECT_EQ(DownloadProgressThrottle::Speed(1, 1e-40f), 0);  // infinite
    EXPECT_EQ(DownloadProgressThrottle::Speed(150, 0.5f), 300);
}

TEST(DownloadProgress, DecimalPointWhateverTheLocale) {
    // Stays in force until the end of the test. 1572864 / 1048576 is 1.5, which a number formatted
    // by this locale would show as "1,5".
    VornTest::DecimalCommaLocale comma;
    EXPECT_EQ(DownloadProgressThrottle::Text(1572864, 1048576 * 10, 0), "1.5MB/10.0MB (0 B/s)");
}

TEST(DownloadProgress, ThrottleCountsFromTheDownloadStart) {
    constexpr std::int64_t MiB = 1048576;
    DownloadProgressThrottle t;
    // The process has run for 100 s; the download starts now.
    t.Begin(100.0f);
    // The arguments are the time, the total and the bytes done. Calls that come too early return
    // nothing but still move currentTime on.
    EXPECT_FALSE(t.OnProgress(100.1f, 10 * MiB, MiB));
    EXPECT_FALSE(t.OnProgress(100.2f, 10 * MiB, MiB));
    EXPECT_FLOAT_EQ(t.currentTime, 100.2f);
    auto first = t.OnProgress(100.5f, 10 * MiB, 3 * MiB / 2);
    ASSERT_TRUE(first);
    // The speed covers the whole interval since the start: 1.5 MiB in 0.5 s.
    EXPECT_EQ(first->text, "1.5MB/10.0MB (3 MB/s)");
    EXPECT_FLOAT_EQ(first->progress, 0.15f);
    EXPECT_FALSE(t.OnProgress(100.6f, 10 * MiB, 2 * MiB));
    // The speed is measured from the last report at 100.5, not from the refused call at 100.6:
    // another 1.5 MiB in 0.5 s is 3 MB/s.
    auto second = t.OnProgress(101.0f, 10 * MiB, 3 * MiB);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->text, "3.0MB/10.0MB (3 MB/s)");
    EXPECT_EQ(t.lastDownloadBytes, 3 * MiB);
    // Finished in the same instant: a final report without an infinite speed.
    auto last = t.Final(101.0f, 10 * MiB, 10 * MiB);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->progress, 1.0f);
    EXPECT_EQ(last->text, "10.0MB/10.0MB (0 B/s)");
}

TEST(DownloadProgress, FinalReportIsSentOnce) {
    constexpr std::int64_t MiB = 1048576;
    DownloadProgressThrottle t;
    t.Begin(0.0f);
    auto done = t.OnProgress(0.5f, 10 * MiB, 10 * MiB);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->progress, 1.0f);
    // The file count moves on after the last byte: the host has heard 1.0 already.
    EXPECT_FALSE(t.OnProgress(0.8f, 10 * MiB, 10 * MiB));
    // The download ends within 0.2 s of that report, or later: nothing more to say either.
    EXPECT_FALSE(t.Final(0.9f, 10 * MiB, 10 * MiB));
    EXPECT_FALSE(t.Final(2.0f, 10 * MiB, 10 * MiB));
}

TEST(DownloadProgress, ZeroTotalReportsDone) {
    DownloadProgressThrottle t;
    t.Begin(0.0f);
    auto r = t.OnProgress(0.5f, 0, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->progress, 1.0f);
}

TEST(VersionAnswer, CheckResult) {
    using Corvalo::ResponseResult;
    using Corvalo::StartUp;
    using VornSys::Tools::StreamTools;
    struct Case {
        const char* body;
        bool unusable;
    };
    // CheckResult() returns true for an answer that cannot be used: text that does not parse,
    // absent or null data, data without unity_version, or an error text. A null error and a nested
    // description do no harm. A number may arrive as text or as 200.0, but 1.5 and "200x" do not
    // fit an integer member.
    const Case cases[] = {
        {"", true},
        {"garbage", true},
        {R"({"code":0})", true},
        {R"({"data":null})", true},
        {R"({"data":{"unity_version":{"index_file":"m_P_1"}},"error":"busy"})", true},
        {R"({"data":{"scene_version":[]}})", true},
        {R"({"data":{"unity_version":{"index_file":"m_P_1"}},"error":null})", false},
        {R"({"data":{"unity_version":{"index_file":"m_P_1","description":{"a":[1]}},"scene_version":[{"mark":"a","version":"2"}]},"code":200,"timestamp":1700000000000})", false},
        // Values that convert into their members without loss.
        {R"({"data":{"unity_version":{"index_file":"m_P_1","version":3,"platform":1},"scene_version":[{"mark":7,"version":2.5}]},"code":"200","timestamp":"1700000000000"})", false},
        {R"({"data":{"unity_version":{"index_file":"m_P_1"}},"code":200.0,"timestamp":1.7e12})", false},
        // Values that do not.
        {R"({"data":{"unity_version":{"index_file":"m_P_1"}},"code":"200x"})", true},
        {R"({"data":{"unity_version":{"index_file":"m_P_1"}},"code":1.5})", true},
        {R"({"data":{"unity_version":{"index_file":true}}})", true},
    };
    for (const Case& c : cases) {
        // The result goes straight into CheckResult(), so a body that cannot be parsed must still
        // yield something it can judge.
        auto r = StreamTools::DeserializeObject<ResponseResult>(std::string_view(c.body), VornSys::Tools::JsonSettings{});
        EXPECT_EQ(StartUp::CheckResult(r), c.unusable) << c.body;
    }
}

TEST(PhoneAppInfoRecord, Constructors) {
    Corvalo::StartUp::PhoneAppInfo empty;
    EXPECT_EQ(empty.platform, "");
    // The platform is not an argument: this constructor sets "Android", while the default one
    // leaves it empty.
    Corvalo::StartUp::PhoneAppInfo info("d", "5.0", "c", "1.2.0", "https://x/");
    EXPECT_EQ(info.device, "d");
    EXPECT_EQ(info.version, "5.0");
    EXPECT_EQ(info.channel, "c");
    EXPECT_EQ(info.unityversion, "1.2.0");
    EXPECT_EQ(info.serverpath, "https://x/");
    EXPECT_EQ(info.platform, "Android");
}
