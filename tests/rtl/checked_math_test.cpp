/*
 * Checks which floating-point faults the checked functions turn into exceptions. Division by zero,
 * an invalid operation and overflow each have their own type and message, while underflow returns
 * zero or a subnormal. CheckedPower is held to exp(b * ln a), so it inherits the faults of the
 * logarithm, the product and the exponential.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "platform/rtl/checked_math.h"
#include "tests/support/expect_throw_msg.h"

using namespace rtl;

namespace {

constexpr const char* ZeroDivide = "Floating point division by zero";
constexpr const char* Invalid = "Invalid floating point operation";
constexpr const char* Overflow = "Floating point overflow";

TEST(CheckedMath, EachFaultRaisesItsOwnTypeAndMessage) {
    EXPECT_THROW_MSG(CheckedLn(0.0), EZeroDivide, ZeroDivide);
    EXPECT_THROW_MSG(CheckedLn(-0.0), EZeroDivide, ZeroDivide);
    EXPECT_THROW_MSG(CheckedLn(-1e-300), EInvalidOp, Invalid);
    EXPECT_THROW_MSG(CheckedDivide(1.0, 0.0), EZeroDivide, ZeroDivide);
    EXPECT_THROW_MSG(CheckedDivide(-1.0, -0.0), EZeroDivide, ZeroDivide);
    // A zero divisor alone does not settle the type: with a zero numerator too, the operation is
    // invalid.
    EXPECT_THROW_MSG(CheckedDivide(0.0, 0.0), EInvalidOp, Invalid);
    EXPECT_THROW_MSG(CheckedDivide(DBL_MAX, 0.5), EOverflow, Overflow);
    EXPECT_THROW_MSG(CheckedMul(DBL_MAX, -2.0), EOverflow, Overflow);
    EXPECT_THROW_MSG(CheckedAdd(DBL_MAX, DBL_MAX), EOverflow, Overflow);
    EXPECT_THROW_MSG(CheckedSub(-DBL_MAX, DBL_MAX), EOverflow, Overflow);
    // The largest finite result is near exp(709.78), so 710 is just past it.
    EXPECT_THROW_MSG(CheckedExp(710.0), EOverflow, Overflow);
}

TEST(CheckedMath, PowerGoesThroughTheLogarithmWhateverTheExponent) {
    EXPECT_THROW_MSG(CheckedPower(0.0, 2.0), EZeroDivide, ZeroDivide);
    EXPECT_THROW_MSG(CheckedPower(-8.0, 1.0 / 3.0), EInvalidOp, Invalid);
    // The square would be 4, but ln(-2) fails first.
    EXPECT_THROW_MSG(CheckedPower(-2.0, 2.0), EInvalidOp, Invalid);
    // Here the product is finite, 1025 * ln 2 = about 710.5, and the exponential overflows.
    EXPECT_THROW_MSG(CheckedPower(2.0, 1025.0), EOverflow, Overflow);
    // The product b * ln a leaves the double range in either direction; towards minus infinity
    // its exponential would be 0, but the product itself is the overflow.
    EXPECT_THROW_MSG(CheckedPower(10.0, 1e308), EOverflow, Overflow);
    EXPECT_THROW_MSG(CheckedPower(1e-10, 1e308), EOverflow, Overflow);
    EXPECT_THROW_MSG(CheckedPower(10.0, -1e308), EOverflow, Overflow);
    EXPECT_EQ(CheckedPower(2.0, 0.5), std::exp(0.5 * std::log(2.0)));
}

TEST(CheckedMath, UnderflowPassesSilently) {
    EXPECT_EQ(CheckedExp(-800.0), 0.0);
    EXPECT_EQ(CheckedMul(DBL_MIN, 0.5), DBL_MIN * 0.5);
    // Shows that the half is kept as a subnormal and not flushed to zero.
    EXPECT_TRUE(std::fpclassify(CheckedMul(DBL_MIN, 0.5)) == FP_SUBNORMAL);
    // The exponent is about -762, below the roughly -745 where exp reaches 0.
    EXPECT_EQ(CheckedPower(2.0, -1100.0), 0.0);
    EXPECT_EQ(CheckedDivide(DBL_MIN, 1e300), 0.0);
}

}  // namespace
