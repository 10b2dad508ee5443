/*
 * Shows how Result carries either a value or the text of a failure, with and without a value type.
 * Two small functions supply successes and failures, and the tests read them through the bool
 * test, Ok, Error, comparison and dereference.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Errors.h"

using Engine::Failure;
using Engine::Result;

namespace {

// Stops at the first character that is not a digit and drops those gathered so far: "1x3" yields
// only the text "not a digit: x". An empty text is a success with an empty list.
Result<std::vector<int>> Digits(const std::string& text) {
    std::vector<int> out;
    for (char c : text) {
        if (c < '0' || c > '9') return Failure{"not a digit: " + std::string(1, c)};
        out.push_back(c - '0');
    }
    return out;
}

Result<void> Even(int n) {
    // Compared with 0 and not 1, since -3 % 2 is -1.
    if (n % 2 != 0) return Failure{std::to_string(n) + " is odd"};
    return {};
}

}  // namespace

TEST(Errors, ResultHoldsAValueOrTheFailureText) {
    auto good = Digits("123");
    ASSERT_TRUE(good);
    EXPECT_TRUE(good.Ok());
    EXPECT_EQ(*good, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(good->size(), 3u);
    EXPECT_EQ(good.Error(), "");
    EXPECT_TRUE(good == (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(good == (std::vector<int>{1, 2}));

    auto bad = Digits("1x3");
    EXPECT_FALSE(bad);
    EXPECT_FALSE(bad.Ok());
    EXPECT_EQ(bad.Error(), "not a digit: x");
    // A failure equals no value, not even an empty one.
    EXPECT_FALSE(bad == (std::vector<int>{}));

    std::vector<int> moved = std::move(good).Value();
    EXPECT_EQ(moved.size(), 3u);
}

TEST(Errors, AFailureWithAnEmptyTextIsStillAFailure) {
    // Success must therefore not be judged by whether the text is empty.
    Result<int> r = Failure{};
    EXPECT_FALSE(r);
    Result<void> v = Failure{};
    EXPECT_FALSE(v);
}

// Reading the value of a failure is a fault of the caller, not an input's.
TEST(Errors, ReadingTheValueOfAFailureThrows) {
    const auto bad = Digits("?");
    EXPECT_THROW((void)bad.Value(), std::logic_error);
    EXPECT_THROW((void)*bad, std::logic_error);
    EXPECT_THROW((void)bad->size(), std::logic_error);
}

TEST(Errors, ResultOfVoidIsSuccessOrAFailure) {
    EXPECT_TRUE(Even(4));
    EXPECT_EQ(Even(4).Error(), "");
    EXPECT_FALSE(Even(3));
    EXPECT_EQ(Even(3).Error(), "3 is odd");
}

TEST(Errors, ResultTakesAValueItsTypeCanBeMadeFrom) {
    // Converts twice: shared_ptr<int> to shared_ptr<const int>, then into the Result.
    Result<std::shared_ptr<const int>> r = std::make_shared<int>(7);
    ASSERT_TRUE(r);
    EXPECT_EQ(**r, 7);
}
