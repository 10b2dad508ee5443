// Bundle reader: never crashes, and whatever it accepts writes back byte for byte.
#include <cstdlib>
#include <cstring>

#include "engine/assets/Bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Engine::Assets;
    std::vector<BundleEntry> entries;
    std::string error;
    if (!BundleFormat::Read({data, size}, entries, error)) return 0;
    auto again = BundleFormat::Write(entries);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0) std::abort();
    return 0;
}
