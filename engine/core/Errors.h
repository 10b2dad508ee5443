#pragma once
// The engine's error policy.
//
// A broken contract throws: a null or destroyed object used (NullReference), an index out of range,
// an argument or a call its function rules out (the standard exceptions), a system call that must not
// fail (ThrowErrno). It is a fault of the calling code, so no caller on the way is asked to handle it.
// An expected failure of input or I/O (a damaged, hostile or missing file, a refused answer) is no
// fault: the function answers a named result, Result<T> or Result<void>, holding the value or the one
// text saying what is wrong, because its caller has a next step for it (fall back, retry, report).
// The system folders above the engine catch and log at their boundary (an operation's end, a
// callback, a notification to the host) with the texts that boundary promises, so nothing thrown
// crosses it.
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/core/Errno.h"
#include "engine/core/ExceptionMessage.h"
#include "engine/core/NullReference.h"

namespace Engine {

// What went wrong, as one text for an operation's error or a log line.
struct Failure {
    std::string text;
};

// The value of an operation on input or I/O, or its failure.
template <typename T>
class [[nodiscard]] Result {
public:
    template <typename U = T>
        requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, Failure> &&
                 !std::is_same_v<std::remove_cvref_t<U>, Result>)
    Result(U&& value) : value_(std::forward<U>(value)) {}
    Result(Failure failure) : error_(std::move(failure.text)) {}

    bool Ok() const { return value_.has_value(); }
    explicit operator bool() const { return Ok(); }

    // Reading the value of a failure breaks the contract.
    T& Value() & {
        Require();
        return *value_;
    }
    const T& Value() const& {
        Require();
        return *value_;
    }
    T&& Value() && {
        Require();
        return std::move(*value_);
    }
    T& operator*() & { return Value(); }
    const T& operator*() const& { return Value(); }
    T&& operator*() && { return std::move(*this).Value(); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }

    // The failure's text; empty for a value.
    const std::string& Error() const { return error_; }

    friend bool operator==(const Result& r, const T& value) { return r.Ok() && *r.value_ == value; }

private:
    void Require() const {
        if (!value_) throw std::logic_error("the value of a failed result is read: " + error_);
    }

    std::optional<T> value_;
    std::string error_;
};

// Success, or the failure of an operation on input or I/O.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failed_(true), error_(std::move(failure.text)) {}

    bool Ok() const { return !failed_; }
    explicit operator bool() const { return Ok(); }
    // The failure's text; empty on success.
    const std::string& Error() const { return error_; }

private:
    bool failed_ = false;
    std::string error_;
};

}  // namespace Engine
