// Binary manifest reader: never crashes, and whatever it accepts writes back byte for byte.
#include <cstdlib>
#include <cstring>

#include "engine/assets/Manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Engine::Assets;
    auto m = ManifestFormat::Read({data, size});
    if (!m) return 0;
    auto again = ManifestFormat::Write(*m);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0) std::abort();
    return 0;
}
