#include "startup/AppStartManager.h"

#include "engine/core/ComponentRegistry.h"

using Corvalo::Base::AppStartManager;
VORN_REGISTER_COMPONENT(AppStartManager, "AppStartManager")
