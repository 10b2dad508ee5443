#pragma once
#include "framework/ComponentSingleton.h"

namespace VornSys::Base {

// Component singleton: find only (may be null); dies with its scene.
// Derive as `class X : public SimpleGameSingleton<X>`.
template <typename T>
class VORN_SYS_API SimpleGameSingleton : public ComponentSingleton<T, false, false> {
public:
    SimpleGameSingleton() = default;
};

}  // namespace VornSys::Base
