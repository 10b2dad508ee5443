// JSON records as the stage reads them from outside: host argument lists and nested records.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/JsonRecord.h"
#include "framework/StreamTools.h"
#include "fuzz/QuietLog.h"

namespace {

struct Leaf {
    std::string name;
    float scale = 1;
    std::optional<std::string> note;
    VORN_JSON_RECORD(Leaf, name, scale, note)
};

struct Record {
    std::optional<std::vector<VornSys::Tools::Json>> Params;
    int count = 0;
    long long size = 0;
    bool flag = false;
    double ratio = 0;
    std::vector<Leaf> leaves;
    Leaf main;
    VORN_JSON_RECORD(Record, Params, count, size, flag, ratio, leaves, main)
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietEngineLog();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto record = VornSys::Tools::StreamTools::DeserializeObject<Record>(text);
    if (record) {
        // Whatever was accepted must write and read back.
        std::string again = VornSys::Tools::StreamTools::SerializeObject(*record);
        auto back = VornSys::Tools::StreamTools::DeserializeObject<Record>(again);
        if (!back) __builtin_trap();
    }
    return 0;
}
