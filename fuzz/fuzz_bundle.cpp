// Bundle reader: never crashes, and whatever it accepts writes back byte for byte. The index read
// from a stream accepts and refuses the same bytes, for the same reason, and places each entry
// where its bytes are.
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "engine/assets/Bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Engine::Assets;
    auto read = BundleFormat::Read({data, size});
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    auto indexed = BundleFormat::Index(in, size);
    if (indexed.Ok() != read.Ok() || indexed.Error() != read.Error()) std::abort();
    if (!read) return 0;
    const std::vector<BundleEntry>& entries = *read;
    const std::vector<BundleIndexEntry>& index = *indexed;
    if (index.size() != entries.size()) std::abort();
    for (size_t i = 0; i < index.size(); ++i) {
        const auto& e = index[i];
        if (e.address != entries[i].address || e.kind != entries[i].kind || e.length != entries[i].bytes.size() ||
            e.offset > size || e.length > size - e.offset ||
            (e.length && std::memcmp(data + e.offset, entries[i].bytes.data(), e.length) != 0))
            std::abort();
    }
    auto again = BundleFormat::Write(entries);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0) std::abort();
    return 0;
}
