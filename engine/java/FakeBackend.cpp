#include "engine/java/FakeBackend.h"

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <variant>

namespace Engine::Java {

struct FakeBackend::State {
    struct Script {
        std::optional<Handler> handler;
        std::optional<std::pair<std::string, std::optional<std::string>>> exception;
    };

    mutable std::mutex mutex;
    std::map<std::string, std::map<std::string, Object, std::less<>>, std::less<>> classes;  // statics
    std::map<std::pair<std::string, std::string>, Script> scripts;
    bool keepCalls = false;
    std::vector<FakeCall> calls;
    std::atomic<std::uint64_t> nextId{1};
    std::atomic<std::size_t> live{0};
};

namespace {

struct FakeHandle final : RefHandle {
    FakeHandle(std::shared_ptr<FakeBackend::State> s, std::uint64_t i, std::string c);
    ~FakeHandle() override;
    std::weak_ptr<FakeBackend::State> state;
    const std::uint64_t id;
    const std::string className;
};

// Classes are references too; a class handle owns no object.
struct FakeClassHandle final : RefHandle {
    explicit FakeClassHandle(std::string n) : name(std::move(n)) {}
    const std::string name;
};

const FakeHandle& ObjectHandleOf(const Object& object) {
    if (object.IsNull()) throw JavaException("java.lang.NullPointerException", "call on a null object");
    auto* h = dynamic_cast<const FakeHandle*>(object.Handle());
    if (!h) throw std::invalid_argument("object does not come from the fake Java backend");
    return *h;
}

const std::string& ClassNameOf(const Class& cls) {
    if (cls.IsNull()) throw JavaException("java.lang.NullPointerException", "null class");
    auto* h = dynamic_cast<const FakeClassHandle*>(cls.Handle());
    if (!h) throw std::invalid_argument("class does not come from the fake Java backend");
    return h->name;
}

Value DefaultFor(const Returns& r) {
    switch (r.kind) {
        case Kind::Void: return Value();
        case Kind::Int: return Value(std::int32_t{0});
        case Kind::Bool: return Value(false);
        case Kind::Float: return Value(0.0f);
        case Kind::Long: return Value(std::int64_t{0});
        case Kind::Text: return Value::NullText();
        case Kind::Object: return Value::Null(r.typeName);
    }
    return Value();
}

}  // namespace

FakeHandle::FakeHandle(std::shared_ptr<FakeBackend::State> s, std::uint64_t i, std::string c)
    : state(s), id(i), className(std::move(c)) {
    s->live.fetch_add(1);
}

FakeHandle::~FakeHandle() {
    if (auto s = state.lock()) s->live.fetch_sub(1);
}

std::string FakeCall::ToString() const {
    std::string out = method + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) out += ", ";
        out += args[i].ToString();
    }
    return out + ")";
}

FakeBackend::FakeBackend(FakeCallLog log) : state_(std::make_shared<State>()) {
    state_->keepCalls = log == FakeCallLog::Kept;
}
FakeBackend::~FakeBackend() = default;

void FakeBackend::DefineClass(std::string_view className) {
    std::lock_guard lock(state_->mutex);
    state_->classes.try_emplace(DottedName(className));
}

Object FakeBackend::NewInstance(std::string_view className) {
    std::string name = DottedName(className);
    DefineClass(name);
    auto handle = std::make_shared<FakeHandle>(state_, state_->nextId.fetch_add(1), name);
    return Object(std::move(handle), name);
}

void FakeBackend::SetStaticField(std::string_view className, std::string_view field, Object value) {
    std::lock_guard lock(state_->mutex);
    state_->classes[DottedName(className)][std::string(field)] = std::move(value);
}

void FakeBackend::Reply(std::string_view className, std::string_view method, Value value) {
    Reply(className, method, Handler([value](const FakeCall&) { return value; }));
}

void FakeBackend::Reply(std::string_view className, std::string_view method, Handler handler) {
    std::lock_guard lock(state_->mutex);
    auto& s = state_->scripts[{DottedName(className), std::string(method)}];
    s.handler = std::move(handler);
}

void FakeBackend::Throw(std::string_view className, std::string_view method, std::string_view javaClass,
                        std::optional<std::string> message) {
    std::lock_guard lock(state_->mutex);
    auto& s = state_->scripts[{DottedName(className), std::string(method)}];
    s.exception.emplace(DottedName(javaClass), std::move(message));
}

