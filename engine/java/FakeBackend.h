#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Export.h"
#include "engine/java/Interop.h"

namespace Engine::Java {

// One call the fake received. Constructors are recorded with method "<init>".
struct VORN_ENGINE_API FakeCall {
    std::string className;        // dotted: the object's class, or the class of a static call
    std::uint64_t objectId = 0;   // 0 for static calls and constructors
    std::string method;
    std::string descriptor;       // e.g. "(Ljava/lang/String;IZ)V"
    std::vector<Value> args;

    // "name(args)" with Value::ToString forms, for compact assertions: unityLoadComplete(-1).
    std::string ToString() const;
};

// Whether a fake keeps the calls it receives. A fake that serves a long run keeps none: its list
// would grow with every call.
enum class FakeCallLog { None, Kept };

// In-process stand-in for a Java VM: classes and objects keyed by name, static fields holding fake
// objects, calls recorded when asked for, replies and Java exceptions scripted per (class, method).
// Unscripted calls return the result kind's default (void, null text, false, 0, null object).
// Thread-safe; scripted callbacks run without the fake's lock held, so they may call the fake.
class VORN_ENGINE_API FakeBackend : public Interop {
public:
    using Handler = std::function<Value(const FakeCall&)>;

    // FakeCallLog::Kept records every call for Calls(); FakeCallLog::None records nothing and
    // Calls() stays empty.
    explicit FakeBackend(FakeCallLog log = FakeCallLog::None);
    ~FakeBackend() override;

    void DefineClass(std::string_view className);
    // A new object of the class (defined on demand); not recorded as a call.
    Object NewInstance(std::string_view className);
    void SetStaticField(std::string_view className, std::string_view field, Object value);

    // Replies to every later call of that method on that class (instance, static or "<init>").
    void Reply(std::string_view className, std::string_view method, Value value);
    void Reply(std::string_view className, std::string_view method, Handler handler);
    // Makes every later call of that method throw this Java exception (after recording the call).
    void Throw(std::string_view className, std::string_view method, std::string_view javaClass,
               std::optional<std::string> message);
    void ClearScript(std::string_view className, std::string_view method);

    std::vector<FakeCall> Calls() const;
    std::vector<FakeCall> Calls(std::string_view method) const;
    void ClearCalls();

    // The fake's id and class of an object made by this fake; throws std::invalid_argument otherwise.
    std::uint64_t IdOf(const Object& object) const;
    std::string ClassOf(const Object& object) const;
    // Objects with at least one live reference.
    std::size_t LiveObjects() const;

    Class FindClass(std::string_view name) override;
    Object GetStaticObjectField(const Class& cls, std::string_view field, std::string_view typeName = {}) override;
    Object NewObject(const Class& cls, std::span<const Value> args) override;
    Value Call(const Object& target, std::string_view method, const Returns& result,
               std::span<const Value> args) override;
    Value CallStatic(const Class& cls, std::string_view method, const Returns& result,
                     std::span<const Value> args) override;

    struct State;

private:
    Value Dispatch(FakeCall call, const Returns& result);
    std::shared_ptr<State> state_;
};

}  // namespace Engine::Java
