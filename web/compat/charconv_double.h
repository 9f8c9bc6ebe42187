#pragma once
// The floating-point overloads of <charconv> that emscripten's C++ library (libc++ 14) leaves
// out, for the browser build only: every C++ file of it is compiled with this header included
// first (-include). The core calls std::to_chars and std::from_chars on doubles; here they are
// built on musl's printf and strtod, which convert exactly (the full binary value, rounded to
// nearest even), so each gives the digits the native library gives:
//   to_chars(v)                     the shortest text that reads back as v, fixed or scientific,
//                                   whichever is shorter (fixed on a tie): "0.1", "1e-05", "1e+22";
//                                   a whole number in fixed notation with its exact digits
//   to_chars(v, scientific, p)      "%.pe": d.ddde+XX
//   to_chars(v, fixed, p)           "%.pf"
//   to_chars(v, general, p)         "%.pg"
//   from_chars(first, last, v)      the nearest double; ASCII digits, '.', an exponent; out of
//                                   range (v unchanged) where that is infinite, or 0 for a non-zero number
// The native build never sees this header.

#ifdef __EMSCRIPTEN__

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace std {

inline to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision) {
    const char* conversion = format == chars_format::scientific ? "%.*e" : format == chars_format::fixed ? "%.*f" : "%.*g";
    char text[400];
    const int n = std::snprintf(text, sizeof text, conversion, precision, value);
    if (n < 0 || n >= static_cast<int>(sizeof text) || n > last - first)
        return {last, errc::value_too_large};
    std::memcpy(first, text, static_cast<size_t>(n));
    return {first + n, errc()};
}

inline to_chars_result to_chars(char* first, char* last, double value) {
    std::string text;
    if (value == 0.0 || !std::isfinite(value)) {
        text = std::isnan(value) ? "nan" : value == 0.0 ? "0" : "inf";
        if (std::signbit(value) && !std::isnan(value))
            text.insert(0, "-");
    } else {
        // The fewest significant digits that read back as value: "%.*e" gives the nearest such
        // decimal; at a power of two the interval below is half the one above, so the next
        // decimal up may read back where the nearest does not.
        char e[40];
        std::string digits;
        int exponent = 0;
        for (int precision = 0; precision <= 16 && digits.empty(); ++precision) {
            std::snprintf(e, sizeof e, "%.*e", precision, std::fabs(value));
            char* mark = std::strchr(e, 'e');
            std::string candidate(e, mark);
            const int candidateExponent = std::atoi(mark + 1);
            if (std::strtod(e, nullptr) == std::fabs(value)) {
                digits = candidate;
                exponent = candidateExponent;
                break;
            }
            // The next decimal of the same length up, d.dd + 1 in its last digit.
            std::string up = candidate;
            int i = static_cast<int>(up.size()) - 1;
            for (; i >= 0; --i) {
                if (up[static_cast<size_t>(i)] == '.')
                    continue;
                if (up[static_cast<size_t>(i)] != '9') {
                    ++up[static_cast<size_t>(i)];
                    break;
                }
                up[static_cast<size_t>(i)] = '0';
            }
            if (i < 0)
                continue;  // 9.99 + 1 would change the exponent: the nearest is the next length's
            const std::string upText = up + "e" + std::to_string(candidateExponent);
            if (std::strtod(upText.c_str(), nullptr) == std::fabs(value)) {
                digits = up;
                exponent = candidateExponent;
            }
        }
        if (digits.empty()) {
            std::snprintf(e, sizeof e, "%.*e", 16, std::fabs(value));
            char* mark = std::strchr(e, 'e');
            digits.assign(e, mark);
            exponent = std::atoi(mark + 1);
        }
        // digits is "d" or "d.ddd": the significant digits alone, without trailing zeros.
        std::string d;
        for (char c : digits)
            if (c != '.')
                d += c;
        while (d.size() > 1 && d.back() == '0')
            d.pop_back();
        const int n = static_cast<int>(d.size());
        std::string scientific = d.substr(0, 1);
        if (n > 1)
            scientific += "." + d.substr(1);
        char exponentText[8];
        std::snprintf(exponentText, sizeof exponentText, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        scientific += exponentText;
        std::string fixed;
        if (exponent >= n - 1) {
            // A whole number: fixed notation writes its exact digits, as "%.0f" does, which
            // beyond 2^53 need not be the shortest digits padded with zeros.
            char whole[400];
            std::snprintf(whole, sizeof whole, "%.0f", std::fabs(value));
            fixed = whole;
        }
        else if (exponent >= 0)
            fixed = d.substr(0, static_cast<size_t>(exponent + 1)) + "." + d.substr(static_cast<size_t>(exponent + 1));
        else
            fixed = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + d;
        text = fixed.size() <= scientific.size() ? fixed : scientific;
        if (value < 0)
            text.insert(0, "-");
    }
    if (static_cast<ptrdiff_t>(text.size()) > last - first)
        return {last, errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), errc()};
}

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    const std::string text(first, last);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str())
        return {first, errc::invalid_argument};
    const char* const stop = first + (end - text.c_str());
    // Beyond the range (infinity, or 0 from a number that is not zero): out of range, value kept.
    const char* const mantissaEnd = std::find_if(first, stop, [](char c) { return c == 'e' || c == 'E'; });
    const bool nonzero = std::any_of(first, mantissaEnd, [](char c) { return c >= '1' && c <= '9'; });
    if (std::isinf(v) || (v == 0.0 && nonzero))
        return {stop, errc::result_out_of_range};
    value = v;
    return {stop, errc()};
}

}  // namespace std

#endif
