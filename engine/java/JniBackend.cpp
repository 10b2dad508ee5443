/*
 * Carries calls from C++ into a running Java VM: names and descriptors are resolved to cached ids,
 * arguments become jvalues, and results come back as a Value or an Object. Instance and static
 * calls meet in Invoke, which takes the id from MethodId, the arguments from ToJni and reference
 * results from FromJniResult. The caches sit in one shared State behind one mutex, and the
 * constructor fills the reflection ids that later operations use. Each handle holds a share of
 * that State, so an Object or Class may outlive the backend that made it.
 */
#include "engine/java/JniBackend.h"

#include <jni.h>

#include <atomic>
#include <climits>
#include <map>
#include <mutex>
#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/java/Utf16.h"

namespace Engine::Java {

// The mutex guards the class containers and the id and type maps. The VM pointer and the single
// ids at the end are written only by the constructor and are read without the lock.
struct JniBackend::State {
    JavaVM* vm = nullptr;
    std::mutex mutex;
    // Cached classes are never released: method and field ids stay valid while the class is held.
    std::unordered_map<std::string, jclass> classesByName;  // slashed name -> global ref
    std::vector<jclass> runtimeClasses;                     // global refs, one per distinct runtime class
    // The last key part separates static from instance ids, which JNI looks up by different
    // functions. The jclass is compared as a pointer, so a class must be passed as its cached
    // global ref to hit an existing entry.
    std::map<std::tuple<jclass, std::string, std::string, bool>, jmethodID> methods;
    std::map<std::tuple<jclass, std::string, std::string>, jfieldID> fields;
    std::map<std::pair<jclass, std::string>, std::string> fieldTypes;  // declared types found by reflection

    jclass classClass = nullptr;
    jmethodID classGetName = nullptr;
    jmethodID classGetField = nullptr;
    jmethodID fieldGetType = nullptr;
    jmethodID throwableGetMessage = nullptr;
};

namespace {

using State = JniBackend::State;

// Detaches, on thread exit, a thread this backend attached.
struct ThreadAttachment {
    // Stays null on a thread that was already attached by someone else, so such a thread is left
    // attached when it exits.
    JavaVM* vm = nullptr;
    ~ThreadAttachment() {
        if (vm) vm->DetachCurrentThread();
    }
};
thread_local ThreadAttachment attachment;

// A JNIEnv belongs to one thread, so every operation asks for it here and none stores it.
JNIEnv* EnvFor(JavaVM* vm) {
    JNIEnv* env = nullptr;
    const jint rc = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8);
    if (rc == JNI_OK) return env;
    if (rc != JNI_EDETACHED) throw std::runtime_error("JNI GetEnv failed with " + std::to_string(rc));
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK)
        throw std::runtime_error("cannot attach this thread to the Java VM");
    // Recorded only after a successful attach; this is what makes the thread's exit detach it.
    attachment.vm = vm;
    return env;
}

// Reads a Java string through UTF-16. On a Java exception it returns with the exception still pending.
bool ReadString(JNIEnv* env, jstring s, std::string& out) {
    // The length counts UTF-16 units, not characters: a single character outside the basic plane
    // counts as 2. The buffer uses the same unit, so the whole string fits.
    const jsize len = env->GetStringLength(s);
    if (env->ExceptionCheck()) return false;
    std::u16string buf(static_cast<std::size_t>(len), u'\0');
    env->GetStringRegion(s, 0, len, reinterpret_cast<jchar*>(buf.data()));
    if (env->ExceptionCheck()) return false;
    out = Utf16ToUtf8(buf);
    return true;
}

