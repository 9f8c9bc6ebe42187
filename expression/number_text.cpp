#include "expression/number_text.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace expression {

namespace {

// The decimal point of the C library's current locale (strtod and snprintf use it).
char LocaleDecimalPoint() {
    const std::lconv* conventions = std::localeconv();
    return conventions && conventions->decimal_point && conventions->decimal_point[0] ? conventions->decimal_point[0]
                                                                                      : '.';
}

}  // namespace

namespace portable {

std::optional<double> ParseNumber(std::string_view text) {
    std::string local(text);
    const char point = LocaleDecimalPoint();
    for (char& c : local)
        if (c == '.')
            c = point;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(local.c_str(), &end);
    if (errno == ERANGE || end != local.c_str() + local.size())
        return std::nullopt;
    return v;
}

std::string NumberText(double v) {
    if (!std::isfinite(v))
        return std::isnan(v) ? "nan" : v < 0 ? "-inf" : "inf";
    const std::string sign = std::signbit(v) ? "-" : "";
    if (v == 0.0)
        return sign + "0";
    // The fewest significant digits that read back as v, as d.ddde+X from snprintf.
    char buffer[40];
    std::string digits;
    int exponent = 0;
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, std::fabs(v));
        std::string text(buffer);
        const std::size_t e = text.find('e');
        std::string mantissa = text.substr(0, e);
        if (mantissa.size() > 1)
            mantissa[1] = '.';  // the locale's point
        const auto back = ParseNumber(mantissa + text.substr(e));
        if (back && *back == std::fabs(v)) {
            digits = mantissa.substr(0, 1) + (mantissa.size() > 2 ? mantissa.substr(2) : "");
            exponent = std::atoi(text.c_str() + e + 1);
            break;
        }
    }
    // Trailing zeros of the digits say nothing (1e+21 has the digits "1").
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int count = static_cast<int>(digits.size());

    std::string scientific = digits.substr(0, 1);
    if (count > 1)
        scientific += "." + digits.substr(1);
    scientific += exponent < 0 ? "e-" : "e+";
    const int magnitude = exponent < 0 ? -exponent : exponent;
    scientific += (magnitude < 10 ? "0" : "") + std::to_string(magnitude);

    std::string fixed;
    if (exponent < 0) {
        fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (count <= exponent + 1) {
        // An integer: the fixed form writes all its digits exactly (123456789012345683968, not
        // ...680000), as printf's %.0f does; the length is the same.
        char whole[320];
        std::snprintf(whole, sizeof whole, "%.0f", std::fabs(v));
        fixed = whole;
    } else {
        fixed = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                digits.substr(static_cast<std::size_t>(exponent + 1));
    }
    return sign + (scientific.size() < fixed.size() ? scientific : fixed);
}

}  // namespace portable

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L

std::optional<double> ParseNumber(std::string_view text) {
    double v = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return v;
}

std::string NumberText(double v) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    return std::string(digits, end);
}

#else

std::optional<double> ParseNumber(std::string_view text) { return portable::ParseNumber(text); }
std::string NumberText(double v) { return portable::NumberText(v); }

#endif

}  // namespace expression
