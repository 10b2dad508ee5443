#pragma once
#include "engine/core/Export.h"

namespace VornSys::Base {

// Marker base of every message on the event bus.
class VORN_SYS_API IEventMessage {
public:
    virtual ~IEventMessage();
};

}  // namespace VornSys::Base
