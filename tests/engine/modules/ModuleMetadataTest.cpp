#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/modules/MetadataImage.h"
#include "startup/EncryptionSettings.h"

using Engine::Modules::MetadataCode;
using Engine::Modules::MetadataImage;
using Engine::Modules::MetadataMode;
using Bytes = std::vector<uint8_t>;

namespace {

std::string SymbolName(void* address) {
    Dl_info info{};
    EXPECT_NE(dladdr(address, &info), 0);
    EXPECT_NE(info.dli_sname, nullptr);
    return info.dli_sname ? info.dli_sname : "";
}

// Exported functions of the engine and of the system library, by their mangled names.
std::vector<std::string> RealSymbols() {
    void (*info)(std::string_view) = &Engine::Log::Info;
    std::string (*strIV)() = &VornSys::Patch::Encryption::EncryptionSettings::StrIV;
    return {SymbolName(reinterpret_cast<void*>(info)), SymbolName(reinterpret_cast<void*>(strIV))};
}

}  // namespace

TEST(ModuleMetadata, WrittenImageParsesAndPasses) {
    auto symbols = RealSymbols();
    Bytes image = MetadataImage::Write(symbols);
    std::vector<std::string> parsed;
    ASSERT_TRUE(MetadataImage::Parse(image, parsed).Ok());
    EXPECT_EQ(parsed, symbols);
    EXPECT_EQ(static_cast<int>(MetadataImage::Load(image, 1).code), 0);
    EXPECT_TRUE(MetadataImage::Load(image, MetadataMode::Consistent).Ok());
    EXPECT_TRUE(MetadataImage::Load(MetadataImage::Write({}), MetadataMode::SuperSet).Ok());
}

TEST(ModuleMetadata, AbiCheckFailures) {
    auto symbols = RealSymbols();
    struct Case {
        std::vector<std::string> symbols;
        uint16_t version;
        int mode;
        MetadataCode code;
    };
    std::vector<Case> cases = {
        {{symbols[0], "vorn_no_such_symbol"}, 1, 1, MetadataCode::MissingSymbol},
        // Present in the process, but not part of the engine's ABI.
        {{"malloc"}, 1, 1, MetadataCode::MissingSymbol},
        {symbols, 2, 1, MetadataCode::UnsupportedVersion},
        {symbols, 1, 2, MetadataCode::InvalidMode},
    };
    for (const auto& c : cases) {
        auto result = MetadataImage::Load(MetadataImage::Write(c.symbols, c.version), c.mode);
        EXPECT_EQ(result.code, c.code) << result.message;
    }
    auto missing = MetadataImage::Load(MetadataImage::Write({"vorn_no_such_symbol"}), 1);
    EXPECT_NE(missing.message.find("vorn_no_such_symbol"), std::string::npos);
}

TEST(ModuleMetadata, MalformedImagesAreBadFormat) {
    Bytes good = MetadataImage::Write({"abc", "de"});
    // Every proper prefix is cut short somewhere.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<std::string> parsed;
        EXPECT_EQ(MetadataImage::Parse(Bytes(good.begin(), good.begin() + static_cast<long>(n)), parsed).code,
                  MetadataCode::BadFormat)
            << n;
    }
    auto with = [&](size_t at, uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    Bytes trailing = good;
    trailing.push_back(0);
    std::vector<Bytes> bad = {
        trailing,
        with(0, 'X'),              // magic
        with(6, 1),                // reserved
        with(11, 0xFF),            // count far beyond the image
        with(12, 0),               // zero-length first name
        with(15, 0),               // NUL inside a name
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        std::vector<std::string> parsed;
        EXPECT_EQ(MetadataImage::Parse(bad[i], parsed).code, MetadataCode::BadFormat) << i;
        EXPECT_EQ(MetadataImage::Load(bad[i], 1).code, MetadataCode::BadFormat) << i;
    }
    EXPECT_THROW(MetadataImage::Write({""}), std::invalid_argument);
    EXPECT_THROW(MetadataImage::Write({std::string("a\0b", 3)}), std::invalid_argument);
    EXPECT_THROW(MetadataImage::Write({std::string(70000, 'a')}), std::invalid_argument);
}
