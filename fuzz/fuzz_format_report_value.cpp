// FormatReportValue: the shape of every text and how close it reads back.
//
// Input: the first byte chooses the separator (bit 0) and how the value is made (bit 1: the rest
// read as decimal text, which reaches the halfway cases; otherwise 8 bytes taken as a double's
// bits). Every finite value's text
//   - is the fixed form  [-]I<sep>FFFF  (I = 0 or 1..9999 without leading zeros, at most four
//     significant digits in all), or the scientific form [-]D[<sep>M]EXXXX  (D 1..9, M one to three
//     digits ending in a nonzero one, X at least 4, zero-padded to four digits);
//   - carries a minus sign exactly when the value is negative and the text is not zero;
//   - reads back within half a unit of its last place (a looser unit after a carry is fine), the
//     scientific form exactly for magnitudes from 9999.5 on;
//   - is the same from both overloads and fits ReportValueMaxLength.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "output/format_report_value.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void Fail(double v, const std::string& text, const char* what) {
    std::fprintf(stderr, "v = %.17g (%a), text '%s': %s\n", v, v, text.c_str(), what);
    std::abort();
}

// Checks the shape; gives the text's value as digits (with '.') times 10^power, and the unit of
// its last place. The scientific form may stand for a number above the largest double.
bool Shape(std::string_view body, char sep, std::string& number, int& power, long double& unit, bool& scientific,
           bool& zero) {
    const std::size_t e = body.find('E');
    scientific = e != std::string_view::npos;
    if (!scientific) {
        const std::size_t s = body.find(sep);
        if (s == std::string_view::npos || body.size() - s - 1 != 4)
            return false;
        const std::string_view whole = body.substr(0, s), decimals = body.substr(s + 1);
        if (whole.empty() || whole.size() > 4 || (whole.size() > 1 && whole[0] == '0'))
            return false;
        for (char c : whole)
            if (!IsDigit(c))
                return false;
        for (char c : decimals)
            if (!IsDigit(c))
                return false;
        const std::string digits = std::string(whole) + std::string(decimals);
        const std::size_t firstNonZero = digits.find_first_not_of('0');
        zero = firstNonZero == std::string::npos;
        if (!zero && digits.find_last_not_of('0') - firstNonZero + 1 > 4)
            return false;
        number = std::string(whole) + "." + std::string(decimals);
        power = 0;
        unit = whole == "0" ? 1e-4L : std::pow(10.0L, static_cast<long double>(whole.size()) - 4.0L);
        return true;
    }
    zero = false;
    const std::string_view mantissa = body.substr(0, e), exponent = body.substr(e + 1);
    if (mantissa.empty() || mantissa[0] < '1' || mantissa[0] > '9')
        return false;
    if (mantissa.size() > 1) {
        if (mantissa[1] != sep || mantissa.size() < 3 || mantissa.size() > 5 || mantissa.back() == '0')
            return false;
        for (char c : mantissa.substr(2))
            if (!IsDigit(c))
                return false;
    }
    if (exponent.size() < 4)
        return false;
    for (char c : exponent)
        if (!IsDigit(c))
            return false;
    int x = 0;
    std::from_chars(exponent.data(), exponent.data() + exponent.size(), x);
    char padded[16];
    std::snprintf(padded, sizeof padded, "%04d", x);
    if (x < 4 || exponent != padded)
        return false;
    number = std::string(mantissa);
    if (mantissa.size() > 1)
        number[1] = '.';
    power = x;
    unit = std::pow(10.0L, x - 3.0L);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const char sep = (data[0] & 1) ? ',' : '.';
    double v = 0.0;
    if (data[0] & 2) {
        const char* text = reinterpret_cast<const char*>(data + 1);
        if (std::from_chars(text, text + (size - 1), v).ec != std::errc())
            return 0;
    } else {
        if (size < 1 + sizeof v)
            return 0;
        std::memcpy(&v, data + 1, sizeof v);
    }
    if (!std::isfinite(v))
        return 0;

    const std::string text = output::FormatReportValue(v, sep);
    char buffer[output::ReportValueMaxLength];
    if (std::string(buffer, output::FormatReportValue(v, sep, buffer)) != text)
        Fail(v, text, "the two overloads differ");

    const bool minus = !text.empty() && text[0] == '-';
    std::string number;
    int power = 0;
    long double unit = 0.0L;
    bool scientific = false, zero = false;
    if (!Shape(std::string_view(text).substr(minus ? 1 : 0), sep, number, power, unit, scientific, zero))
        Fail(v, text, "neither the fixed nor the scientific shape");
    if (zero ? minus : minus != (v < 0.0))
        Fail(v, text, "wrong sign");

    double digits = 0.0;
    std::from_chars(number.data(), number.data() + number.size(), digits);
    const long double r = digits * std::pow(10.0L, static_cast<long double>(power));
    const long double magnitude = std::fabs(static_cast<long double>(v));
    // Half a unit, the 18-digit expansion's own rounding and the read-back's.
    if (std::fabs(magnitude - r) > 0.5L * unit * (1.0L + 1e-12L) + 4e-16L * std::fmax(magnitude, r))
        Fail(v, text, "reads back further than half a unit of its last place");
    if (scientific != (magnitude >= 9999.5L) && std::fabs(magnitude - 9999.5L) > 1e-11L)
        Fail(v, text, "fixed and scientific form chosen at the wrong magnitude");
    return 0;
}
