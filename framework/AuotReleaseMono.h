#pragma once
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Export.h"
#include "framework/IRelease.h"

namespace VornSys::Base {

// A component that collects release tokens and releases them all when it is destroyed, with its
// object or on its own.
class VORN_SYS_API AuotReleaseMono : public Engine::Behaviour {
public:
    AuotReleaseMono() = default;
    ~AuotReleaseMono() override;

    // Keeps the token (no duplicate check).
    void AutoRelease(std::shared_ptr<IRelease> token) { releaseIDList.push_back(std::move(token)); }

protected:
    // Releases every token, first added first; the tokens stay in the list. A null token is skipped.
    void RemoveAllListener();

    void OnDestroy() override;

    std::vector<std::shared_ptr<IRelease>> releaseIDList;

private:
    bool releasedOnDestroy_ = false;
};

}  // namespace VornSys::Base
