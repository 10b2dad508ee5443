#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/java/FakeBackend.h"
#include "engine/java/Java.h"
#include "support/FakeJava.h"

namespace J = Engine::Java;

namespace {

constexpr const char* kHost = VornTest::FakeJava::kHostClass;

class JavaFake : public ::testing::Test {
protected:
    J::Object Host() { return J::GetStaticObjectField(J::FindClass("com/pirkwell/juvo/unity/UnityJniBridge"), "INSTANCE"); }

    VornTest::FakeJava java;
    J::FakeBackend* fake = java.Backend().get();
    J::Object instance = java.Host();
};

}  // namespace

TEST_F(JavaFake, DescriptorsFollowArgumentAndResultKinds) {
    struct Case {
        std::vector<J::Value> args;
        J::Returns result;
        const char* descriptor;
    };
    const std::vector<Case> cases = {
        {{std::int32_t{-1}}, J::Returns::Void(), "(I)V"},
        {{std::int32_t{404}, "u", "e"}, J::Returns::Void(), "(ILjava/lang/String;Ljava/lang/String;)V"},
        {{}, J::Returns::Text(), "()Ljava/lang/String;"},
        {{0.5f, J::Value::NullText()}, J::Returns::Void(), "(FLjava/lang/String;)V"},
        {{std::int32_t{2}, true, false}, J::Returns::Void(), "(IZZ)V"},
        {{"p"}, J::Returns::Bool(), "(Ljava/lang/String;)Z"},
        {{std::int64_t{7}}, J::Returns::Long(), "(J)J"},
        {{std::int32_t{1}}, J::Returns::Int(), "(I)I"},
        {{}, J::Returns::Float(), "()F"},
        {{J::Value::Null("android.content.BroadcastReceiver"), J::Value(fake->NewInstance("android.content.IntentFilter"))},
         J::Returns::Object("android.content.Intent"),
         "(Landroid/content/BroadcastReceiver;Landroid/content/IntentFilter;)Landroid/content/Intent;"},
        {{J::Value::Null()}, J::Returns::Object("[I"), "(Ljava/lang/Object;)[I"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(J::MethodDescriptor(c.args, c.result), c.descriptor);
        fake->ClearCalls();
        J::Backend()->Call(instance, "m", c.result, c.args);
        auto calls = fake->Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].descriptor, c.descriptor);
    }
}

TEST_F(JavaFake, RecordsClassObjectMethodAndArguments) {
    J::Object host = Host();
    EXPECT_EQ(host.TypeName(), kHost);
    J::CallVoid(host, "unityUpdateError", std::int32_t{404}, "x", "InitPackage Failed!");
    J::CallVoid(host, "unitySetQualitySettings", std::int32_t{2}, true, false);
    J::CallVoid(host, "unityResourcesUpdate", 0.25f, J::Value::NullText());

    auto calls = fake->Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].className, kHost);
    EXPECT_EQ(calls[0].objectId, fake->IdOf(instance));
    EXPECT_EQ(calls[0].method, "unityUpdateError");
    EXPECT_EQ(calls[0].ToString(), "unityUpdateError(404, \"x\", \"InitPackage Failed!\")");
    EXPECT_EQ(calls[1].args[1].AsBool(), true);
    EXPECT_EQ(calls[1].descriptor, "(IZZ)V");
    EXPECT_FALSE(calls[2].args[1].AsText().has_value());
    EXPECT_EQ(calls[2].ToString(), "unityResourcesUpdate(0.25, null)");
    EXPECT_EQ(fake->Calls("unitySetQualitySettings").size(), 1u);
}

