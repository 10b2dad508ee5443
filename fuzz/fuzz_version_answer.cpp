// The version server's answer as the boot reads it: the record, the usability check and the
// manifest name it names.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/StreamTools.h"
#include "fuzz/QuietLog.h"
#include "startup/BootNames.h"
#include "startup/ResponseResult.h"
#include "startup/StartUp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietEngineLog();
    using VornSys::Tools::StreamTools;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto answer = StreamTools::DeserializeObject<Corvalo::ResponseResult>(text);
    if (!answer) return 0;
    if (!Corvalo::StartUp::CheckResult(answer)) {
        const Corvalo::UnityVersion& unity = *answer->data->unity_version;
        (void)Corvalo::SplitManifestName(unity.index_file);
        (void)Corvalo::IsNetworkServerPath(unity.resource_base_url);
    }
    // Whatever was accepted must write and read back.
    std::string again = StreamTools::SerializeObject(*answer);
    auto back = StreamTools::DeserializeObject<Corvalo::ResponseResult>(again);
    if (!back || StreamTools::SerializeObject(*back) != again) __builtin_trap();
    return 0;
}