// Needs a state with no exception pending, because it calls Java methods itself. A failure inside
// is cleared and the default kept, so the first exception is still reported: if getMessage throws,
// the result has the class name and no message.
JavaException Describe(const State& s, JNIEnv* env, jthrowable t) {
    std::string javaClass = "java.lang.Throwable";
    std::optional<std::string> message;
    jclass c = env->GetObjectClass(t);
    if (env->ExceptionCheck()) env->ExceptionClear();
    if (c) {
        auto name = static_cast<jstring>(env->CallObjectMethod(c, s.classGetName));
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
        } else if (name) {
            std::string text;
            if (ReadString(env, name, text)) javaClass = std::move(text);
            else env->ExceptionClear();
            // Local references are deleted by hand because this can run where no LocalFrame could
            // be opened, as when PushLocalFrame itself fails.
            env->DeleteLocalRef(name);
        }
        env->DeleteLocalRef(c);
    }
    auto m = static_cast<jstring>(env->CallObjectMethod(t, s.throwableGetMessage));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
    } else if (m) {
        std::string text;
        if (ReadString(env, m, text)) message = std::move(text);
        else env->ExceptionClear();
        env->DeleteLocalRef(m);
    }
    return JavaException(std::move(javaClass), std::move(message));
}

// Called after every JNI call: a pending Java exception is cleared and thrown as JavaException.
void Check(const State& s, JNIEnv* env) {
    if (!env->ExceptionCheck()) return;
    // The throwable is fetched before the clear, which would drop it, and the clear comes before
    // Describe, since ordinary JNI calls are not allowed while an exception is pending.
    jthrowable t = env->ExceptionOccurred();
    env->ExceptionClear();
    JavaException e = Describe(s, env, t);
    env->DeleteLocalRef(t);
    throw e;
}

// Every operation's local references live in its own frame, so none outlive the call.
class LocalFrame {
public:
    // Asks for room for capacity + 8 references, so 3 arguments plus 1 result request 12. The cap
    // keeps the request at 1008 or less, which fits a jint. If the push fails the constructor
    // throws, so the destructor never pops a frame that was not pushed.
    LocalFrame(const State& s, JNIEnv* env, std::size_t capacity) : env_(env) {
        if (capacity > 1000) capacity = 1000;
        if (env_->PushLocalFrame(static_cast<jint>(capacity) + 8) != 0) {
            Check(s, env_);
            throw std::runtime_error("JNI PushLocalFrame failed");
        }
    }
    // Frees every local reference made since the push, also while a C++ exception unwinds.
    // Whatever leaves the scope must already be a global ref or a copy.
    ~LocalFrame() { env_->PopLocalFrame(nullptr); }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

private:
    JNIEnv* env_;
};

// Owns the global ref of the object but not the class. The last owner may let go on any thread,
// which is why the destructor goes through EnvFor and may attach that thread.
struct JniObjectRef final : RefHandle {
    JniObjectRef(std::shared_ptr<State> s, jobject r, jclass c) : state(std::move(s)), ref(r), cls(c) {}
    ~JniObjectRef() override {
        try {
            EnvFor(state->vm)->DeleteGlobalRef(ref);
        } catch (...) {
            // The thread cannot reach the VM any more; the reference goes with the VM.
        }
    }
    // Keeps the VM pointer and the cached classes reachable until the last handle is gone.
    std::shared_ptr<State> state;
    jobject ref;
    // Atomic because threads may make the first call on the same object at the same time.
    std::atomic<jclass> cls;  // canonical runtime class, owned by the state; null until first needed
};

// Has no destructor of its own: dropping a Class gives up a share of the State and leaves the
// global ref in the cache.
struct JniClassRef final : RefHandle {
    JniClassRef(std::shared_ptr<State> s, jclass c) : state(std::move(s)), cls(c) {}
    std::shared_ptr<State> state;
    jclass cls;  // owned by the state's class cache
};

// A null target is reported as the Java exception that Java itself would raise. The State
// comparison also rejects an object from a second JniBackend, whose cached class belongs to other
// caches. The returned reference is valid only while the caller's Object holds the handle.
JniObjectRef& ObjectRefOf(const State& s, const Object& object) {
    if (object.IsNull()) throw JavaException("java.lang.NullPointerException", "call on a null object");
    auto* h = dynamic_cast<JniObjectRef*>(object.Handle());
    if (!h || h->state.get() != &s) throw std::invalid_argument("object does not come from this JNI backend");
    return *h;
}

