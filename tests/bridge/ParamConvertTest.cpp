#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "bridge/ParamConvert.h"
#include "support/DecimalCommaLocale.h"

namespace {

using Corvalo::ParamConvert;
using VornSys::Tools::Json;

struct Row {
    const char* json;  // the item as it stands in the list
    const char* s;
    std::int32_t i;
    float f;
    bool b;
    std::optional<std::int32_t> I;  // nullopt: the strict conversion fails
    std::optional<bool> B;
};

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
const std::nullopt_t fails = std::nullopt;

const Row kRows[] = {
    // json           s               i      f            b      I       B
    {"7", "7", 7, 7.0f, false, 7, true},
    {"\"7\"", "7", 7, 7.0f, false, 7, fails},
    {"7.0", "7", 7, 7.0f, false, 7, true},
    {"7.5", "7.5", 0, 7.5f, false, 8, true},
    {"\"abc\"", "abc", 0, 0.0f, false, fails, fails},
    {"true", "True", 0, 0.0f, true, 1, true},
    {"false", "False", 0, 0.0f, false, 0, false},
    {"null", "", 0, 0.0f, false, 0, false},
    {"\"TRUE\"", "TRUE", 0, 0.0f, true, fails, true},
    {"\" true \"", " true ", 0, 0.0f, true, fails, true},
    {"\"False\"", "False", 0, 0.0f, false, fails, false},
    {"1", "1", 1, 1.0f, false, 1, true},
    {"0", "0", 0, 0.0f, false, 0, false},
    {"\"yes\"", "yes", 0, 0.0f, false, fails, fails},
    {"2147483647", "2147483647", kMax, 2147483647.0f, false, kMax, true},
    {"2147483648", "2147483648", 0, 2147483648.0f, false, fails, true},
    {"-2147483648", "-2147483648", kMin, -2147483648.0f, false, kMin, true},
    {"2147483647.0", "2147483647", kMax, 2147483647.0f, false, kMax, true},
    {"-2147483648.0", "-2147483648", kMin, -2147483648.0f, false, kMin, true},
    {"\"2147483648\"", "2147483648", 0, 2147483648.0f, false, fails, fails},
    {"18446744073709551615", "18446744073709551615", 0, 18446744073709551615.0f, false, fails, true},
    {"2.5", "2.5", 0, 2.5f, false, 2, true},
    {"3.5", "3.5", 0, 3.5f, false, 4, true},
    {"-2.5", "-2.5", 0, -2.5f, false, -2, true},
    {"2147483647.5", "2147483647.5", 0, 2147483648.0f, false, fails, true},
    {"-2147483648.5", "-2147483648.5", 0, -2147483648.0f, false, kMin, true},
    {"1e12", "1000000000000", 0, 1e12f, false, fails, true},
    {"1e300", "1E+300", 0, 0.0f, false, fails, true},
    {"100000.0", "100000", 100000, 100000.0f, false, 100000, true},
    {"1e15", "1E+15", 0, 1e15f, false, fails, true},
    {"1e-5", "1E-05", 0, 1e-5f, false, 0, true},
    {"0.0001", "0.0001", 0, 0.0001f, false, 0, true},
    {"0.0", "0", 0, 0.0f, false, 0, false},
    {"\"12.5\"", "12.5", 0, 12.5f, false, fails, fails},
    {"\" -12 \"", " -12 ", -12, -12.0f, false, -12, fails},
    {"\"+5\"", "+5", 5, 5.0f, false, 5, fails},
    {"\"+-5\"", "+-5", 0, 0.0f, false, fails, fails},
    {"\"-+5\"", "-+5", 0, 0.0f, false, fails, fails},
    {"\"--5\"", "--5", 0, 0.0f, false, fails, fails},
    {"\"++5\"", "++5", 0, 0.0f, false, fails, fails},
    {"\"-\"", "-", 0, 0.0f, false, fails, fails},
    {"\"1,234.5\"", "1,234.5", 0, 1234.5f, false, fails, fails},
    {"\"1e39\"", "1e39", 0, 0.0f, false, fails, fails},
    {"\"nan\"", "nan", 0, 0.0f, false, fails, fails},
    {"\"NaN\"", "NaN", 0, 0.0f, false, fails, fails},
    {"\"inf\"", "inf", 0, 0.0f, false, fails, fails},
    {"\"Infinity\"", "Infinity", 0, 0.0f, false, fails, fails},
    {"\"\"", "", 0, 0.0f, false, fails, fails},
    {"\"7 7\"", "7 7", 0, 0.0f, false, fails, fails},
    {"[1,2]", "[1,2]", 0, 0.0f, false, fails, fails},
    {"{\"a\":1}", "{\"a\":1}", 0, 0.0f, false, fails, fails},
};

void CheckRows() {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.json);
        const Json item = Json::parse(row.json);
        EXPECT_EQ(ParamConvert::ToText(item), row.s);
        EXPECT_EQ(ParamConvert::ToInt(item), row.i);
        EXPECT_EQ(ParamConvert::ToFloat(item), row.f);
        EXPECT_EQ(ParamConvert::ToBool(item), row.b);
        if (row.I)
            EXPECT_EQ(ParamConvert::ToIntStrict(item), *row.I);
        else
            EXPECT_ANY_THROW(ParamConvert::ToIntStrict(item));
        if (row.B)
            EXPECT_EQ(ParamConvert::ToBoolStrict(item), *row.B);
        else
            EXPECT_ANY_THROW(ParamConvert::ToBoolStrict(item));
    }
}

TEST(ParamConvert, SixConversionsOverOneTable) { CheckRows(); }

// A locale with a decimal comma changes nothing.
TEST(ParamConvert, LocaleDoesNotChangeNumbers) {
    VornTest::DecimalCommaLocale comma;
    CheckRows();
}

TEST(ParamConvert, LenientParsesReportFailure) {
    bool ok = true;
    EXPECT_EQ(ParamConvert::ToInt(Json("x"), &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ParamConvert::ToInt(Json(" 42\t"), &ok), 42);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(ParamConvert::ToBool(Json(1), &ok));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(ParamConvert::ToBool(Json("\ttrue\n"), &ok));
    EXPECT_TRUE(ok);
}

}  // namespace
