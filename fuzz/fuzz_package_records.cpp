// JSON records of a package: version record, scene description, asset record.
#include <string_view>

#include "engine/assets/SceneDescription.h"
#include "engine/assets/VersionRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Engine::Assets;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // The same text goes to all three parsers, and whatever one accepts is written with ToJson and
    // parsed again. That second result is dropped, so nothing here compares it with the first.
    if (auto r = PackageVersionRecord::Parse(text)) (void)PackageVersionRecord::Parse(r->ToJson());
    if (auto s = SceneDescription::Parse(text)) (void)SceneDescription::Parse(s->ToJson());
    if (auto a = AssetRecord::Parse(text)) (void)AssetRecord::Parse(a->ToJson());
    return 0;
}
