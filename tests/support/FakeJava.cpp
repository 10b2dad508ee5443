/*
 * Defines the host object before the backend goes live; instances must nest, since each destructor
 * reinstates what its constructor replaced.
 */
#include "support/FakeJava.h"

namespace VornTest {

FakeJava::FakeJava() : fake_(std::make_shared<Engine::Java::FakeBackend>(Engine::Java::FakeCallLog::Kept)) {
    host_ = fake_->NewInstance(kHostClass);
    fake_->SetStaticField(kHostClass, "INSTANCE", host_);
    previous_ = Engine::Java::SetBackend(fake_);
}

FakeJava::~FakeJava() { Engine::Java::SetBackend(previous_); }

}  // namespace VornTest
