#pragma once
#include <cstdint>
#include <memory>
#include <typeindex>
#include <typeinfo>

#include "engine/core/Export.h"
#include "framework/Delegate.h"
#include "framework/IEventMessage.h"

namespace VornSys::Base {

// Process-wide message bus keyed by an integer id. Main thread only.
//
// A type's id is the hash of its type name (std::type_info::hash_code folded to 32 bits): the
// same for every use of one type in one run, in every loaded module. Type ids and explicit ids
// share one map.
//
// SendMessage calls the id's listeners from the last added to the first, on the live list from
// its length at the start: a listener added during the walk is not called in it; a listener
// removed during the walk (or by clearing the bus) is not called after its removal, and every
// other listener is called exactly once. Posted messages are delivered by Update in a later frame, newest first;
// a message posted during Update waits for the next frame, and an Update called from inside
// Update does nothing.
class VORN_SYS_API EventManager {
public:
    using Listener = Delegate<IEventMessage*>;

    EventManager() = delete;

    static std::int32_t TypeId(const std::type_info& type);
    template <typename TEvent>
    static std::int32_t TypeId() { return TypeId(typeid(TEvent)); }

    // Registers the listener once: an equal listener already registered is ignored.
    static void AddListener(std::int32_t eventId, const Listener& listener);
    static void AddListener(std::type_index type, const Listener& listener) { AddListener(TypeId(type), listener); }
    template <typename TEvent>
    static void AddListener(const Listener& listener) { AddListener(TypeId<TEvent>(), listener); }

    static void RemoveListener(std::int32_t eventId, const Listener& listener);
    static void RemoveListener(std::type_index type, const Listener& listener) { RemoveListener(TypeId(type), listener); }
    template <typename TEvent>
    static void RemoveListener(const Listener& listener) { RemoveListener(TypeId<TEvent>(), listener); }

    // Delivers now. A listener's exception ends the walk and reaches the sender.
    static void SendMessage(std::int32_t eventId, IEventMessage* message);
    // Delivers now under the id of the message's run-time type.
    static void SendMessage(IEventMessage& message) { SendMessage(TypeId(typeid(message)), &message); }

    // Queues the message for the first Update in a later frame.
    static void PostMessage(std::int32_t eventId, std::shared_ptr<IEventMessage> message);
    // Queues under the id of the message's run-time type; a null message throws std::invalid_argument.
    static void PostMessage(std::shared_ptr<IEventMessage> message);

    // Delivers the queued messages that are due. A message whose listener throws stays queued
    // (later ones wait for the next Update) and the exception reaches the caller.
    static void Update();

    // Drops every registration; the post queue stays.
    static void ClearListeners();

    // The number of posted messages not yet delivered.
    static std::size_t QueuedCount();

    static std::int32_t TypeId(std::type_index type);

private:
    static std::size_t ListenerCount();
};

}  // namespace VornSys::Base