void FakeBackend::ClearScript(std::string_view className, std::string_view method) {
    std::lock_guard lock(state_->mutex);
    state_->scripts.erase({DottedName(className), std::string(method)});
}

std::vector<FakeCall> FakeBackend::Calls() const {
    std::lock_guard lock(state_->mutex);
    return state_->calls;
}

std::vector<FakeCall> FakeBackend::Calls(std::string_view method) const {
    std::lock_guard lock(state_->mutex);
    std::vector<FakeCall> out;
    for (const auto& c : state_->calls)
        if (c.method == method) out.push_back(c);
    return out;
}

void FakeBackend::ClearCalls() {
    std::lock_guard lock(state_->mutex);
    state_->calls.clear();
}

std::uint64_t FakeBackend::IdOf(const Object& object) const {
    auto* h = dynamic_cast<const FakeHandle*>(object.Handle());
    if (!h || h->state.lock() != state_) throw std::invalid_argument("not an object of this fake");
    return h->id;
}

std::string FakeBackend::ClassOf(const Object& object) const {
    auto* h = dynamic_cast<const FakeHandle*>(object.Handle());
    if (!h || h->state.lock() != state_) throw std::invalid_argument("not an object of this fake");
    return h->className;
}

std::size_t FakeBackend::LiveObjects() const { return state_->live.load(); }

Class FakeBackend::FindClass(std::string_view name) {
    std::string dotted = DottedName(name);
    std::lock_guard lock(state_->mutex);
    if (!state_->classes.contains(dotted)) throw JavaException("java.lang.NoClassDefFoundError", SlashedName(name));
    return Class(std::make_shared<FakeClassHandle>(dotted), dotted);
}

Object FakeBackend::GetStaticObjectField(const Class& cls, std::string_view field, std::string_view typeName) {
    const std::string& name = ClassNameOf(cls);
    std::lock_guard lock(state_->mutex);
    auto c = state_->classes.find(name);
    if (c == state_->classes.end()) throw JavaException("java.lang.NoClassDefFoundError", SlashedName(name));
    auto f = c->second.find(field);
    if (f == c->second.end()) throw JavaException("java.lang.NoSuchFieldError", std::string(field));
    if (!typeName.empty()) return f->second.As(typeName);
    return f->second;
}

Object FakeBackend::NewObject(const Class& cls, std::span<const Value> args) {
    const std::string& name = ClassNameOf(cls);
    FakeCall call{name, 0, "<init>", MethodDescriptor(args, Returns::Void()), {args.begin(), args.end()}};
    Dispatch(std::move(call), Returns::Void());
    return NewInstance(name);
}

Value FakeBackend::Call(const Object& target, std::string_view method, const Returns& result,
                        std::span<const Value> args) {
    const FakeHandle& h = ObjectHandleOf(target);
    FakeCall call{h.className, h.id, std::string(method), MethodDescriptor(args, result), {args.begin(), args.end()}};
    return Dispatch(std::move(call), result);
}

Value FakeBackend::CallStatic(const Class& cls, std::string_view method, const Returns& result,
                              std::span<const Value> args) {
    FakeCall call{ClassNameOf(cls), 0, std::string(method), MethodDescriptor(args, result), {args.begin(), args.end()}};
    return Dispatch(std::move(call), result);
}

Value FakeBackend::Dispatch(FakeCall call, const Returns& result) {
    State::Script script;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->keepCalls) state_->calls.push_back(call);
        auto s = state_->scripts.find({call.className, call.method});
        if (s != state_->scripts.end()) script = s->second;
    }
    if (script.exception) throw JavaException(script.exception->first, script.exception->second);
    if (!script.handler) return DefaultFor(result);
    Value v = (*script.handler)(call);
    if (v.GetKind() == Kind::Void) return DefaultFor(result);
    if (v.GetKind() != result.kind)
        throw std::logic_error("scripted reply for " + call.className + "." + call.method + " is " + v.ToString() +
                               ", the call wants " + result.Descriptor());
    // Like JNI, an object result is declared as the type the call names.
    if (result.kind == Kind::Object) return Value(v.AsObject().As(result.typeName));
    return v;
}

}  // namespace Engine::Java
