/*
 * Creates a randomly named folder under a configurable base and deletes it with its contents at
 * the end of the object's life.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <random>
#include <system_error>

namespace VornTest {

TempDir::TempDir() {
    std::filesystem::path base;
    // An empty variable counts as unset.
    if (const char* env = std::getenv("VORN_TEST_TMP"); env && *env) {
        base = env;
    } else {
        base = std::filesystem::temp_directory_path();
    }
    std::filesystem::create_directories(base);
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("vt-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::error_code ec;
        // False also when the folder already exists, so a name clash leads to another attempt and
        // path_ is always a folder created here.
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("TempDir: could not create a folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace VornTest
