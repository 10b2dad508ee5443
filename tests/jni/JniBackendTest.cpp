/*
 * Drives the Java interop layer through its JNI backend against classes loaded in the embedded
 * JVM. The fixture looks up the host class, empties its call log and fetches its INSTANCE; a test
 * then calls methods on it and reads back the log, where each entry is a Java method with the
 * arguments it received. Log and host settings live on the Java side and survive from test to
 * test, so SetUp clears the one, and a test that changes the other puts it back.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "JniEnvironment.h"
#include "engine/java/Interop.h"
#include "engine/java/JniBackend.h"

namespace J = Engine::Java;

namespace {

constexpr const char* kHost = "com.pirkwell.juvo.unity.UnityJniBridge";

class JniHost : public ::testing::Test {
protected:
    void SetUp() override {
        cls = J::FindClass(kHost);
        J::CallStatic(cls, "clearCalls", J::Returns::Void());
        host = J::GetStaticObjectField(cls, "INSTANCE");
        ASSERT_FALSE(host.IsNull());
    }

    // The count is taken once before the loop, and value() throws if an entry came back as null.
    std::vector<std::string> RecordedCalls() {
        std::vector<std::string> out;
        const int n = J::CallStatic(cls, "callCount", J::Returns::Int()).AsInt();
        for (int i = 0; i < n; ++i) out.push_back(J::CallStatic(cls, "callAt", J::Returns::Text(), i).AsText().value());
        return out;
    }

    // Returns how Java sees a text: its code points in hex, separated by spaces, or the word null.
    // This checks the way in without relying on the way back, as the reply is plain ASCII.
    std::string Describe(J::Value text) {
        return J::CallStatic(cls, "describe", J::Returns::Text(), std::move(text)).AsText().value();
    }

    J::Class cls;
    J::Object host;
};

}  // namespace

TEST_F(JniHost, ThirteenHostMethodsWithTheirSignatures) {
    EXPECT_EQ(host.TypeName(), kHost);
    EXPECT_FALSE(J::FindClass("com/pirkwell/juvo/unity/UnityJniBridge").IsNull());

    // The C++ argument types pick the JNI signature, so a Java int gets a std::int32_t and a flag
    // a bool. A text passed to this method finds no match, as the exceptions test shows.
    J::CallVoid(host, "unityLoadComplete", std::int32_t{-1});
    J::CallVoid(host, "unityUpdateError", std::int32_t{404}, "x", "InitPackage Failed!");
    EXPECT_EQ(J::CallText(host, "unityGetAppInfo"), R"({"Params":["dev","1.0","ch","2.3.4","http://127.0.0.1"]})");
    EXPECT_EQ(J::CallText(host, "unityGetCharacterConfigPath"), "/data/CustomAvatarData.json");
    J::CallVoid(host, "unitySwitchSceneComplete", std::int32_t{2}, std::int32_t{-1});
    J::CallVoid(host, "unityResourcesUpdate", 0.25f, "downloading");
    J::CallVoid(host, "unitySetStageInfo", "info", "stage");
    J::CallVoid(host, "unitySetQualitySettings", std::int32_t{3}, true, false);
    J::CallVoid(host, "unityGetModelIcon", "char01");
    J::CallVoid(host, "unitySetCurrentSceneType", std::int32_t{2});
    J::CallVoid(host, "unityCharacterCustomizationComplete", "/c.json", "/p.png");
    J::CallVoid(host, "unitySetCustomCharacterBtnActive", true);
    EXPECT_TRUE(J::CallBool(host, "CheckAssetExist", "Built/pkg/a.bundle"));
    EXPECT_FALSE(J::CallBool(host, "CheckAssetExist", "Built/pkg/a.txt"));

    const std::vector<std::string> expected = {
        "unityLoadComplete(-1)",
        "unityUpdateError(404, \"x\", \"InitPackage Failed!\")",
        "unityGetAppInfo()",
        "unityGetCharacterConfigPath()",
        "unitySwitchSceneComplete(2, -1)",
        "unityResourcesUpdate(0.25, \"downloading\")",
        "unitySetStageInfo(\"info\", \"stage\")",
        "unitySetQualitySettings(3, true, false)",
        "unityGetModelIcon(\"char01\")",
        "unitySetCurrentSceneType(2)",
        "unityCharacterCustomizationComplete(\"/c.json\", \"/p.png\")",
        "unitySetCustomCharacterBtnActive(true)",
        "CheckAssetExist(\"Built/pkg/a.bundle\")",
        "CheckAssetExist(\"Built/pkg/a.txt\")",
    };
    EXPECT_EQ(RecordedCalls(), expected);
}

TEST_F(JniHost, TextRoundTripsThroughUtf16AndNullBothWays) {
    const std::string text = "路径/🎤";
    // The microphone takes two UTF-16 units in Java and four bytes in UTF-8, but must arrive as
    // the one code point 1f3a4.
    EXPECT_EQ(Describe(text), "8def 5f84 2f 1f3a4");
    EXPECT_EQ(J::CallStatic(cls, "sample", J::Returns::Text()).AsText(), text);
    J::CallVoid(host, "unityGetModelIcon", text);
    J::CallVoid(host, "unityGetModelIcon", J::Value::NullText());
    J::CallVoid(host, "unityUpdateError", std::int32_t{1}, J::Value::NullText(), std::string("a\0b", 3));
    // The length 32 is spelled out because a plain literal would end at the NUL inside: 26
    // characters come before the quoted text, which takes 5 with its quotes, and the bracket
    // closes it.
    EXPECT_EQ(RecordedCalls(), (std::vector<std::string>{"unityGetModelIcon(\"路径/🎤\")", "unityGetModelIcon(null)",
                                                         std::string("unityUpdateError(1, null, \"a\0b\")", 32)}));

    EXPECT_EQ(Describe(J::Value::NullText()), "null");
    EXPECT_EQ(J::CallStatic(cls, "nothing", J::Returns::Text()).AsText(), std::nullopt);
    J::CallStatic(cls, "setCharacterConfigPath", J::Returns::Void(), J::Value::NullText());
    EXPECT_EQ(J::CallText(host, "unityGetCharacterConfigPath"), std::nullopt);
    J::CallStatic(cls, "setCharacterConfigPath", J::Returns::Void(), text);
    EXPECT_EQ(J::CallText(host, "unityGetCharacterConfigPath"), text);
    // Restores the path, which outlives this test in the JVM; other tests expect this value.
    J::CallStatic(cls, "setCharacterConfigPath", J::Returns::Void(), "/data/CustomAvatarData.json");

    // Broken text on either side becomes U+FFFD.
    EXPECT_EQ(Describe(std::string("a\xFF" "b")), "61 fffd 62");
    // EF BF BD is U+FFFD in UTF-8. The literal is split before b, a hex digit that would otherwise
    // be read as part of the escape.
    EXPECT_EQ(J::CallStatic(cls, "loneSurrogate", J::Returns::Text()).AsText(), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(Describe(""), "");
}

TEST_F(JniHost, JavaExceptionsBecomeCppExceptionsAndCallsCarryOn) {
    // Arms a single failure: the next host call throws with this message and later ones work
    // again.
    J::CallStatic(cls, "failNext", J::Returns::Void(), "host not ready");
    try {
        J::CallVoid(host, "unityLoadComplete", std::int32_t{-1});
        FAIL() << "no exception";
    } catch (const J::JavaException& e) {
        EXPECT_EQ(e.JavaClass(), "java.lang.IllegalStateException");
        EXPECT_EQ(e.Message(), "host not ready");
    }
    J::CallStatic(cls, "failNext", J::Returns::Void(), J::Value::NullText());
    try {
        J::CallBool(host, "CheckAssetExist", "p");
        FAIL() << "no exception";
    } catch (const J::JavaException& e) {
        EXPECT_EQ(e.JavaClass(), "java.lang.IllegalStateException");
        EXPECT_FALSE(e.HasMessage());
    }

    struct Case {
        std::function<void()> call;
        const char* javaClass;
    };
    // Each lambda goes wrong in its own way and must surface as the Java class beside it. A field
    // looked up without a type fails with NoSuchFieldException, one looked up with the wrong type
    // with NoSuchFieldError. A null target is reported as a NullPointerException, not a crash.
    const std::vector<Case> cases = {
        {[] { J::FindClass("no.such.Klass"); }, "java.lang.NoClassDefFoundError"},
        {[&] { J::GetStaticObjectField(cls, "NOPE"); }, "java.lang.NoSuchFieldException"},
        {[&] { J::GetStaticObjectField(cls, "INSTANCE", "java.lang.String"); }, "java.lang.NoSuchFieldError"},
        {[&] { J::CallVoid(host, "unityLoadComplete", "not an int"); }, "java.lang.NoSuchMethodError"},
        {[&] { J::CallVoid(J::Object(), "unityLoadComplete", std::int32_t{1}); }, "java.lang.NullPointerException"},
        {[&] { J::CallStatic(cls, "callAt", J::Returns::Text(), std::int32_t{999}); }, "java.lang.IndexOutOfBoundsException"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no exception for " << c.javaClass;
        } catch (const J::JavaException& e) {
            EXPECT_EQ(e.JavaClass(), c.javaClass) << e.what();
        }
    }

    // A name with a NUL inside never reaches JNI, where it would name another class or method.
    EXPECT_THROW(J::FindClass(std::string("java.lang.String\0x", 18)), std::invalid_argument);
    // 17 characters, the NUL and the x make 19; cut at the NUL, the name would be that of the real
    // method unityLoadComplete.
    EXPECT_THROW(J::CallVoid(host, std::string("unityLoadComplete\0x", 19), std::int32_t{1}), std::invalid_argument);

    J::CallVoid(host, "unitySetCurrentSceneType", std::int32_t{2});
    // Just one entry: the calls that threw and those that found no method left no trace in the
    // log.
    EXPECT_EQ(RecordedCalls(), std::vector<std::string>{"unitySetCurrentSceneType(2)"});
}

TEST_F(JniHost, StaticCallsWithLongAndFloatResults) {
    // Neither 2 to the power 40 nor its double fits in 32 bits, so a value narrowed to int on the
    // way would not match.
    EXPECT_EQ(J::CallStatic(cls, "twice", J::Returns::Long(), std::int64_t{1} << 40).AsLong(), std::int64_t{1} << 41);
    EXPECT_EQ(J::CallStatic(cls, "half", J::Returns::Float(), 3.0f).AsFloat(), 1.5f);
}

TEST_F(JniHost, HundredThousandCallsHoldNoReferences) {
    J::CallStatic(cls, "clearTokens", J::Returns::Void());
    for (int i = 0; i < 100000; ++i) {
        J::CallVoid(host, "unityResourcesUpdate", 0.5f, "路径/🎤");
        // Runs 1000 times, at i = 0, 100 and so on up to 99900. The token gives up its reference
        // at the closing brace, and clearing the log keeps it from growing to 100000 entries.
        if (i % 100 == 0) {
            J::Object token = J::CallStatic(cls, "token", J::Returns::Object()).AsObject();
            ASSERT_FALSE(token.IsNull());
            J::CallStatic(cls, "clearCalls", J::Returns::Void());
        }
        ASSERT_EQ(J::CallText(host, "unityGetCharacterConfigPath"), "/data/CustomAvatarData.json");
    }
    // Every token's global ref is gone and no local ref survived its call, so all are collectable.
    EXPECT_EQ(J::CallStatic(cls, "liveTokens", J::Returns::Int()).AsInt(), 0);
}

TEST_F(JniHost, OtherThreadsAreAttachedAndDetachedOnExit) {
    // Taken before the workers start and compared after the joins, so threads that were already
    // there do not matter.
    const int before = J::CallStatic(cls, "liveThreads", J::Returns::Int()).AsInt();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // t is captured by value, as the loop variable changes while the threads run; 4
            // threads with 200 calls each give the 800 entries.
            for (int i = 0; i < 200; ++i) J::CallVoid(host, "unitySetCurrentSceneType", t);
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(RecordedCalls().size(), 800u);
    EXPECT_EQ(J::CallStatic(cls, "liveThreads", J::Returns::Int()).AsInt(), before);
}

TEST_F(JniHost, ObjectsAreHeldAcrossThreads) {
    J::Object fromOther;
    // The thread that fetched the object is gone when the object is used. A JNI local reference is
    // valid only in the thread that made it, so the object has to hold a global one.
    std::thread([&] { fromOther = J::GetStaticObjectField(J::FindClass(kHost), "INSTANCE"); }).join();
    J::CallVoid(fromOther, "unitySetCustomCharacterBtnActive", false);
    EXPECT_EQ(RecordedCalls(), std::vector<std::string>{"unitySetCustomCharacterBtnActive(false)"});
}

// The call shapes of the battery probe: a static field of another class, an Object result, ints,
// a constructor with a text argument, a typed null argument and an object argument.
TEST(JniBattery, ProbeCallShapes) {
    J::Object activity = J::GetStaticObjectField(J::FindClass("vorn.test.Player"), "currentActivity");
    ASSERT_FALSE(activity.IsNull());
    EXPECT_EQ(activity.TypeName(), "android.app.Activity");
    // The signature needs the declared return type, java.lang.Object; the reply still answers to
    // methods of its own class, such as getIntProperty.
    J::Object manager = J::CallObject(activity, "getSystemService", "java.lang.Object", "batterymanager");
    ASSERT_FALSE(manager.IsNull());
    EXPECT_EQ(J::CallInt(manager, "getIntProperty", std::int32_t{1}), 1500000);
    EXPECT_EQ(J::CallInt(manager, "getIntProperty", std::int32_t{4}), 50);
    EXPECT_EQ(J::CallInt(manager, "getIntProperty", std::int32_t{2}), 450000);
    EXPECT_TRUE(J::CallObject(activity, "getSystemService", "java.lang.Object", "nothing").IsNull());

    J::Object filter = J::NewObject(J::FindClass("android.content.IntentFilter"), "android.intent.action.BATTERY_CHANGED");
    // A null carries no class of its own, so Value::Null names the parameter type for the
    // signature.
    J::Object intent = J::CallObject(activity, "registerReceiver", "android.content.Intent",
                                     J::Value::Null("android.content.BroadcastReceiver"), filter);
    ASSERT_FALSE(intent.IsNull());
    // The last argument is the default, returned when the key is absent: voltage gives 4200 rather
    // than 0, missing gives -7.
    EXPECT_EQ(J::CallInt(intent, "getIntExtra", "voltage", std::int32_t{0}), 4200);
    EXPECT_EQ(J::CallInt(intent, "getIntExtra", "missing", std::int32_t{-7}), -7);

    J::Object other = J::NewObject(J::FindClass("android.content.IntentFilter"), "other");
    EXPECT_TRUE(J::CallObject(activity, "registerReceiver", "android.content.Intent",
                              J::Value::Null("android.content.BroadcastReceiver"), other)
                    .IsNull());
}
