#pragma once
#include "framework/UnitySingleton.h"

namespace Corvalo::Base {

// An empty component singleton offered to the loaded logic (found or created on first use,
// survives scene loads).
class VORN_SYS_API AppStartManager : public VornSys::Base::UnitySingleton<AppStartManager> {};

}  // namespace Corvalo::Base
