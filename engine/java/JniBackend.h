#pragma once
#include <memory>

#include "engine/core/Export.h"
#include "engine/java/Interop.h"

struct JavaVM_;  // from jni.h; kept out of this header

namespace Engine::Java {

// Java through JNI on a running VM. Any thread may call: a thread that is not attached is attached on
// first use and detached when it exits. Strings cross as UTF-16; every JNI call is followed by an
// exception check (a Java exception is cleared and thrown as JavaException); each operation runs in
// its own local frame; classes and objects are held as global refs; method ids are cached per
// (class, name, descriptor).
class VORN_ENGINE_API JniBackend : public Interop {
public:
    explicit JniBackend(JavaVM_* vm);
    ~JniBackend() override;

    Class FindClass(std::string_view name) override;
    Object GetStaticObjectField(const Class& cls, std::string_view field, std::string_view typeName = {}) override;
    Object NewObject(const Class& cls, std::span<const Value> args) override;
    Value Call(const Object& target, std::string_view method, const Returns& result,
               std::span<const Value> args) override;
    Value CallStatic(const Class& cls, std::string_view method, const Returns& result,
                     std::span<const Value> args) override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace Engine::Java
