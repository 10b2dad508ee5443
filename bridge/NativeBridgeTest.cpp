#include "bridge/NativeBridgeTest.h"

#include "bridge/NativeBridge.h"
#include "engine/core/ComponentRegistry.h"

namespace Corvalo {

VORN_REGISTER_COMPONENT(NativeBridgeTest, "Corvalo.NativeBridgeTest")

void NativeBridgeTest::Awake() {
    if (!GetComponent<NativeBridge>()) gameObject()->AddComponent<NativeBridge>();
}

}  // namespace Corvalo
