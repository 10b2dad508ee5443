#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace VornSys::Base {

// A handler value, compared by what it calls: the same function on the same target is equal.
//  - a free function: equal to the same function;
//  - a member function bound to an object, Delegate(&obj, &Class::Method): equal for the same
//    member function on the same object, through whichever of its classes the object is reached.
//    The target is kept as the object seen through the class that declares the method, one address
//    per object and method, also while the object is being built or destroyed;
//  - any other callable (a lambda, a functor): each construction makes a new identity, and copies
//    of that delegate value share it. Two lambdas with the same body are never equal; keep the
//    delegate value to remove it later, or bind a member function instead.
// DelegateCore is the part that does not depend on the argument types; handler lists hold it.
class DelegateCore {
public:
    DelegateCore() = default;

    bool operator==(const DelegateCore& other) const {
        return kind_ == other.kind_ && target_ == other.target_ && std::memcmp(fn_, other.fn_, sizeof fn_) == 0;
    }
    explicit operator bool() const { return invoke_ != nullptr; }

    // Calls the handler with exactly the argument types it was made for.
    template <typename... Args>
    void InvokeAs(const Args&... args) const {
        reinterpret_cast<void (*)(void*, const unsigned char*, const Args&...)>(invoke_)(target_, fn_, args...);
    }

protected:
    enum class Kind : std::uint8_t { Empty, Function, Member, Callable };
    using ErasedThunk = void (*)();
    static constexpr std::size_t kFnBytes = 16;

    ErasedThunk invoke_ = nullptr;
    void* target_ = nullptr;
    alignas(void*) unsigned char fn_[kFnBytes] = {};  // the (member) function pointer's bytes
    std::shared_ptr<void> owned_;                       // the callable, shared by copies
    Kind kind_ = Kind::Empty;
};

template <typename... Args>
class Delegate : public DelegateCore {
public:
    Delegate() = default;

    template <typename R, typename... P>
        requires std::is_invocable_v<R (*)(P...), const Args&...>
    Delegate(R (*fn)(P...)) {
        using Fn = R (*)(P...);
        static_assert(sizeof(Fn) <= kFnBytes);
        if (!fn) return;
        std::memcpy(fn_, &fn, sizeof fn);
        kind_ = Kind::Function;
        invoke_ = reinterpret_cast<ErasedThunk>(&CallFunction<Fn>);
    }

    template <typename C, typename M>
        requires std::is_member_function_pointer_v<M> && std::is_invocable_v<M, C*, const Args&...>
    Delegate(C* object, M method) {
        static_assert(sizeof(M) <= kFnBytes);
        using Declaring = std::conditional_t<std::is_const_v<C>, const MemberClass<M>, MemberClass<M>>;
        Declaring* through = object;
        std::memcpy(fn_, &method, sizeof method);
        target_ = const_cast<void*>(static_cast<const void*>(through));
        kind_ = Kind::Member;
        invoke_ = reinterpret_cast<ErasedThunk>(&CallMember<Declaring, M>);
    }

    template <typename F>
        requires(!std::is_base_of_v<DelegateCore, std::remove_cvref_t<F>> &&
                 !std::is_pointer_v<std::decay_t<F>> && !std::is_function_v<std::remove_reference_t<F>> &&
                 std::is_invocable_v<std::decay_t<F>&, const Args&...>)
    Delegate(F&& callable) {
        using Stored = std::decay_t<F>;
        auto stored = std::make_shared<Stored>(std::forward<F>(callable));
        target_ = stored.get();
        owned_ = std::move(stored);
        kind_ = Kind::Callable;
        invoke_ = reinterpret_cast<ErasedThunk>(&CallCallable<Stored>);
    }

    void operator()(const Args&... args) const { InvokeAs<Args...>(args...); }

private:
    template <typename M> struct MemberClassOf;
    template <typename R, typename K> struct MemberClassOf<R K::*> { using type = K; };
    template <typename M> using MemberClass = typename MemberClassOf<M>::type;

    template <typename Fn>
    static void CallFunction(void*, const unsigned char* fn, const Args&... args) {
        Fn f;
        std::memcpy(&f, fn, sizeof f);
        f(args...);
    }
    template <typename C, typename M>
    static void CallMember(void* target, const unsigned char* fn, const Args&... args) {
        M m;
        std::memcpy(&m, fn, sizeof m);
        (static_cast<C*>(target)->*m)(args...);
    }
    template <typename F>
    static void CallCallable(void* target, const unsigned char*, const Args&... args) {
        (*static_cast<F*>(target))(args...);
    }
};

}  // namespace VornSys::Base
