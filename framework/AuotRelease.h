#pragma once
#include <memory>
#include <vector>

#include "engine/core/Export.h"
#include "framework/IRelease.h"

namespace VornSys::Base {

// Collects release tokens so that their owner can release them together.
class VORN_SYS_API AuotRelease {
public:
    AuotRelease() = default;
    virtual ~AuotRelease() = default;

    // Keeps the token (no duplicate check).
    void AutoRelease(std::shared_ptr<IRelease> token) { releaseIDList.push_back(std::move(token)); }

protected:
    // Releases every token, first added first. The tokens stay, so a second call releases them
    // again (which removes handlers equal to theirs added since). A null token is skipped.
    void RemoveAllListener() {
        for (std::size_t i = 0; i < releaseIDList.size(); ++i)
            if (releaseIDList[i]) releaseIDList[i]->Release();
    }

    std::vector<std::shared_ptr<IRelease>> releaseIDList;
};

}  // namespace VornSys::Base
