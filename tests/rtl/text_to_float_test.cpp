#include "platform/rtl/text_to_float.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "platform/rtl/exception.h"
#include "tests/support/expect_throw_msg.h"

namespace {

// Every text is written with "." as the separator and "," as the other character; under the
// comma separator the two are swapped, so each case checks both locales.
std::string UnderSeparator(std::string text, char separator) {
    if (separator == ',')
        for (char& c : text)
            c = c == '.' ? ',' : c == ',' ? '.' : c;
    return text;
}

struct Accepted {
    std::string text;
    double value;
};

const std::string Zeros850(850, '0');

const Accepted AcceptedCases[] = {
    {"2", 2.0},
    {" 2 ", 2.0},
    {"   2.5", 2.5},
    {"+3", 3.0},
    {"-2.5", -2.5},
    {"0012.50", 12.5},
    {".5", 0.5},
    {"5.", 5.0},
    {".", 0.0},  // the separator alone is zero
    {"+.", 0.0},
    {".e", 0.0},
    {"1e3", 1000.0},
    {"1E+3", 1000.0},
    {"2.5e-3", 0.0025},
    {"1e", 1.0},  // an empty exponent is 0
    {"1e+", 1.0},
    {"1E- ", 1.0},
    {"1e0000000000003", 1000.0},  // leading zeros do not count towards the exponent's limit
    {"0.1", 0.1},
    {"  0.1  ", 0.1},
    {"0e4999", 0.0},
    {"0.000000001e309", 1e300},  // the exponent alone is out of range, the number is not
    {std::string(1, '1').append(400, '0').append("e-400"), 1.0},
    // Correct rounding: ties to even, and the digit far away that breaks the tie.
    {"9007199254740993", 9007199254740992.0},
    {"9007199254740993." + Zeros850 + "1", 9007199254740994.0},
    {"9007199254740993." + Zeros850, 9007199254740992.0},
    {"9007199254740993." + std::string(100000, '0') + "1", 9007199254740994.0},
    {"1.7976931348623157e308", DBL_MAX},
    {"1.7976931348623158e308", DBL_MAX},  // below the halfway point to the next power of two
    // Underflow is silent: a subnormal, or zero below half the smallest one.
    {"4.9406564584124654e-324", DBL_TRUE_MIN},
    {"2.4703282292062328e-324", DBL_TRUE_MIN},
    {"2.4703282292062327e-324", 0.0},
    {"2.2250738585072011e-308", 2.2250738585072009e-308},
    {"1e-400", 0.0},
    {"1e-4999", 0.0},
};

class TextToFloatTest : public testing::TestWithParam<char> {};

TEST_P(TextToFloatTest, AcceptsNumbersWithTheirCorrectlyRoundedValue) {
    const char separator = GetParam();
    for (const Accepted& c : AcceptedCases) {
        const std::string text = UnderSeparator(c.text, separator);
        double value = -1.0;
        EXPECT_NO_THROW(value = rtl::TextToFloat(text, separator)) << "'" << text << "'";
        EXPECT_EQ(value, c.value) << "'" << text << "'";
        EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << "'" << text << "'";
    }
}

TEST_P(TextToFloatTest, AppliesTheSignLast) {
    const char separator = GetParam();
    for (const char* text : {"-0", "-.", "-0e5", "-1e-400", "  -000.000  "}) {
        const double value = rtl::TextToFloat(UnderSeparator(text, separator), separator);
        EXPECT_EQ(value, 0.0) << text;
        EXPECT_TRUE(std::signbit(value)) << text;
    }
    EXPECT_EQ(rtl::TextToFloat(UnderSeparator("-4.9406564584124654e-324", separator), separator), -DBL_TRUE_MIN);
    EXPECT_EQ(rtl::TextToFloat("-9007199254740993", separator), -9007199254740992.0);
}

const char* const RejectedCases[] = {
    "",
    "   ",
    "-",
    "+",
    "+ 1",
    "- 1",
    "++1",
    "abc",
    "1 2",
    "\t1",  // only the blank is a blank
    "1\t",
    "1,5",  // the other locale's separator
    "1.5.5",
    "1..5",
    "1,000",
    "e5",
    "E",
    "1e 5",
    "1 e5",
    "1e+-5",
    "1ee5",
    "1e5000",  // the exponent stops at 500, the last 0 is left over
    "1e-5000",
    "0e05000",
    "1e1.5",
    "0x10",
    "inf",
    "-INF",
    "nan",
    "1_000",
    "1d",
    "1f",
    "\xC2\xA0"
    "1",  // a no-break space is no blank either
    "1\n",
};

TEST_P(TextToFloatTest, RejectsOtherTextsNamingThemWhole) {
    const char separator = GetParam();
    for (const char* raw : RejectedCases) {
        const std::string text = UnderSeparator(raw, separator);
        EXPECT_THROW_MSG(rtl::TextToFloat(text, separator), rtl::EConvertError,
                         "'" + text + "' is not a valid floating point value");
    }
}

TEST(TextToFloat, MessageKeepsTheBlanks) {
    EXPECT_THROW_MSG(rtl::TextToFloat("  1 2  ", '.'), rtl::EConvertError,
                     "'  1 2  ' is not a valid floating point value");
}

TEST(TextToFloat, MessageKeepsATextWithANulWhole) {
    // A field can hold a NUL when one is pasted in.
    EXPECT_THROW_MSG(rtl::TextToFloat(std::string("1\0 2", 4), '.'), rtl::EConvertError,
                     "'1\0 2' is not a valid floating point value");
}

TEST_P(TextToFloatTest, RaisesOverflowAboveTheLargestDouble) {
    const char separator = GetParam();
    for (const char* raw : {"1e400", "-1e400", "1e499", "1e500", "1e0500", "1e999", "1e4999", "  1.e4999  ",
                            "1.797693134862315808e308", "17976931348623159e292", "0.1e310"}) {
        const std::string text = UnderSeparator(raw, separator);
        SCOPED_TRACE("'" + text + "'");
        EXPECT_THROW_MSG(rtl::TextToFloat(text, separator), rtl::EOverflow, "Floating point overflow");
    }
}

INSTANTIATE_TEST_SUITE_P(Separators, TextToFloatTest, testing::Values('.', ','),
                         [](const testing::TestParamInfo<char>& info) {
                             return info.param == '.' ? std::string("FullStop") : std::string("Comma");
                         });

}  // namespace
