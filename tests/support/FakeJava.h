#pragma once
#include <memory>

#include "engine/java/FakeBackend.h"

namespace VornTest {

// Installs a fresh fake Java backend as the process-wide one while alive and restores the previous one.
// The host class "com.pirkwell.juvo.unity.UnityJniBridge" is defined with an object in "INSTANCE".
// The fake keeps every call it receives, for the test to read.
class FakeJava {
public:
    static constexpr const char* kHostClass = "com.pirkwell.juvo.unity.UnityJniBridge";

    FakeJava();
    ~FakeJava();
    FakeJava(const FakeJava&) = delete;
    FakeJava& operator=(const FakeJava&) = delete;

    Engine::Java::FakeBackend& operator*() const { return *fake_; }
    Engine::Java::FakeBackend* operator->() const { return fake_.get(); }
    const std::shared_ptr<Engine::Java::FakeBackend>& Backend() const { return fake_; }
    // The object in the host class's "INSTANCE".
    const Engine::Java::Object& Host() const { return host_; }

private:
    std::shared_ptr<Engine::Java::FakeBackend> fake_;
    std::shared_ptr<Engine::Java::Interop> previous_;
    Engine::Java::Object host_;
};

}  // namespace VornTest
