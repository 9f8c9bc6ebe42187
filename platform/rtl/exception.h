#pragma once
// Every failure the user can see is one of these: an exception that carries the exact message the
// error display shows. Only the application's dispatch and the command-line companion's main catch.

#include <charconv>
#include <cstddef>
#include <exception>
#include <string>
#include <utility>

namespace rtl {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    // The whole message: a field's text in it may hold any character, a NUL included, which
    // what() as a C string would cut short.
    const std::string& Message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Floating-point faults, raised by the checked operations before a bad value can be stored.
class EMathError : public Exception {
public:
    using Exception::Exception;
};
class EZeroDivide : public EMathError {
public:
    EZeroDivide() : EMathError("Floating point division by zero") {}
};
class EInvalidOp : public EMathError {
public:
    EInvalidOp() : EMathError("Invalid floating point operation") {}
};
class EOverflow : public EMathError {
public:
    EOverflow() : EMathError("Floating point overflow") {}
};

// A text that is not a number.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// An index that a list does not hold.
class EListError : public Exception {
public:
    using Exception::Exception;
};

// The list error of every indexed lookup (a memo's lines, a chart's series, a series' points):
// EListError "List index out of bounds (<index>)".
[[noreturn]] inline void RaiseListIndexError(int index) {
    char digits[16];
    char* const end = std::to_chars(digits, digits + sizeof digits, index).ptr;
    throw EListError("List index out of bounds (" + std::string(digits, static_cast<std::size_t>(end - digits)) + ")");
}

}  // namespace rtl
