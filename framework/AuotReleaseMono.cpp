#include "framework/AuotReleaseMono.h"

namespace VornSys::Base {

void AuotReleaseMono::RemoveAllListener() {
    for (std::size_t i = 0; i < releaseIDList.size(); ++i)
        if (releaseIDList[i]) releaseIDList[i]->Release();
}

void AuotReleaseMono::OnDestroy() {
    releasedOnDestroy_ = true;
    RemoveAllListener();
}

AuotReleaseMono::~AuotReleaseMono() {
    // A component whose object never became active gets no destroy callback; its subscriptions
    // must still end with it.
    if (!releasedOnDestroy_) RemoveAllListener();
}

}  // namespace VornSys::Base
