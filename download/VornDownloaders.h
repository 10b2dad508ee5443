#pragma once
#include <memory>
#include <vector>

#include "engine/core/Export.h"
#include "engine/tasks/WaitCondition.h"

namespace VornSys::Download {

class VornDownloader;

// A batch of jobs to wait for together. Main thread.
class VORN_SYS_API VornDownloaders : public Engine::WaitCondition {
public:
    void AddDownload(std::shared_ptr<VornDownloader> job);
    // True while the list is missing or empty, or while any job still waits.
    bool KeepWaiting() override;
    const std::vector<std::shared_ptr<VornDownloader>>& Jobs() const;

private:
    std::unique_ptr<std::vector<std::shared_ptr<VornDownloader>>> downloadList;
};

}  // namespace VornSys::Download
