#include "format_report_value.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace output {

namespace {

char* WriteZero(char decimalSeparator, char* out) {
    *out++ = '0';
    *out++ = decimalSeparator;
    return std::fill_n(out, 4, '0');
}

__extension__ typedef unsigned __int128 u128;

constexpr u128 PowerOfTen(int n) {
    u128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// The first five of the 18 significant digits of |v|'s decimal expansion rounded to nearest,
// written as 0.d1 d2 ... x 10^E with d1 != 0, and E. Only digits[0..4] are read afterwards.
int LeadingDigits(double a, char digits[5]) {
    if (a >= 1e-5 && a < 1e5) {
        // a = m * 2^q exactly, with m < 2^53 and -70 < q < -35 here. The 18 digits are
        // m * 10^(18 - E) / 2^-q rounded to nearest (ties to even), which fits in 128 bits:
        // m * 10^22 < 2^127. E is guessed from a table and corrected by the digits' range.
        static constexpr double decades[] = {1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4};
        int e = -4;
        for (double d : decades)
            e += a >= d;
        int binaryExponent = 0;
        const double fraction = std::frexp(a, &binaryExponent);
        const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
        const int shift = 53 - binaryExponent;
        constexpr std::uint64_t low = 100'000'000'000'000'000ULL;  // 10^17
        const auto expansion = [&](int exponent10) {
            static constexpr auto powers = [] {
                std::array<u128, 23> p{};
                for (int i = 0; i < 23; ++i)
                    p[i] = PowerOfTen(i);
                return p;
            }();
            const u128 product = static_cast<u128>(mantissa) * powers[18 - exponent10];
            const u128 half = static_cast<u128>(1) << (shift - 1);
            const u128 remainder = product & ((half << 1) - 1);
            u128 rounded = product >> shift;
            if (remainder > half || (remainder == half && (rounded & 1)))
                ++rounded;
            return static_cast<std::uint64_t>(rounded);
        };
        std::uint64_t eighteen = expansion(e);
        while (eighteen < low)
            eighteen = expansion(--e);
        while (eighteen >= 10 * low)  // also a rounding up to 10^18: the next decade's 1000...
            eighteen = expansion(++e);
        std::uint64_t five = eighteen / 10'000'000'000'000ULL;  // the first five digits
        for (int i = 4; i >= 0; --i, five /= 10)
            digits[i] = static_cast<char>('0' + five % 10);
        return e;
    }
    // Elsewhere the library's correctly rounded expansion: "d.ddddddddddddddddde+XX".
    char expansion[32];
    const char* const end =
        std::to_chars(expansion, expansion + sizeof expansion, a, std::chars_format::scientific, 17).ptr;
    digits[0] = expansion[0];
    std::copy(expansion + 2, expansion + 6, digits + 1);
    int exponent10 = 0;
    std::from_chars(expansion + 21, end, exponent10);
    return (expansion[20] == '-' ? -exponent10 : exponent10) + 1;
}

}  // namespace

char* FormatReportValue(double v, char decimalSeparator, char* out) {
    // Below 10^-5 nothing survives: E <= -5 keeps no digit, and a value whose 18 digits round up
    // to 10^-5 keeps only the rounding digit d1 = 1.
    if (!(std::fabs(v) >= 1e-5))
        return WriteZero(decimalSeparator, out);
    const bool negative = v < 0.0;
    char digits[5];
    int e = LeadingDigits(std::fabs(v), digits);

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
