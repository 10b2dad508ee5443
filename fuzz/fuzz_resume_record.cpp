// Resume records ("{0}.cache") as a crash, a full disk or another program may have left them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "download/FileCachedInfo.h"
#include "engine/core/Log.h"
#include "framework/StreamTools.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        Engine::Log::SetSink([](Engine::LogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;
    if (size < 16) return 0;
    // The first bytes choose the file and part sizes the record is checked against.
    std::int64_t fileSize = 0, partSize = 0;
    std::memcpy(&fileSize, data, 8);
    std::memcpy(&partSize, data + 8, 8);
    std::string_view text(reinterpret_cast<const char*>(data + 16), size - 16);
    auto record = VornSys::Tools::StreamTools::DeserializeObject<VornSys::Download::FileCachedInfo>(text);
    if (!record) return 0;
    if (record->IsConsistent(fileSize, partSize)) {
        // A record accepted for a resume must round-trip and stay consistent through its updates.
        for (const auto& part : record->CachedPartInfo) record->UpdateProgress(part.PartNo, part.Length);
        auto again = VornSys::Tools::StreamTools::DeserializeObject<VornSys::Download::FileCachedInfo>(record->ToText());
        if (!again || !again->IsConsistent(fileSize, partSize)) __builtin_trap();
    }
    return 0;
}
