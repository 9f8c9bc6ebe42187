#pragma once
// Checked floating-point operations. The arithmetic itself does not trap, so each operation tests
// its operands or its result and raises the fault at the point where it happens, before the caller
// can store the value. Thus no NaN or infinity ever leaves these functions:
//   - a division by zero (the logarithm of zero included) raises EZeroDivide,
//   - an invalid operation (the logarithm of a negative number, 0/0) raises EInvalidOp,
//   - a result beyond the largest finite double raises EOverflow.
// Underflow is silent: a result below the normal range is a subnormal number or zero.
// The operands are always finite, since every value in the program came from these functions.

#include <cmath>

#include "platform/rtl/exception.h"

namespace rtl {

[[noreturn]] void RaiseZeroDivide();
[[noreturn]] void RaiseInvalidOp();
[[noreturn]] void RaiseOverflow();

// A result that is not finite came from finite operands, so it overflowed.
inline double CheckedStore(double v) {
    if (!std::isfinite(v)) [[unlikely]]
        RaiseOverflow();
    return v;
}

inline double CheckedAdd(double a, double b) { return CheckedStore(a + b); }
inline double CheckedSub(double a, double b) { return CheckedStore(a - b); }
inline double CheckedMul(double a, double b) { return CheckedStore(a * b); }

inline double CheckedDivide(double a, double b) {
    if (b == 0.0) [[unlikely]] {
        if (a == 0.0)
            RaiseInvalidOp();
        RaiseZeroDivide();
    }
    return CheckedStore(a / b);
}

inline double CheckedLn(double a) {
    if (a <= 0.0) [[unlikely]] {
        if (a == 0.0)
            RaiseZeroDivide();
        RaiseInvalidOp();
    }
    return std::log(a);
}

inline double CheckedExp(double x) { return CheckedStore(std::exp(x)); }

// a^b as exp(b * ln a): a zero base is a division by zero and a negative base an invalid
// operation, whatever the exponent.
inline double CheckedPower(double a, double b) { return CheckedExp(CheckedMul(b, CheckedLn(a))); }

}  // namespace rtl
