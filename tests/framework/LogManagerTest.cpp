/*
 * Pins down which LogManager calls write anything, using a capture of the log output. LogError
 * joins its parts into one error entry, while the other calls tested here are silent, even the
 * error format and exception ones. LogError itself is also silent when it gets a message plus one
 * context object.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/LogCapture.h"
#include "framework/LogManager.h"

using VornSys::Base::LogManager;

namespace {
class Named : public Engine::Object {
public:
    std::string GetName() const override { return "named"; }
};
class Derived : public Named {};
}  // namespace

TEST(LogManager, ErrorJoinsPartsWithNoSeparator) {
    VornTest::LogCapture log;
    LogManager::LogError("x", 1, "y");
    LogManager::LogError("alone");
    LogManager::LogError("a ", 1.5, ' ', true, std::runtime_error("boom"));
    // Traced for the third call: "a ", 1.5, a space, true written as "True", then the exception as
    // its type name and message.
    ASSERT_EQ(log.Errors(), (std::vector<std::string>{"x1y", "alone", "a 1.5 Truestd::runtime_error: boom"}));
    EXPECT_EQ(log.Count(), 3u);
}

TEST(LogManager, ErrorWithContextWritesNothing) {
    VornTest::LogCapture log;
    // Two class levels below Engine::Object, so the context form must also be chosen for derived
    // types. The calls pass it as a value, a pointer, a reference to a middle class and a base
    // pointer. If one were taken as an ordinary part, an entry would appear.
    Derived d;
    const Named& ref = d;
    LogManager::LogError("message", d);
    LogManager::LogError("message", &d);
    LogManager::LogError(std::string("message"), ref);
    LogManager::LogError("message", static_cast<const Engine::Object*>(&d));
    EXPECT_EQ(log.Count(), 0u);
    // With more parts an object is an ordinary part: its name.
    LogManager::LogError("of ", d, "!");
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"of named!"}));
}

TEST(LogManager, SilentFormsWriteNothing) {
    VornTest::LogCapture log;
    Named ctx;
    LogManager::Log("m");
    LogManager::Log("m", ctx);
    LogManager::Log("a", 1, 2.0);
    LogManager::LogFormat("{0}", 1);
    LogManager::LogFormat(ctx, "{0}", 1);
    LogManager::LogFormat(Engine::LogLevel::Error, 0, ctx, "{0}", 1);
    LogManager::LogWarning("w");
    LogManager::LogWarning("w", ctx);
    LogManager::LogWarning("a", 2);
    LogManager::LogWarningFormat("{0}", 1);
    LogManager::LogWarningFormat(ctx, "{0}", 1);
    LogManager::LogErrorFormat("{0}", 1);
    LogManager::LogErrorFormat(ctx, "{0}", 1);
    LogManager::LogException(std::runtime_error("e"));
    LogManager::LogException(std::runtime_error("e"), ctx);
    LogManager::LogAssertion("a");
    LogManager::LogAssertion("a", ctx);
    LogManager::LogAssertionFormat("{0}", 1);
    LogManager::LogAssertionFormat(ctx, "{0}", 1);
    LogManager::LogError();  // no part: nothing
    EXPECT_EQ(log.Count(), 0u);
}

TEST(LogManager, NullTextPartIsEmpty) {
    VornTest::LogCapture log;
    // Building a std::string from a null pointer is undefined, so the join has to test for it. The
    // other parts are kept.
    const char* none = nullptr;
    LogManager::LogError("a", none, "b");
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"ab"}));
}
