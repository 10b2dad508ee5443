#pragma once
#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/core/Export.h"

namespace Corvalo {

// A scene marker that goes with a NativeBridge on the same object (one is added when missing).
class VORN_SYS_API NativeBridgeTest : public Engine::Behaviour {
public:
    enum class NoteLanguage : std::int32_t { ch = 0, jp = 1, en = 2 };

    NoteLanguage language = NoteLanguage::ch;

protected:
    void Awake() override;
};

}  // namespace Corvalo