TEST_F(JavaFake, ScriptedRepliesFixedAndByCallback) {
    J::Object host = Host();
    // Unscripted calls give the result kind's default.
    EXPECT_EQ(J::CallText(host, "unityGetAppInfo"), std::nullopt);
    EXPECT_FALSE(J::CallBool(host, "CheckAssetExist", "a"));
    EXPECT_EQ(J::CallInt(host, "n"), 0);

    fake->Reply(kHost, "unityGetAppInfo", J::Value(R"({"Params":["a","b","c","d","e"]})"));
    fake->Reply(kHost, "CheckAssetExist", [](const J::FakeCall& c) {
        return J::Value(c.args.at(0).AsText().value_or("").ends_with(".bundle"));
    });
    EXPECT_EQ(J::CallText(host, "unityGetAppInfo"), R"({"Params":["a","b","c","d","e"]})");
    EXPECT_TRUE(J::CallBool(host, "CheckAssetExist", "pkg/x.bundle"));
    EXPECT_FALSE(J::CallBool(host, "CheckAssetExist", "pkg/x.txt"));

    // A reply of the wrong kind is a test-setup mistake, not a Java result.
    EXPECT_THROW(J::CallInt(host, "unityGetAppInfo"), std::logic_error);

    fake->ClearScript(kHost, "unityGetAppInfo");
    EXPECT_EQ(J::CallText(host, "unityGetAppInfo"), std::nullopt);
}

TEST_F(JavaFake, InjectedExceptionsCarryClassAndMessageAndAreRecorded) {
    J::Object host = Host();
    fake->Throw(kHost, "unityLoadComplete", "java.lang.IllegalStateException", "not ready");
    try {
        J::CallVoid(host, "unityLoadComplete", std::int32_t{-1});
        FAIL() << "no exception";
    } catch (const J::JavaException& e) {
        EXPECT_EQ(e.JavaClass(), "java.lang.IllegalStateException");
        EXPECT_EQ(e.Message(), "not ready");
        EXPECT_TRUE(e.HasMessage());
        EXPECT_STREQ(e.what(), "java.lang.IllegalStateException: not ready");
    }
    fake->Throw(kHost, "unityGetModelIcon", "java/lang/RuntimeException", std::nullopt);
    try {
        J::CallVoid(host, "unityGetModelIcon", "id");
        FAIL() << "no exception";
    } catch (const J::JavaException& e) {
        EXPECT_EQ(e.JavaClass(), "java.lang.RuntimeException");
        EXPECT_FALSE(e.HasMessage());
    }
    EXPECT_EQ(fake->Calls().size(), 2u);
    // Other methods carry on.
    J::CallVoid(host, "unitySetCurrentSceneType", std::int32_t{2});
    EXPECT_EQ(fake->Calls().back().ToString(), "unitySetCurrentSceneType(2)");
}

TEST_F(JavaFake, MissingClassFieldAndNullTargetAreJavaErrors) {
    try {
        J::FindClass("no.such.Klass");
        FAIL();
    } catch (const J::JavaException& e) {
        EXPECT_EQ(e.JavaClass(), "java.lang.NoClassDefFoundError");
        EXPECT_EQ(e.Message(), "no/such/Klass");
    }
    J::Class cls = J::FindClass(kHost);
    EXPECT_THROW(J::GetStaticObjectField(cls, "NOPE"), J::JavaException);
    fake->SetStaticField(kHost, "EMPTY", J::Object());
    EXPECT_TRUE(J::GetStaticObjectField(cls, "EMPTY").IsNull());
    EXPECT_THROW(J::CallVoid(J::Object(), "m"), J::JavaException);
}

