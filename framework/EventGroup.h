#pragma once
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/Export.h"
#include "framework/EventManager.h"

namespace VornSys::Base {

// The bus registrations of one owner, by message type, so they can be dropped together.
class VORN_SYS_API EventGroup {
public:
    EventGroup() = default;

    // Records and registers the listener; a listener already recorded for TEvent is not
    // registered again and writes the warning "Event listener is exist : <type name>".
    template <typename TEvent>
    void AddListener(const EventManager::Listener& listener) {
        AddListener(typeid(TEvent), listener);
    }

    // Unregisters every recorded listener and forgets them; the group can be used again.
    void RemoveAllListener();

private:
    void AddListener(const std::type_info& type, const EventManager::Listener& listener);

    // Types in the order first used.
    std::vector<std::pair<std::type_index, std::vector<EventManager::Listener>>> _cachedListener;
};

}  // namespace VornSys::Base
