#pragma once
#include "framework/ComponentSingleton.h"

namespace VornSys::Base {

// Component singleton: find, else create; dies with its scene.
// Derive as `class X : public GameSingleton<X>`.
template <typename T>
class VORN_SYS_API GameSingleton : public ComponentSingleton<T, false, true> {
public:
    GameSingleton() = default;
};

}  // namespace VornSys::Base
