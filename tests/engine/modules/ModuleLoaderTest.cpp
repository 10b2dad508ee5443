#include <gtest/gtest.h>

#include <link.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/modules/ModuleLoader.h"
#include "startup/AESEncrypt.h"
#include "startup/DecryptionServices.h"
#include "support/FileContents.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using Engine::Modules::LoadCode;
using Engine::Modules::ModuleLoader;
using VornSys::Patch::Encryption::AESEncrypt;
using VornSys::Patch::Encryption::MemoryStream;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr std::string_view kKey = "bW9kdWxlIGtleSB0ZXh0";

Bytes ReadFileBytes(const std::string& path) {
    Bytes b = VornTest::ReadFileBytes(path);
    EXPECT_FALSE(b.empty()) << path;
    return b;
}

// A module file as it travels in a package: header plus ciphertext.
Bytes Packed(const std::string& path) {
    Bytes plain = ReadFileBytes(path);
    auto cipher = AESEncrypt::Encrypt(plain, kKey);
    EXPECT_TRUE(cipher.has_value());
    Bytes out(AESEncrypt::AES_HEAD.size() + cipher->size());
    std::memcpy(out.data(), AESEncrypt::AES_HEAD.data(), AESEncrypt::AES_HEAD.size());
    std::copy(cipher->begin(), cipher->end(), out.begin() + 10);
    return out;
}

std::optional<Bytes> Unpack(const Bytes& packed, std::string_view key) {
    MemoryStream stream(packed);
    return AESEncrypt::Decrypt(stream, key);
}

bool AllZero(const Bytes& b) {
    return std::all_of(b.begin(), b.end(), [](uint8_t c) { return c == 0; });
}

bool Logged(const VornTest::LogCapture& log, const std::string& text) {
    auto entries = log.Entries();
    return std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e.text == text; });
}

}  // namespace

TEST(ModuleLoader, EncryptedModuleLoadsFromMemoryOnce) {
    VornTest::LogCapture log;
    auto plain = Unpack(Packed(VORN_TEST_MODULE_A_PATH), kKey);
    ASSERT_TRUE(plain.has_value());
    size_t size = plain->size();

    auto result = ModuleLoader::LoadFromMemory("ModuleA", *plain);
    ASSERT_TRUE(result.Ok()) << result.message;
    EXPECT_TRUE(Logged(log, "test module a entry"));
    EXPECT_EQ(plain->size(), size);
    EXPECT_TRUE(AllZero(*plain));
    EXPECT_TRUE(ModuleLoader::IsLoaded("ModuleA"));

    // A second load of that name is skipped, its bytes wiped all the same.
    log.Clear();
    auto again = ReadFileBytes(VORN_TEST_MODULE_B_PATH);
    EXPECT_EQ(ModuleLoader::LoadFromMemory("ModuleA", again).code, LoadCode::AlreadyLoaded);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_TRUE(AllZero(again));
}

TEST(ModuleLoader, ModulesLoadedOneAfterAnotherAreDistinct) {
    // Each load's descriptor is closed, so its number comes back; the loader must still map the
    // second image rather than hand back the first.
    VornTest::LogCapture log;
    for (int round = 0; round < 3; ++round) {
        auto a = ReadFileBytes(VORN_TEST_MODULE_A_PATH);
        auto b = ReadFileBytes(VORN_TEST_MODULE_B_PATH);
        std::string suffix = std::to_string(round);
        ASSERT_TRUE(ModuleLoader::LoadFromMemory("SeqA" + suffix, a).Ok());
        ASSERT_TRUE(ModuleLoader::LoadFromMemory("SeqB" + suffix, b).Ok());
    }
    std::vector<std::string> texts;
    for (const auto& e : log.Entries()) texts.push_back(e.text);
    std::vector<std::string> expected;
    for (int round = 0; round < 3; ++round) {
        expected.push_back("test module a entry");
        expected.push_back("test module b entry");
    }
    EXPECT_EQ(texts, expected);
}

TEST(ModuleLoader, WrongKeyRefusesTheLoad) {
    Bytes packed = Packed(VORN_TEST_MODULE_B_PATH);
    EXPECT_EQ(Unpack(packed, "bW9kdWxlIGtleSB0ZXh1"), std::nullopt);
    // Handing the undecrypted bytes to the loader is refused as well, without a crash.
    Bytes cipher(packed.begin() + 10, packed.end());
    auto result = ModuleLoader::LoadFromMemory("WrongKeyModule", cipher);
    EXPECT_EQ(result.code, LoadCode::BadImage);
    EXPECT_FALSE(result.message.empty());
    EXPECT_FALSE(ModuleLoader::IsLoaded("WrongKeyModule"));
    EXPECT_TRUE(AllZero(cipher));
}

