#include "platform/rtl/number_chars.h"

#ifdef __EMSCRIPTEN__
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#endif

namespace rtl {

std::string ShortestText(double v) {
    char text[ShortestCharsMax];
    return std::string(text, ShortestChars(text, text + sizeof text, v).ptr);
}

std::string GeneralText(double v, int precision) {
    char text[400];
    return std::string(text, GeneralChars(text, text + sizeof text, v, precision).ptr);
}

#ifndef __EMSCRIPTEN__

std::to_chars_result ShortestChars(char* first, char* last, double v) { return std::to_chars(first, last, v); }

std::to_chars_result ScientificChars(char* first, char* last, double v, int precision) {
    return std::to_chars(first, last, v, std::chars_format::scientific, precision);
}

std::to_chars_result FixedChars(char* first, char* last, double v, int precision) {
    return std::to_chars(first, last, v, std::chars_format::fixed, precision);
}

std::to_chars_result GeneralChars(char* first, char* last, double v, int precision) {
    return std::to_chars(first, last, v, std::chars_format::general, precision);
}

std::from_chars_result CharsToDouble(const char* first, const char* last, double& v, std::chars_format format) {
    return std::from_chars(first, last, v, format);
}

#else

namespace {

std::to_chars_result Put(char* first, char* last, const std::string& text) {
    if (static_cast<std::ptrdiff_t>(text.size()) > last - first)
        return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

std::to_chars_result Printed(char* first, char* last, const char* conversion, int precision, double v) {
    char text[400];  // "%.*f" of the largest double has 309 digits before the point
    const int n = std::snprintf(text, sizeof text, conversion, precision, v);
    if (n < 0 || n >= static_cast<int>(sizeof text))
        return {last, std::errc::value_too_large};
    return Put(first, last, std::string(text, static_cast<std::size_t>(n)));
}

// The significant digits (no point, no trailing zero) and the decimal exponent of the first of
// them, for the fewest digits that read back as a, finite and positive. "%.*e" gives the nearest
// decimal of each length; at a power of two the interval below is half the one above, so the
// next decimal of the same length up may read back where the nearest does not.
void ShortestDigits(double a, std::string& digits, int& exponent) {
    char e[40];
    for (int precision = 0; precision <= 16; ++precision) {
        std::snprintf(e, sizeof e, "%.*e", precision, a);
        char* mark = std::strchr(e, 'e');
        const std::string nearest(e, mark);
        exponent = std::atoi(mark + 1);
        if (std::strtod(e, nullptr) == a) {
            digits = nearest;
            break;
        }
        // d.dd + 1 in its last digit; 9.99 + 1 would change the exponent, and then the nearest of
        // the next length is the one to try.
        std::string up = nearest;
        int i = static_cast<int>(up.size()) - 1;
        for (; i >= 0; --i) {
            char& c = up[static_cast<std::size_t>(i)];
            if (c == '.')
                continue;
            if (c != '9') {
                ++c;
                break;
            }
            c = '0';
        }
        if (i >= 0 && std::strtod((up + "e" + std::to_string(exponent)).c_str(), nullptr) == a) {
            digits = up;
            break;
        }
    }
    if (digits.empty()) {  // 17 digits always read back
        std::snprintf(e, sizeof e, "%.16e", a);
        char* mark = std::strchr(e, 'e');
        digits.assign(e, mark);
        exponent = std::atoi(mark + 1);
    }
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the special value at p ("inf", "infinity", "nan", "nan(chars)"), 0 if none.
std::size_t SpecialLength(const char* p, const char* last) {
    const auto startsWith = [p, last](const char* word) {
        const std::size_t n = std::strlen(word);
        if (static_cast<std::size_t>(last - p) < n)
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if ((p[i] | 0x20) != word[i])
                return false;
        return true;
    };
    if (startsWith("infinity"))
        return 8;
    if (startsWith("inf"))
        return 3;
    if (!startsWith("nan"))
        return 0;
    const char* q = p + 3;
    if (q == last || *q != '(')
        return 3;
    for (++q; q != last && (IsDigit(*q) || ((*q | 0x20) >= 'a' && (*q | 0x20) <= 'z') || *q == '_'); ++q) {}
    return q != last && *q == ')' ? static_cast<std::size_t>(q + 1 - p) : 3;
}

}  // namespace

std::to_chars_result ShortestChars(char* first, char* last, double v) {
    if (v == 0.0 || !std::isfinite(v)) {
        std::string text = std::isnan(v) ? "nan" : v == 0.0 ? "0" : "inf";
        if (std::signbit(v) && !std::isnan(v))
            text.insert(0, "-");
        return Put(first, last, text);
    }
    std::string d;
    int exponent = 0;
    ShortestDigits(std::fabs(v), d, exponent);
    const int n = static_cast<int>(d.size());
    std::string scientific = d.substr(0, 1);
    if (n > 1)
        scientific += "." + d.substr(1);
    char exponentText[8];
    std::snprintf(exponentText, sizeof exponentText, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    scientific += exponentText;
    std::string fixed;
    if (exponent >= n - 1) {
        // A whole number: fixed notation writes its exact digits, as "%.0f" does, which beyond
        // 2^53 need not be the shortest digits padded with zeros.
        char whole[400];
        std::snprintf(whole, sizeof whole, "%.0f", std::fabs(v));
        fixed = whole;
    } else if (exponent >= 0) {
        fixed = d.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                d.substr(static_cast<std::size_t>(exponent + 1));
    } else {
        fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + d;
    }
    std::string text = fixed.size() <= scientific.size() ? fixed : scientific;
    if (v < 0)
        text.insert(0, "-");
    return Put(first, last, text);
}

std::to_chars_result ScientificChars(char* first, char* last, double v, int precision) {
    return Printed(first, last, "%.*e", precision, v);
}

std::to_chars_result FixedChars(char* first, char* last, double v, int precision) {
    return Printed(first, last, "%.*f", precision, v);
}

// The C++ library's general format with a precision is defined as printf's %.*g.
std::to_chars_result GeneralChars(char* first, char* last, double v, int precision) {
    return Printed(first, last, "%.*g", precision, v);
}

std::from_chars_result CharsToDouble(const char* first, const char* last, double& v, std::chars_format format) {
    // The extent of the number as from_chars reads it; strtod alone would also take blanks, '+'
    // and hexadecimal.
    const char* p = first;
    if (p != last && *p == '-')
        ++p;
    if (const std::size_t special = SpecialLength(p, last)) {
        const std::string text(first, p + special);
        v = std::strtod(text.c_str(), nullptr);
        return {p + special, std::errc()};
    }
    bool nonzero = false;
    std::size_t digits = 0;
    for (; p != last && IsDigit(*p); ++p, ++digits)
        nonzero = nonzero || *p != '0';
    if (p != last && *p == '.')
        for (++p; p != last && IsDigit(*p); ++p, ++digits)
            nonzero = nonzero || *p != '0';
    if (digits == 0)
        return {first, std::errc::invalid_argument};
    const char* end = p;
    if (format != std::chars_format::fixed && p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-'))
            ++q;
        if (q != last && IsDigit(*q)) {
            while (q != last && IsDigit(*q))
                ++q;
            end = q;
        }
    }
    if (format == std::chars_format::scientific && end == p)
        return {first, std::errc::invalid_argument};
    const std::string text(first, end);
    const double value = std::strtod(text.c_str(), nullptr);
    if (std::isinf(value) || (value == 0.0 && nonzero))
        return {end, std::errc::result_out_of_range};
    v = value;
    return {end, std::errc()};
}

#endif

}  // namespace rtl
