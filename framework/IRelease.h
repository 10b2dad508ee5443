#pragma once
#include "engine/core/Export.h"

namespace VornSys::Base {

// A token that undoes one subscription.
class VORN_SYS_API IRelease {
public:
    virtual ~IRelease();
    virtual void Release() = 0;
};

}  // namespace VornSys::Base
