// Host scripts as `vornstage run --host-script` reads them: any bytes, any line endings.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "apps/vornstage/HostScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        int previous = 0;
        for (const VornStage::ScriptStep& step : VornStage::ParseHostScript(text)) {
            // Steps come in line order, and what they carry never holds a line end.
            if (step.line <= previous || step.count < 0) __builtin_trap();
            previous = step.line;
            if (step.name.find_first_of("\r\n") != std::string::npos) __builtin_trap();
            if (step.text && step.text->find_first_of("\r\n") != std::string::npos) __builtin_trap();
            if (step.kind == VornStage::ScriptStep::Kind::Wait && step.count < 1) __builtin_trap();
        }
    } catch (const VornStage::ScriptError&) {
    }
    return 0;
}
