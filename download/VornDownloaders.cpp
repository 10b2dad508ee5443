#include "download/VornDownloaders.h"

#include "download/VornDownloader.h"

namespace VornSys::Download {

void VornDownloaders::AddDownload(std::shared_ptr<VornDownloader> job) {
    if (!downloadList) downloadList = std::make_unique<std::vector<std::shared_ptr<VornDownloader>>>();
    downloadList->push_back(std::move(job));
}

bool VornDownloaders::KeepWaiting() {
    if (!downloadList || downloadList->empty()) return true;  // a batch can be filled after it is made
    for (auto& job : *downloadList)
        if (job && job->KeepWaiting()) return true;
    return false;
}

const std::vector<std::shared_ptr<VornDownloader>>& VornDownloaders::Jobs() const {
    static const std::vector<std::shared_ptr<VornDownloader>> empty;
    return downloadList ? *downloadList : empty;
}

}  // namespace VornSys::Download
