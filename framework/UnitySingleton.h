#pragma once
#include "framework/ComponentSingleton.h"

namespace VornSys::Base {

// Component singleton: find, else create; survives scene loads.
// Derive as `class X : public UnitySingleton<X>`.
template <typename T>
class VORN_SYS_API UnitySingleton : public ComponentSingleton<T, true, true> {
public:
    UnitySingleton() = default;
};

}  // namespace VornSys::Base
