#include "format_report_value.h"

#include <algorithm>
#include <array>
#include <bit>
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

constexpr std::uint32_t PowersOfTen32[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The first five of the 18 significant digits of |v|'s decimal expansion rounded to nearest,
// written as 0.d1 d2 ... x 10^E with d1 != 0: returns d1 d2 d3 d4 d5 as a number (10000 to 99999)
// and stores E.
std::uint32_t LeadingDigits(double a, int& exponent) {
    if (a >= 1e-5 && a < 1e5) {
        // a = m * 2^-shift exactly, with m < 2^53 and 35 < shift < 70 here. The 18 digits are
        // m * 10^(18 - E) / 2^shift rounded to nearest (ties to even), which fits in 128 bits:
        // m * 10^22 < 2^127. E is guessed from the binary exponent (log10 2 ~ 1233 / 4096) and
        // corrected by the digits' range.
        const auto bits = std::bit_cast<std::uint64_t>(a);
        const int biased = static_cast<int>(bits >> 52);
        const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
        const int shift = 1075 - biased;
        int e = (((biased - 1022) * 1233) >> 12) + 1;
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
        exponent = e;
        return static_cast<std::uint32_t>(eighteen / 10'000'000'000'000ULL);
    }
    // Elsewhere the library's correctly rounded expansion: "d.ddddddddddddddddde+XX".
    char expansion[32];
    const char* const end =
        std::to_chars(expansion, expansion + sizeof expansion, a, std::chars_format::scientific, 17).ptr;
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
