// The expressions' numbers are read and written with '.' whatever the locale: here they must agree
// with from_chars and to_chars, under a locale whose decimal point is '.' and under one whose
// point is ','. (The browser build's conversions are compared with these by web/tests/run.sh.)
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "expression/number_text.h"

using namespace expression;

namespace {

const double kValues[] = {
    5.0,
    0.25,
    0.001,
    1e21,
    1e-7,
    2.5e-7,
    100.0,
    1e16,
    123456789012345680000.0,
    1.0 / 3.0,
    std::numbers::pi,
    1.5e300,
    2.2250738585072014e-308,
    std::numeric_limits<double>::max(),
    0.1 + 0.2,
    65536.5,
    1e-5,
    0.0,
    -0.0,
    -2.5,
};

std::string StandardText(double v) {
    char digits[32];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
}

class CommaLocale : public ::testing::Test {
protected:
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(CommaLocale, TextsAreTheStandardOnesWhateverTheLocale) {
    for (const char* locale : {"C", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
        if (!std::setlocale(LC_ALL, locale))
            continue;  // not installed on this machine; "C" always is
        SCOPED_TRACE(locale);
        for (const double v : kValues) {
            EXPECT_EQ(NumberText(v), StandardText(v)) << v;
            const std::string text = StandardText(std::fabs(v));
            ASSERT_TRUE(ParseNumber(text).has_value()) << text;
            EXPECT_EQ(*ParseNumber(text), std::fabs(v)) << text;
        }
        for (const char* text :
             {"0.1", ".5", "2.", "1.e5", "7E-3", "1e+021", "0.30000000000000004", "9007199254740993"}) {
            double standard = 0.0;
            std::from_chars(text, text + std::char_traits<char>::length(text), standard);
            EXPECT_EQ(ParseNumber(text), standard) << text;
        }
        for (const char* text : {"1e400", "1e99999", "1.2.3"}) {
            EXPECT_FALSE(ParseNumber(text).has_value()) << text;
        }
    }
}

}  // namespace
