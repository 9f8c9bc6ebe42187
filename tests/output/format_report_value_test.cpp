#include "output/format_report_value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

namespace {

struct FormatCase {
    double v;
    const char* text;  // with "." as the separator
};

// The values that define the format, then the points where a plausible shortcut goes wrong.
const FormatCase Cases[] = {
    {0.0, "0.0000"},
    {0.5, "0.5000"},
    {2.0 / 3.0, "0.6667"},
    {0.012345, "0.0123"},
    {0.00005, "0.0001"},
    {0.00004, "0.0000"},
    {-0.00004, "0.0000"},
    {-0.00005, "-0.0001"},
    {-2.5, "-2.5000"},
    {0.99996, "1.0000"},
    {1.23456, "1.2350"},
    {1.2345, "1.2340"},  // stored as 1.23449999999999993...
    {9.87654321, "9.8770"},
    {12.3456, "12.3500"},
    {123.456, "123.5000"},
    {1234.56, "1235.0000"},
    {1200.0, "1200.0000"},
    {9999.4, "9999.0000"},
    {9999.5, "1E0004"},
    {12345.6, "1.235E0004"},
    {-12345.6, "-1.235E0004"},
    {100000.0, "1E0005"},

    // The 18-digit expansion decides, not the exact one and not the 17-digit one:
    // 0.12185 is 0.121849999999999999978..., 0.121850000000000000 at 18 digits;
    // 0.10045 is 0.100449999999999998 at 18 digits but 0.10045000000000000 at 17.
    {0.12185, "0.1219"},
    {0.10045, "0.1004"},
    // Zero in all its forms, and magnitudes too small for any kept digit.
    {-0.0, "0.0000"},
    {DBL_TRUE_MIN, "0.0000"},
    {-0.000049999, "0.0000"},
    {0.000004, "0.0000"},  // K < 0: not even the rounding digit is inside four decimals
    {0.00009, "0.0001"},   // K = 0 and a carry
    {0.0001234, "0.0001"},
    {0.00015, "0.0001"},  // 1.49999999999999987e-4: the half is not reached
    // A carry that lengthens the integer part, and one that reaches the scientific form.
    {9.99995, "10.0000"},  // 9.99995000000000012
    {99995.0, "1E0005"},
    // Scientific: trailing zeros dropped, the exponent zero-padded to four digits at least.
    {12000.0, "1.2E0004"},
    {12340.0, "1.234E0004"},
    {-1.0e10, "-1E0010"},
    {1.2e300, "1.2E0300"},
    {DBL_MAX, "1.798E0308"},
    {-DBL_MAX, "-1.798E0308"},
    // Integer part with fewer kept digits than places.
    {10000.0 - 0.5000001, "9999.0000"},
    {1000.06, "1000.0000"},  // the fifth significant digit is cut off even in the decimals
};

class FormatReportValueTest : public testing::TestWithParam<char> {};

TEST_P(FormatReportValueTest, WritesEveryCaseWithTheSeparator) {
    const char separator = GetParam();
    for (const FormatCase& c : Cases) {
        std::string expected = c.text;
        std::replace(expected.begin(), expected.end(), '.', separator);
        EXPECT_EQ(output::FormatReportValue(c.v, separator), expected) << "v = " << c.v;
    }
}

TEST_P(FormatReportValueTest, BufferFormAgreesAndStaysWithinItsLength) {
    const char separator = GetParam();
    for (const FormatCase& c : Cases) {
        char buffer[output::ReportValueMaxLength + 1];
        buffer[output::ReportValueMaxLength] = '#';
        char* end = output::FormatReportValue(c.v, separator, buffer);
        EXPECT_EQ(std::string(buffer, end), output::FormatReportValue(c.v, separator));
        EXPECT_EQ(buffer[output::ReportValueMaxLength], '#') << "v = " << c.v;
    }
}

INSTANTIATE_TEST_SUITE_P(Separators, FormatReportValueTest, testing::Values('.', ','),
                         [](const testing::TestParamInfo<char>& info) {
                             return info.param == '.' ? std::string("FullStop") : std::string("Comma");
                         });

}  // namespace