TEST(ModuleLoader, EncryptedModuleIsDecryptedIntoTheMemoryFileAndRunsOnlyWhenWhole) {
    VornTest::LogCapture log;
    const Bytes packed = Packed(VORN_TEST_MODULE_A_PATH);
    ASSERT_GT(packed.size(), 64u);
    auto flipped = [&](size_t fromEnd, uint8_t mask) {
        Bytes b = packed;
        b[b.size() - fromEnd] ^= mask;
        return b;
    };
    const Bytes lastBlock = flipped(1, 0x01);
    const Bytes padding = flipped(17, 0x80);  // the last plain byte, a padding byte, no longer is one
    // A wrong key or a damaged last block turns the last plain block into noise, whose padding is
    // valid by chance about once in 256 modules: the plain bytes then fail as an image instead.
    const std::vector<LoadCode> noise = {LoadCode::NoImage, LoadCode::BadImage};
    struct Case {
        std::string name;
        Bytes bytes;
        std::string key;
        std::vector<LoadCode> codes;
    };
    const Case cases[] = {
        {"WholeModule", packed, std::string(kKey), {LoadCode::Ok}},
        {"LastBlockDamaged", lastBlock, std::string(kKey), noise},
        {"PaddingDamaged", padding, std::string(kKey), {LoadCode::NoImage}},
        {"WrongPassword", packed, "bW9kdWxlIGtleSB0ZXh1", noise},
        {"TruncatedFile", Bytes(packed.begin(), packed.end() - 7), std::string(kKey), {LoadCode::NoImage}},
        {"HeaderOnly", Bytes(packed.begin(), packed.begin() + 10), std::string(kKey), {LoadCode::NoImage}},
        {"Unencrypted", ReadFileBytes(VORN_TEST_MODULE_A_PATH), std::string(kKey), {LoadCode::NoImage}},
    };
    VornSys::Patch::Encryption::DecryptionServices services;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        auto result = ModuleLoader::LoadFromSource("Decrypted" + c.name, [&](Engine::Modules::ModuleImageSink& sink) {
            return services.DecryptModuleInto(c.bytes, c.key, sink);
        });
        EXPECT_NE(std::find(c.codes.begin(), c.codes.end(), result.code), c.codes.end())
            << static_cast<int>(result.code) << " " << result.message;
        bool ok = c.codes.front() == LoadCode::Ok;
        EXPECT_EQ(ModuleLoader::IsLoaded("Decrypted" + c.name), ok);
        // Every check happens before any of the module's code runs.
        EXPECT_EQ(Logged(log, "test module a entry"), ok);
    }
}

TEST(ModuleLoader, FailuresAreReportedNotLoaded) {
    VornTest::LogCapture log;
    struct Case {
        std::string name;
        Bytes bytes;
        LoadCode code;
    };
    std::vector<Case> cases = {
        {"NoEntry", ReadFileBytes(VORN_TEST_MODULE_NOENTRY_PATH), LoadCode::MissingEntry},
        {"Failing", ReadFileBytes(VORN_TEST_MODULE_FAILING_PATH), LoadCode::EntryFailed},
        {"Empty", Bytes{}, LoadCode::EmptyImage},
        {"Truncated", ReadFileBytes(VORN_TEST_MODULE_A_PATH), LoadCode::BadImage},
        {"NotElf", Bytes(4096, 0x5A), LoadCode::BadImage},
        // The entry its library exports is not its own.
        {"LinkedNoEntry", ReadFileBytes(VORN_TEST_MODULE_LINKED_NOENTRY_PATH), LoadCode::MissingEntry},
    };
    cases[3].bytes.resize(100);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = ModuleLoader::LoadFromMemory(c.name, c.bytes);
        EXPECT_EQ(result.code, c.code) << result.message;
        EXPECT_FALSE(ModuleLoader::IsLoaded(c.name));
        EXPECT_TRUE(AllZero(c.bytes));
    }
    EXPECT_TRUE(Logged(log, "test module failing entry"));
    EXPECT_FALSE(Logged(log, "never called"));
    EXPECT_FALSE(Logged(log, "dependency entry"));
}

