#include "format_report_value.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace output {

namespace {

char* WriteZero(char decimalSeparator, char* out) {
    *out++ = '0';
    *out++ = decimalSeparator;
    return std::fill_n(out, 4, '0');
}

}  // namespace

char* FormatReportValue(double v, char decimalSeparator, char* out) {
    if (v == 0.0)
        return WriteZero(decimalSeparator, out);
    const bool negative = v < 0.0;

    // |v| as 0.d1 d2 ... d18 x 10^E, from the expansion rounded to nearest at 18 significant
    // digits: "d.ddddddddddddddddde+XX" (the exponent has two or three digits and its sign).
    char expansion[32];
    const char* const expansionEnd =
        std::to_chars(expansion, expansion + sizeof expansion, std::fabs(v), std::chars_format::scientific, 17).ptr;
    char digits[18];
    digits[0] = expansion[0];
    std::copy(expansion + 2, expansion + 19, digits + 1);
    int exponent10 = 0;
    std::from_chars(expansion + 21, expansionEnd, exponent10);
    if (expansion[20] == '-')
        exponent10 = -exponent10;
    int e = exponent10 + 1;

    // Four significant digits, none beyond the fourth decimal: k may be 0 (only the rounding
    // digit d1 decides) or negative (the value is below 0.00001 and counts as zero).
    const int k = std::min(4, e + 4);
    if (k < 0)
        return WriteZero(decimalSeparator, out);
    int count = k;
    if (digits[k] >= '5') {
        int i = k - 1;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            // The carry left the first digit (or there was no kept digit to take it): 1 x 10^E.
            digits[0] = '1';
            count = 1;
            ++e;
        }
    }
    while (count > 0 && digits[count - 1] == '0')
        --count;
    if (count == 0)
        return WriteZero(decimalSeparator, out);

    if (negative)
        *out++ = '-';
    if (e <= 4) {
        // Fixed: the digit at position p of 0.d1 d2 ... x 10^E stands at 10^(E-1-p); integer part
        // first, then the four decimals, with '0' wherever no kept digit stands.
        const auto digitAt = [&](int p) { return p >= 0 && p < count ? digits[p] : '0'; };
        if (e >= 1) {
            for (int p = 0; p < e; ++p)
                *out++ = digitAt(p);
        } else {
            *out++ = '0';
        }
        *out++ = decimalSeparator;
        for (int p = e; p < e + 4; ++p)
            *out++ = digitAt(p);
        return out;
    }

    // Scientific: d[.ddd]E and the exponent of the first digit, at least four digits, no sign.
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
