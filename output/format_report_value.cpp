#include "output/format_report_value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/rtl/number_chars.h"

namespace output {

namespace {

char* WriteZero(char decimalSeparator, char* out) {
    *out++ = '0';
    *out++ = decimalSeparator;
    return std::fill_n(out, 4, '0');
}

constexpr std::uint32_t PowersOfTen32[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The first five of the 18 significant digits of |v|'s decimal expansion rounded to nearest,
// written as 0.d1 d2 ... x 10^E with d1 != 0: returns d1 d2 d3 d4 d5 as a number (10000 to 99999)
// and stores E. The library's scientific form with 17 digits after the point is that expansion,
// correctly rounded: "d.ddddddddddddddddde+XX".
std::uint32_t LeadingDigits(double a, int& exponent) {
    char expansion[32];
    const char* const end = rtl::ScientificChars(expansion, expansion + sizeof expansion, a, 17).ptr;
    std::uint32_t five = static_cast<std::uint32_t>(expansion[0] - '0');
    for (int i = 2; i < 6; ++i)
        five = 10 * five + static_cast<std::uint32_t>(expansion[i] - '0');
    int exponent10 = 0;
    std::from_chars(expansion + 21, end, exponent10);
    exponent = (expansion[20] == '-' ? -exponent10 : exponent10) + 1;
    return five;
}

}  // namespace

char* FormatReportValue(double v, char decimalSeparator, char* out) {
    // Below 10^-5 nothing survives: E <= -5 keeps no digit, and a value whose 18 digits round up
    // to 10^-5 keeps only the rounding digit d1 = 1.
    if (!(std::fabs(v) >= 1e-5))
        return WriteZero(decimalSeparator, out);
    const bool negative = v < 0.0;
    int e = 0;
    const std::uint32_t five = LeadingDigits(std::fabs(v), e);

    // Four significant digits, none beyond the fourth decimal: k may be 0 (only the rounding
    // digit d1 decides) or negative (the value is below 0.00001 and counts as zero).
    const int k = std::min(4, e + 4);
    if (k < 0)
        return WriteZero(decimalSeparator, out);
    // The kept digits d1..dk as a number, rounded half up by d(k+1); a carry out of the first
    // digit (which includes k = 0) leaves the single digit 1 and raises E by one.
    std::uint32_t kept = five / PowersOfTen32[5 - k];
    int count = k;
    if (five / PowersOfTen32[4 - k] % 10 >= 5 && ++kept == PowersOfTen32[k]) {
        kept = 1;
        count = 1;
        ++e;
    }
    for (; count > 0 && kept % 10 == 0; --count)
        kept /= 10;
    if (count == 0)
        return WriteZero(decimalSeparator, out);

    if (negative)
        *out++ = '-';
    if (e <= 4) {
        // Fixed: the value times 10^4 is kept * 10^(4 + E - count), a whole number below 10^8
        // (count <= k <= E + 4 and E <= 4); its last four digits are the decimals.
        const std::uint32_t scaled = kept * PowersOfTen32[4 + e - count];
        out = std::to_chars(out, out + 4, scaled / 10000).ptr;
        *out++ = decimalSeparator;
        std::uint32_t decimals = scaled % 10000;
        for (int i = 3; i >= 0; --i, decimals /= 10)
            out[i] = static_cast<char>('0' + decimals % 10);
        return out + 4;
    }

    // Scientific: d[.ddd]E and the exponent of the first digit, at least four digits, no sign.
    char digits[4];
    std::to_chars(digits, digits + 4, kept);
    *out++ = digits[0];
    if (count > 1) {
        *out++ = decimalSeparator;
        out = std::copy(digits + 1, digits + count, out);
    }
    *out++ = 'E';
    const int shown = e - 1;  // 4 up to 308
    for (int width = 1000; width > 1 && shown < width; width /= 10)
        *out++ = '0';
    return std::to_chars(out, out + 4, shown).ptr;
}

std::string FormatReportValue(double v, char decimalSeparator) {
    char text[ReportValueMaxLength];
    return std::string(text, FormatReportValue(v, decimalSeparator, text));
}

}  // namespace output