TEST(ModuleLoader, TemporaryFileWhenNoMemfd) {
    VornTest::TempDir dir;
    VornTest::LogCapture log;
    ModuleLoader::SetMemoryFileOptions(false, dir.Path());
    auto bytes = ReadFileBytes(VORN_TEST_MODULE_B_PATH);
    auto result = ModuleLoader::LoadFromMemory("TmpFileModule", bytes);
    ModuleLoader::SetMemoryFileOptions(true);
    ASSERT_TRUE(result.Ok()) << result.message;
    EXPECT_TRUE(Logged(log, "test module b entry"));
    // The file had no name and leaves nothing behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));

    ModuleLoader::SetMemoryFileOptions(false, dir.Path() / "missing");
    auto more = ReadFileBytes(VORN_TEST_MODULE_B_PATH);
    EXPECT_EQ(ModuleLoader::LoadFromMemory("NoTempFolder", more).code, LoadCode::NoMemoryFile);
    ModuleLoader::SetMemoryFileOptions(true);
}

namespace {

// The soft descriptor limit lowered while alive, restored after.
class LoweredDescriptorLimit {
public:
    explicit LoweredDescriptorLimit(rlim_t soft) {
        EXPECT_EQ(getrlimit(RLIMIT_NOFILE, &saved_), 0);
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min<rlim_t>(soft, saved_.rlim_max);
        EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    }
    ~LoweredDescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
    LoweredDescriptorLimit(const LoweredDescriptorLimit&) = delete;
    LoweredDescriptorLimit& operator=(const LoweredDescriptorLimit&) = delete;

private:
    rlimit saved_{};
};

int HighestOpenDescriptor() {
    int highest = 2;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        int n = std::atoi(e.path().filename().c_str());
        highest = std::max(highest, n);
    }
    return highest;
}

// The highest N of the objects the dynamic loader holds as "/proc/self/fd/N".
int HighestModuleDescriptor() {
    int highest = -1;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            constexpr std::string_view prefix = "/proc/self/fd/";
            if (name.starts_with(prefix)) {
                int* h = static_cast<int*>(data);
                *h = std::max(*h, std::atoi(std::string(name.substr(prefix.size())).c_str()));
            }
            return 0;
        },
        &highest);
    return highest;
}

}  // namespace

// However often a load ends without mapping anything (the name is loaded, the source fails, the
// image is empty or refused), the next load finds a descriptor number within a low limit; a new
// module still gets a number no mapped module was opened under.
TEST(ModuleLoader, LoadsThatMapNothingLeaveDescriptorNumbersForLaterLoads) {
    VornTest::LogCapture log;
    auto first = ReadFileBytes(VORN_TEST_MODULE_A_PATH);
    ASSERT_TRUE(ModuleLoader::LoadFromMemory("LowLimitLoaded", first).Ok());
    const Bytes moduleA = ReadFileBytes(VORN_TEST_MODULE_A_PATH);
    const Bytes moduleB = ReadFileBytes(VORN_TEST_MODULE_B_PATH);

    const int headroom = 16;
    const int limit = std::max(HighestOpenDescriptor(), HighestModuleDescriptor()) + 1 + headroom;
    LoweredDescriptorLimit lowered(static_cast<rlim_t>(limit));
    struct Case {
        std::string name;
        std::function<bool(Engine::Modules::ModuleImageSink&)> produce;
        LoadCode code;
    };
    const Case cases[] = {
        {"LowLimitLoaded", [&](auto& sink) { return sink.Write(moduleB); }, LoadCode::AlreadyLoaded},
        {"LowLimitNoImage", [&](auto& sink) { return sink.Write(moduleB) && false; }, LoadCode::NoImage},
        {"LowLimitEmpty", [](auto&) { return true; }, LoadCode::EmptyImage},
        {"LowLimitNotElf", [](auto& sink) { return sink.Write(Bytes(4096, 0x5A)); }, LoadCode::BadImage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 4 * limit; ++i) {
            auto result = ModuleLoader::LoadFromSource(c.name, c.produce);
            ASSERT_EQ(result.code, c.code) << "load " << i << ": " << result.message;
        }
    }
    log.Clear();
    for (const char* name : {"LowLimitA", "LowLimitB"}) {
        Bytes image = std::string_view(name) == "LowLimitA" ? moduleA : moduleB;
        auto result = ModuleLoader::LoadFromMemory(name, image);
        ASSERT_TRUE(result.Ok()) << name << ": " << result.message;
    }
    std::vector<std::string> texts;
    for (const auto& e : log.Entries()) texts.push_back(e.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"test module a entry", "test module b entry"}));
    EXPECT_LT(HighestModuleDescriptor(), limit);
}
