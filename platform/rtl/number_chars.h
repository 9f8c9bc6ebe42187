#pragma once
// Doubles to text and back with '.' as the decimal point, whatever the process's locale: the one
// place the core converts a floating-point number, so that every build writes the same digits.
//
//   ShortestChars(v)            the shortest text that reads back as v, fixed or scientific,
//                               whichever is shorter (fixed on a tie): "0.1", "1e-05", "1e+22";
//                               a whole number in fixed notation with its exact digits
//   ScientificChars(v, p)       d.ddde+XX with p digits after the point, correctly rounded
//   FixedChars(v, p)            p digits after the point, correctly rounded
//   GeneralChars(v, p)          p significant digits, fixed or scientific as printf's %.pg chooses
//                               (for messages: 1.3e-14, 0.45)
//   CharsToDouble(text, v, f)   the nearest double (ties to even) of the longest prefix that is a
//                               number in format f: an optional '-', digits with an optional '.',
//                               an exponent (required by scientific, not read by fixed), or
//                               inf, infinity, nan; no blank and no '+' in front. Out of range (v
//                               unchanged) where the number rounds to infinity, or to 0 although
//                               it is not zero
// These are std::to_chars and std::from_chars where the C++ library has them for floating point.
// The browser build's library (emscripten's libc++ 14) has not: there the same results come from
// musl's printf and strtod, which convert exactly (the full binary value, rounded to nearest
// even) and whose decimal point is always '.'.

#include <charconv>
#include <string>

namespace rtl {

// Room for any shortest text: "-2.2250738585072014e-308" and the like.
inline constexpr int ShortestCharsMax = 32;

std::to_chars_result ShortestChars(char* first, char* last, double v);
std::to_chars_result ScientificChars(char* first, char* last, double v, int precision);
std::to_chars_result FixedChars(char* first, char* last, double v, int precision);
std::to_chars_result GeneralChars(char* first, char* last, double v, int precision);
std::from_chars_result CharsToDouble(const char* first, const char* last, double& v,
                                     std::chars_format format = std::chars_format::general);

// ShortestChars as a string.
std::string ShortestText(double v);
// GeneralChars as a string.
std::string GeneralText(double v, int precision);

}  // namespace rtl