TEST_F(JavaFake, ConstructorsStaticCallsAndObjectResults) {
    // The battery probe's call shapes.
    fake->DefineClass("android.content.IntentFilter");
    J::Object activity = fake->NewInstance("android.app.Activity");
    J::Object manager = fake->NewInstance("android.os.BatteryManager");
    J::Object intent = fake->NewInstance("android.content.Intent");
    fake->Reply("android.app.Activity", "getSystemService", J::Value(manager));
    fake->Reply("android.app.Activity", "registerReceiver", J::Value(intent));
    fake->Reply("android.os.BatteryManager", "getIntProperty", [](const J::FakeCall& c) {
        return J::Value(c.args[0].AsInt() == 1 ? std::int32_t{1500000} : std::int32_t{50});
    });

    J::Object filter = J::NewObject(J::FindClass("android/content/IntentFilter"), "android.intent.action.BATTERY_CHANGED");
    EXPECT_EQ(filter.TypeName(), "android.content.IntentFilter");
    J::Object m = J::CallObject(activity, "getSystemService", "java.lang.Object", "batterymanager");
    EXPECT_EQ(fake->IdOf(m), fake->IdOf(manager));
    EXPECT_EQ(J::CallInt(m, "getIntProperty", std::int32_t{1}), 1500000);
    EXPECT_EQ(J::CallInt(m, "getIntProperty", std::int32_t{4}), 50);
    J::Object got = J::CallObject(activity, "registerReceiver", "android.content.Intent",
                                  J::Value::Null("android.content.BroadcastReceiver"), filter);
    EXPECT_EQ(fake->ClassOf(got), "android.content.Intent");

    auto calls = fake->Calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].method, "<init>");
    EXPECT_EQ(calls[0].descriptor, "(Ljava/lang/String;)V");
    EXPECT_EQ(calls[1].descriptor, "(Ljava/lang/String;)Ljava/lang/Object;");
    EXPECT_EQ(calls[4].descriptor,
              "(Landroid/content/BroadcastReceiver;Landroid/content/IntentFilter;)Landroid/content/Intent;");
    EXPECT_EQ(fake->IdOf(calls[4].args[1].AsObject()), fake->IdOf(filter));

    fake->Reply(kHost, "version", J::Value(std::int64_t{1} << 40));
    EXPECT_EQ(J::CallStatic(J::FindClass(kHost), "version", J::Returns::Long()).AsLong(), std::int64_t{1} << 40);
    EXPECT_EQ(fake->Calls().back().objectId, 0u);
}

TEST_F(JavaFake, ReferencesAreCountedAndReleased) {
    const std::size_t before = fake->LiveObjects();
    {
        J::Object a = fake->NewInstance("x.A");
        J::Object b = a;
        EXPECT_EQ(fake->LiveObjects(), before + 1);
        J::Object c = fake->NewInstance("x.A");
        EXPECT_EQ(fake->LiveObjects(), before + 2);
    }
    EXPECT_EQ(fake->LiveObjects(), before);
}

TEST_F(JavaFake, ConcurrentCallsAreAllRecorded) {
    std::atomic<int> replies{0};
    fake->Reply(kHost, "CheckAssetExist", [&](const J::FakeCall&) {
        replies.fetch_add(1);
        return J::Value(true);
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            J::Object host = Host();
            for (int i = 0; i < 500; ++i) {
                J::CallVoid(host, "unitySetCurrentSceneType", std::int32_t{i});
                EXPECT_TRUE(J::CallBool(host, "CheckAssetExist", "p"));
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(fake->Calls().size(), 6000u);
    EXPECT_EQ(replies.load(), 3000);
}

// A fake that is not asked to keep its calls still answers, throws and hands callbacks the call.
TEST(JavaFakeCallLog, AFakeWithoutACallLogAnswersAndKeepsNothing) {
    auto fake = std::make_shared<J::FakeBackend>(J::FakeCallLog::None);
    J::Object instance = fake->NewInstance(kHost);
    fake->SetStaticField(kHost, "INSTANCE", instance);
    auto previous = J::SetBackend(fake);
    std::string seen;
    fake->Reply(kHost, "CheckAssetExist", [&](const J::FakeCall& c) {
        seen = c.ToString();
        return J::Value(true);
    });
    fake->Throw(kHost, "unityLoadComplete", "java.lang.IllegalStateException", "not ready");
    J::Object host = J::GetStaticObjectField(J::FindClass(kHost), "INSTANCE");
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(J::CallBool(host, "CheckAssetExist", "p"));
        J::CallVoid(host, "unitySetCurrentSceneType", std::int32_t{i});
    }
    EXPECT_EQ(seen, "CheckAssetExist(\"p\")");
    EXPECT_THROW(J::CallVoid(host, "unityLoadComplete", std::int32_t{-1}), J::JavaException);
    EXPECT_TRUE(fake->Calls().empty());
    EXPECT_TRUE(fake->Calls("CheckAssetExist").empty());
    J::SetBackend(previous);
}

TEST(JavaBackend, NoneSetIsAnError) {
    auto previous = J::SetBackend(nullptr);
    EXPECT_THROW(J::Backend(), std::logic_error);
    J::SetBackend(previous);
}