// Checks the owner as ObjectRefOf does; here the jclass goes on to become part of the cache keys.
jclass ClassOf(const State& s, const Class& cls) {
    if (cls.IsNull()) throw JavaException("java.lang.NullPointerException", "null class");
    auto* h = dynamic_cast<JniClassRef*>(cls.Handle());
    if (!h || h->state.get() != &s) throw std::invalid_argument("class does not come from this JNI backend");
    return h->cls;
}

// JNI takes NUL-terminated names: a name with a NUL inside would name something else.
const std::string& CheckedName(const std::string& name) {
    if (name.find('\0') != std::string::npos) throw std::invalid_argument("Java name contains NUL");
    return name;
}

// Slashing the name first makes "a.b.C" and "a/b/C" share one entry. The mutex is released before
// FindClass, since loading a class can run Java code that may call back into this backend and
// would then wait for a lock its own thread holds.
jclass CachedClass(State& s, JNIEnv* env, std::string_view name) {
    const std::string slashed = CheckedName(SlashedName(name));
    {
        std::lock_guard lock(s.mutex);
        auto it = s.classesByName.find(slashed);
        if (it != s.classesByName.end()) return it->second;
    }
    LocalFrame frame(s, env, 2);
    jclass local = env->FindClass(slashed.c_str());
    Check(s, env);
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    Check(s, env);
    if (!global) throw std::runtime_error("JNI NewGlobalRef failed");
    std::lock_guard lock(s.mutex);
    auto [it, inserted] = s.classesByName.emplace(slashed, global);
    // Two threads can miss at once and both make a global ref. The first insert wins and the other
    // ref is deleted, so both return the same jclass.
    if (!inserted) env->DeleteGlobalRef(global);
    return it->second;
}

// The lookup runs without the lock. Threads that miss together get the same id from JNI, so the
// emplace that finds the key taken changes nothing.
jmethodID MethodId(State& s, JNIEnv* env, jclass cls, std::string_view name, const std::string& descriptor,
                   bool isStatic) {
    auto key = std::make_tuple(cls, std::string(name), descriptor, isStatic);
    {
        std::lock_guard lock(s.mutex);
        auto it = s.methods.find(key);
        if (it != s.methods.end()) return it->second;
    }
    // This refers into the key, so its last use must come before the key is moved into the map.
    const std::string& n = CheckedName(std::get<1>(key));
    CheckedName(descriptor);
    jmethodID id = isStatic ? env->GetStaticMethodID(cls, n.c_str(), descriptor.c_str())
                            : env->GetMethodID(cls, n.c_str(), descriptor.c_str());
    Check(s, env);
    if (!id) throw JavaException("java.lang.NoSuchMethodError", n + descriptor);
    std::lock_guard lock(s.mutex);
    s.methods.emplace(std::move(key), id);
    return id;
}

// Finds the object's actual class, so a method can be called even when the object is declared as a
// supertype that lacks it.
jclass RuntimeClass(State& s, JNIEnv* env, JniObjectRef& h) {
    if (jclass c = h.cls.load()) return c;
    jclass local = env->GetObjectClass(h.ref);
    Check(s, env);
    jclass found = nullptr;
    {
        std::lock_guard lock(s.mutex);
        for (jclass g : s.runtimeClasses) {
            // GetObjectClass returns a new local ref each time, so pointers cannot be compared:
            // two strings give two refs to one class, and only IsSameObject shows that.
            const jboolean same = env->IsSameObject(local, g);
            // Leaves the exception pending until the lock is released; Check calls into Java and
            // must not do so under the mutex.
            if (env->ExceptionCheck()) break;
            if (same) {
                found = g;
                break;
            }
        }
    }
    Check(s, env);
    if (!found) {
        auto global = static_cast<jclass>(env->NewGlobalRef(local));
        Check(s, env);
        if (!global) throw std::runtime_error("JNI NewGlobalRef failed");
        std::lock_guard lock(s.mutex);
        s.runtimeClasses.push_back(global);
        found = global;
    }
    env->DeleteLocalRef(local);
    // From now on the first line of this function answers for this object.
    h.cls.store(found);
    return found;
}

