#pragma once
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace VornTest {

// Switches the whole process to a locale whose decimal separator is the comma for the scope.
// The test set-up builds that locale into the build folder (VORN_TEST_LOCPATH), so a missing one fails
// the test: a number test that ran in "C" alone proves nothing.
class DecimalCommaLocale {
public:
    DecimalCommaLocale() {
        const char* previous = std::setlocale(LC_ALL, nullptr);
        saved_ = previous ? previous : "C";
        // LOCPATH is set for this call only: set for the whole process, glibc's newlocale leaks
        // its path list in libraries that call it while loading, which LeakSanitizer reports.
        const char* folder = std::getenv("VORN_TEST_LOCPATH");
        const char* locpath = std::getenv("LOCPATH");
        const std::string savedLocpath = locpath ? locpath : "";
        if (folder) setenv("LOCPATH", folder, 1);
        const bool switched = std::setlocale(LC_ALL, kName) != nullptr;
        if (folder) {
            if (locpath)
                setenv("LOCPATH", savedLocpath.c_str(), 1);
            else
                unsetenv("LOCPATH");
        }
        active_ = switched && std::strcmp(std::localeconv()->decimal_point, ",") == 0;
        if (!active_)
            ADD_FAILURE() << "the decimal-comma locale " << kName << " is not available (run through ctest, which "
                          << "builds it into the folder that VORN_TEST_LOCPATH names)";
    }
    ~DecimalCommaLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    bool Active() const { return active_; }

    static constexpr const char* kName = "de_DE.UTF-8";

private:
    std::string saved_;
    bool active_ = false;
};

}  // namespace VornTest
