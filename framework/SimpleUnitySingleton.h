#pragma once
#include "framework/ComponentSingleton.h"

namespace VornSys::Base {

// Component singleton: find only (may be null); survives scene loads.
// Derive as `class X : public SimpleUnitySingleton<X>`.
template <typename T>
class VORN_SYS_API SimpleUnitySingleton : public ComponentSingleton<T, true, false> {
public:
    SimpleUnitySingleton() = default;
};

}  // namespace VornSys::Base