// The result is a local ref that belongs to the caller's frame. The length is passed along, so a
// NUL inside the text is kept, and it is checked in UTF-16 units because that is what the jsize
// counts.
jstring NewJavaString(const State& s, JNIEnv* env, std::string_view text) {
    const std::u16string u = Utf8ToUtf16(text);
    if (u.size() > static_cast<std::size_t>(INT_MAX)) throw std::length_error("text too long for a Java string");
    jstring str = env->NewString(reinterpret_cast<const jchar*>(u.data()), static_cast<jsize>(u.size()));
    Check(s, env);
    if (!str) throw std::runtime_error("JNI NewString failed");
    return str;
}

// A jvalue is an untagged union, so the member written must match the descriptor built from the
// same arguments: 5 and "a" fill out[0].i and out[1].l for "(ILjava/lang/String;)". Strings made
// here are local refs, so the caller's frame must stay open until the call is done. Object
// references are borrowed from the arguments.
std::vector<jvalue> ToJni(const State& s, JNIEnv* env, std::span<const Value> args) {
    std::vector<jvalue> out(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Value& v = args[i];
        jvalue& j = out[i];
        switch (v.GetKind()) {
            case Kind::Void: throw std::invalid_argument("a Java argument cannot be void");
            case Kind::Int: j.i = v.AsInt(); break;
            case Kind::Bool: j.z = v.AsBool() ? JNI_TRUE : JNI_FALSE; break;
            case Kind::Float: j.f = v.AsFloat(); break;
            case Kind::Long: j.j = v.AsLong(); break;
            case Kind::Text: j.l = v.AsText() ? NewJavaString(s, env, *v.AsText()) : nullptr; break;
            case Kind::Object: j.l = v.AsObject().IsNull() ? nullptr : ObjectRefOf(s, v.AsObject()).ref; break;
        }
    }
    return out;
}

// The local ref stays with the caller's frame. A null one still gives an Object that carries its
// type, so it can be passed on as a typed argument. A null cls is filled in by RuntimeClass at the
// first call.
Object WrapObject(const std::shared_ptr<State>& s, JNIEnv* env, jobject local, std::string typeName, jclass cls) {
    if (!local) return Object(nullptr, std::move(typeName));
    jobject global = env->NewGlobalRef(local);
    Check(*s, env);
    if (!global) throw std::runtime_error("JNI NewGlobalRef failed");
    return Object(std::make_shared<JniObjectRef>(s, global, cls), std::move(typeName));
}

Value FromJniResult(const std::shared_ptr<State>& s, JNIEnv* env, const Returns& result, jobject local) {
    if (result.kind == Kind::Text) {
        if (!local) return Value::NullText();
        std::string text;
        // A false result means an exception is pending, so Check throws here and the unfilled text
        // is not returned.
        if (!ReadString(env, static_cast<jstring>(local), text)) Check(*s, env);
        return Value(std::move(text));
    }
    // The class is left open because the object returned may be of a subclass of the declared
    // type.
    return Value(WrapObject(s, env, local, result.typeName, nullptr));
}

