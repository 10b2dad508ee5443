#pragma once
// What a job and its parts need from whoever runs them. Handed in when they are made, so that
// neither reaches up into the manager that owns them.
#include <memory>
#include <string>

#include "engine/core/Export.h"

namespace Engine::Net {
class BlockingRequest;
}

namespace VornSys::Download {
class VornDownloader;

// What a part transfer needs: its requests, and the speed test it waits on while limited.
// Called from part threads, concurrently.
class VORN_SYS_API PartHost {
public:
    virtual ~PartHost() = default;
    // A fresh, unsent request for the url; errors throw.
    virtual std::unique_ptr<Engine::Net::BlockingRequest> CreateWebRequest(const std::string& url) = 0;
    // Whether the bytes received lately are above the speed limit.
    virtual bool IsNeedLimitDown() = 0;
};

// What a job needs besides: its size query's requests, and where its preparation reports when
// it ends (on the prepare thread).
class VORN_SYS_API JobHost : public PartHost {
public:
    virtual void PreparedDownload(const std::shared_ptr<VornDownloader>& job) = 0;
};

}  // namespace VornSys::Download
