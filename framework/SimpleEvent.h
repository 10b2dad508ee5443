#pragma once
#include <memory>
#include <vector>

#include "engine/core/Export.h"
#include "framework/Delegate.h"
#include "framework/IRelease.h"

namespace VornSys::Base {

// Root of the typed events. The handler list is never changed in place: adding or removing
// stores a new list, so a broadcast walks the list it read at its start without copying it, and
// changes made by handlers take effect from the next broadcast. The list lives in a shared state
// that release tokens reference weakly, so a token that outlives its event does nothing.
class VORN_SYS_API SimpleEventRegisterBase {
public:
    SimpleEventRegisterBase(const SimpleEventRegisterBase&) = delete;
    SimpleEventRegisterBase& operator=(const SimpleEventRegisterBase&) = delete;

protected:
    using HandlerList = std::vector<DelegateCore>;
    struct HandlerState {
        std::shared_ptr<const HandlerList> handlers;  // null when empty
    };

    SimpleEventRegisterBase();
    virtual ~SimpleEventRegisterBase() = 0;

    void _AddEventHandler(const DelegateCore& handler);
    void _RemoveEventHandler(const DelegateCore& handler);
    std::shared_ptr<IRelease> _Subscribe(const DelegateCore& handler);

    std::shared_ptr<HandlerState> _delegate;

private:
    class HandlerRemover;
    static void Remove(HandlerState& state, const DelegateCore& handler);
};

// The subscribe side of an event with the argument types Args (at most nine).
template <typename... Args>
class SimpleEventRegister : public SimpleEventRegisterBase {
    static_assert(sizeof...(Args) <= 9, "events take at most nine arguments");

public:
    using Handler = Delegate<Args...>;

    // Appends the handler; an equal handler already present is added again.
    void AddEventHandler(const Handler& handler) { _AddEventHandler(handler); }
    // Removes every entry equal to the handler.
    void RemoveEventHandler(const Handler& handler) { _RemoveEventHandler(handler); }
    // Adds the handler and returns a token whose Release removes every equal entry.
    std::shared_ptr<IRelease> Subscribe(const Handler& handler) { return _Subscribe(handler); }

protected:
    SimpleEventRegister() = default;
    ~SimpleEventRegister() override = default;

    // Calls every handler of the list as it is now, in the order added. A handler's exception
    // ends the broadcast and reaches the caller. Allocates nothing.
    void _BroadCastEvent(const Args&... args) {
        std::shared_ptr<const HandlerList> list = _delegate->handlers;  // keeps it alive if replaced
        if (!list) return;
        for (const DelegateCore& handler : *list) handler.InvokeAs<Args...>(args...);
    }
};

// An event with the argument types Args: anyone holding it may also fire it.
template <typename... Args>
class SimpleEvent : public SimpleEventRegister<Args...> {
public:
    SimpleEvent() = default;
    void BroadCastEvent(const Args&... args) { this->_BroadCastEvent(args...); }
};

}  // namespace VornSys::Base