// One call, instance (target != null) or static (target == null), on cls.
Value Invoke(const std::shared_ptr<State>& sp, JNIEnv* env, jobject target, jclass cls, std::string_view method,
             const Returns& result, std::span<const Value> args) {
    State& s = *sp;
    // The null target is the only mark of a static call, so an instance caller must rule out null
    // first, as Call does through ObjectRefOf.
    const bool isStatic = target == nullptr;
    const std::string descriptor = MethodDescriptor(args, result);
    // Opened before the arguments are converted, with room for one reference per argument and one
    // for the result.
    LocalFrame frame(s, env, args.size() + 1);
    jmethodID id = MethodId(s, env, cls, method, descriptor, isStatic);
    const std::vector<jvalue> jargs = ToJni(s, env, args);
    const jvalue* a = jargs.data();
    Value out;
    // The JNI function must fit the return type in the descriptor. Check comes before the result
    // is used, because after a Java exception the returned value means nothing.
    switch (result.kind) {
        case Kind::Void:
            isStatic ? env->CallStaticVoidMethodA(cls, id, a) : env->CallVoidMethodA(target, id, a);
            Check(s, env);
            break;
        case Kind::Int: {
            jint r = isStatic ? env->CallStaticIntMethodA(cls, id, a) : env->CallIntMethodA(target, id, a);
            Check(s, env);
            out = Value(static_cast<std::int32_t>(r));
            break;
        }
        case Kind::Bool: {
            jboolean r = isStatic ? env->CallStaticBooleanMethodA(cls, id, a) : env->CallBooleanMethodA(target, id, a);
            Check(s, env);
            out = Value(r != JNI_FALSE);
            break;
        }
        case Kind::Float: {
            jfloat r = isStatic ? env->CallStaticFloatMethodA(cls, id, a) : env->CallFloatMethodA(target, id, a);
            Check(s, env);
            out = Value(static_cast<float>(r));
            break;
        }
        case Kind::Long: {
            jlong r = isStatic ? env->CallStaticLongMethodA(cls, id, a) : env->CallLongMethodA(target, id, a);
            Check(s, env);
            out = Value(static_cast<std::int64_t>(r));
            break;
        }
        case Kind::Text:
        case Kind::Object: {
            jobject r = isStatic ? env->CallStaticObjectMethodA(cls, id, a) : env->CallObjectMethodA(target, id, a);
            Check(s, env);
            out = FromJniResult(sp, env, result, r);
            break;
        }
    }
    return out;
}

// Looks up instance methods only. The class goes through the cache, whose global ref keeps the
// returned id valid.
jmethodID HelperMethod(State& s, JNIEnv* env, const char* cls, const char* name, const char* descriptor) {
    return MethodId(s, env, CachedClass(s, env, cls), name, descriptor, false);
}

// Class.getName gives a primitive type as its bare keyword, such as "int", which is what this
// compares with.
bool IsPrimitiveName(const std::string& n) {
    static const char* const names[] = {"boolean", "byte", "char", "short", "int", "long", "float", "double", "void"};
    for (const char* p : names)
        if (n == p) return true;
    return false;
}

}  // namespace

// Null is refused before EnvFor would use the pointer. The ids are resolved here, once, so that
// later reads need no lock.
JniBackend::JniBackend(JavaVM_* vm) : state_(std::make_shared<State>()) {
    if (!vm) throw std::invalid_argument("JniBackend needs a Java VM");
    state_->vm = vm;
    JNIEnv* env = EnvFor(vm);
    State& s = *state_;
    s.classClass = CachedClass(s, env, "java/lang/Class");
    s.classGetName = HelperMethod(s, env, "java/lang/Class", "getName", "()Ljava/lang/String;");
    s.classGetField = HelperMethod(s, env, "java/lang/Class", "getField", "(Ljava/lang/String;)Ljava/lang/reflect/Field;");
    s.fieldGetType = HelperMethod(s, env, "java/lang/reflect/Field", "getType", "()Ljava/lang/Class;");
    s.throwableGetMessage = HelperMethod(s, env, "java/lang/Throwable", "getMessage", "()Ljava/lang/String;");
}

JniBackend::~JniBackend() = default;

Class JniBackend::FindClass(std::string_view name) {
    JNIEnv* env = EnvFor(state_->vm);
    // Every call makes a new handle, but handles for the same name carry the same jclass and so
    // share cached ids.
    return Class(std::make_shared<JniClassRef>(state_, CachedClass(*state_, env, name)), name);
}

