// EXPECT_THROW_MSG fails, and says what it saw, whenever the type or the whole message differs; a
// helper that passed on a wrong type or on a message cut short at a NUL would hide the faults the
// fault tests are there to catch.

#include "tests/support/expect_throw_msg.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/rtl/exception.h"

namespace {

using namespace std::string_literals;

TEST(ExpectThrowMsg, PassesOnTheWholeMessageOfTheTypeOrOneDerivedFromIt) {
    EXPECT_THROW_MSG(throw rtl::EOverflow(), rtl::EOverflow, "Floating point overflow");
    EXPECT_THROW_MSG(throw rtl::EZeroDivide(), rtl::EMathError, "Floating point division by zero");
    // A literal counts to its end, past a NUL in it.
    EXPECT_THROW_MSG(throw rtl::EConvertError("'1\0 2' is not a valid floating point value"s), rtl::EConvertError,
                     "'1\0 2' is not a valid floating point value");
    EXPECT_THROW_MSG(throw rtl::EConvertError("a\0b"s), rtl::EConvertError, "a\0b"s);
}

struct FailureCase {
    const char* name;
    std::function<void()> statement;
    std::string expected;  // the message EXPECT_THROW_MSG is given, with rtl::EConvertError
    std::string report;    // what its failure must say
};

TEST(ExpectThrowMsg, FailsNamingWhatWasThrownInstead) {
    const FailureCase cases[] = {
        {"a sibling type", [] { throw rtl::EOverflow(); }, "'x' is not a valid floating point value",
         "Actual: it throws rtl::EOverflow with message \"Floating point overflow\""},
        {"a base type", [] { throw rtl::Exception("'x' is not a valid floating point value"); },
         "'x' is not a valid floating point value",
         "Actual: it throws rtl::Exception with message \"'x' is not a valid floating point value\""},
        {"not one of ours", [] { throw std::runtime_error("disk full"); }, "disk full",
         "Actual: it throws std::runtime_error with message \"disk full\""},
        {"not an exception class", [] { throw 42; }, "42", "Actual: it throws int"},
        {"nothing", [] {}, "'x' is not a valid floating point value", "Actual: it throws nothing"},
        {"another message", [] { throw rtl::EConvertError("'y' is not a valid floating point value"); },
         "'x' is not a valid floating point value",
         "Actual: it throws rtl::EConvertError with message \"'y' is not a valid floating point value\""},
        // what() of both stops at the NUL and reads "'1"; the whole messages differ after it.
        {"a difference after a NUL", [] { throw rtl::EConvertError("'1\0 2'"s); }, "'1\0 3'"s,
         "Actual: it throws rtl::EConvertError with message \"'1\\0 2'\""},
        {"a message that goes on after a NUL", [] { throw rtl::EConvertError("'1\0 2'"s); }, "'1",
         "Actual: it throws rtl::EConvertError with message \"'1\\0 2'\""},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NONFATAL_FAILURE(EXPECT_THROW_MSG(c.statement(), rtl::EConvertError, c.expected), c.report);
    }
}

TEST(ExpectThrowMsg, SaysWhatWasExpected) {
    EXPECT_NONFATAL_FAILURE(EXPECT_THROW_MSG(throw rtl::EOverflow(), rtl::EZeroDivide, "a\0b"s),
                            "Expected: throw rtl::EOverflow() throws rtl::EZeroDivide with message \"a\\0b\"\n"
                            "  Actual: it throws rtl::EOverflow with message \"Floating point overflow\"");
}

void AssertsOnAWrongType() {
    ASSERT_THROW_MSG(throw rtl::EOverflow(), rtl::EInvalidOp, "Invalid floating point operation");
    ADD_FAILURE() << "ASSERT_THROW_MSG went on after its failure";
}

TEST(ExpectThrowMsg, TheAssertionEndsTheTest) {
    EXPECT_FATAL_FAILURE(AssertsOnAWrongType(), "Actual: it throws rtl::EOverflow");
}

}  // namespace