// A given typeName goes into the field's JNI signature and must therefore be the declared type,
// not a supertype. When it is empty, the type comes from an earlier lookup or from reflection.
Object JniBackend::GetStaticObjectField(const Class& cls, std::string_view field, std::string_view typeName) {
    State& s = *state_;
    JNIEnv* env = EnvFor(s.vm);
    jclass c = ClassOf(s, cls);
    LocalFrame frame(s, env, 4);
    std::string type(typeName);
    if (type.empty()) {
        std::lock_guard lock(s.mutex);
        auto it = s.fieldTypes.find({c, std::string(field)});
        if (it != s.fieldTypes.end()) type = it->second;
    }
    if (type.empty()) {
        // The field's declared type, by reflection (public fields, inherited ones included).
        jstring fname = NewJavaString(s, env, field);
        // Each result is the receiver of the next call, so each step is checked before going on. A
        // field that getField cannot find ends here as a JavaException.
        jobject f = env->CallObjectMethod(c, s.classGetField, fname);
        Check(s, env);
        jobject t = env->CallObjectMethod(f, s.fieldGetType);
        Check(s, env);
        auto tn = static_cast<jstring>(env->CallObjectMethod(t, s.classGetName));
        Check(s, env);
        if (!tn || !ReadString(env, tn, type)) Check(s, env);
        // Tested before the type is cached, so a static int field is refused on each attempt and
        // never enters fieldTypes.
        if (IsPrimitiveName(type))
            throw std::invalid_argument(cls.Name() + "." + std::string(field) + " is a " + type + ", not an object");
        std::lock_guard lock(s.mutex);
        s.fieldTypes.emplace(std::make_pair(c, std::string(field)), type);
    }
    const std::string descriptor = Returns::Object(type).Descriptor();
    auto key = std::make_tuple(c, std::string(field), descriptor);
    jfieldID id = nullptr;
    {
        std::lock_guard lock(s.mutex);
        auto it = s.fields.find(key);
        if (it != s.fields.end()) id = it->second;
    }
    if (!id) {
        id = env->GetStaticFieldID(c, CheckedName(std::get<1>(key)).c_str(), CheckedName(descriptor).c_str());
        Check(s, env);
        if (!id) throw JavaException("java.lang.NoSuchFieldError", std::string(field));
        std::lock_guard lock(s.mutex);
        s.fields.emplace(std::move(key), id);
    }
    // Only the id is cached; the field is read anew each time, so a changed value is seen.
    jobject v = env->GetStaticObjectField(c, id);
    Check(s, env);
    return WrapObject(state_, env, v, type, nullptr);
}

Object JniBackend::NewObject(const Class& cls, std::span<const Value> args) {
    State& s = *state_;
    JNIEnv* env = EnvFor(s.vm);
    jclass c = ClassOf(s, cls);
    LocalFrame frame(s, env, args.size() + 1);
    // JNI names constructors "<init>" and gives them a void return: an int and a string argument
    // look for "(ILjava/lang/String;)V".
    jmethodID id = MethodId(s, env, c, "<init>", MethodDescriptor(args, Returns::Void()), false);
    const std::vector<jvalue> jargs = ToJni(s, env, args);
    jobject o = env->NewObjectA(c, id, jargs.data());
    Check(s, env);
    if (!o) throw std::runtime_error("JNI NewObject gave null");
    // The exact class is known, so later calls need no lookup.
    return WrapObject(state_, env, o, cls.Name(), c);
}

Value JniBackend::Call(const Object& target, std::string_view method, const Returns& result,
                       std::span<const Value> args) {
    State& s = *state_;
    // Checked before EnvFor, so a null or foreign target fails without attaching the thread.
    JniObjectRef& h = ObjectRefOf(s, target);
    JNIEnv* env = EnvFor(s.vm);
    // Holds the class ref that RuntimeClass may create; Invoke opens a second frame inside this
    // one for its own references.
    LocalFrame frame(s, env, 2);
    jclass c = RuntimeClass(s, env, h);
    return Invoke(state_, env, h.ref, c, method, result, args);
}

Value JniBackend::CallStatic(const Class& cls, std::string_view method, const Returns& result,
                             std::span<const Value> args) {
    State& s = *state_;
    jclass c = ClassOf(s, cls);
    JNIEnv* env = EnvFor(s.vm);
    // Needs no frame here, since the class is a cached global ref and Invoke opens its own.
    return Invoke(state_, env, nullptr, c, method, result, args);
}

}  // namespace Engine::Java
