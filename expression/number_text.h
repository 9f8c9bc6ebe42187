#pragma once
// Numbers in an expression's text, read and written with '.' as the decimal point whatever the
// process's locale.
//
// std::from_chars and std::to_chars do exactly that, and are what a build uses where its C++
// library has them for floating point. The browser build's library (emscripten 3.1's libc++) has
// neither, so there the portable forms below take over: the C library's strtod and snprintf with
// the locale's decimal point exchanged for '.', which read correctly rounded values and, tried at
// 1 to 17 significant digits, find the shortest text that reads back exactly. Both forms are
// built and tested everywhere, the portable ones against the standard ones.

#include <optional>
#include <string>
#include <string_view>

namespace expression {

// The value of a decimal number text (digits, an optional '.', an optional exponent; no sign),
// correctly rounded; nothing if it lies beyond the range of a double.
std::optional<double> ParseNumber(std::string_view text);

// The shortest text that ParseNumber reads back as v, in the fixed or the exponent form, whichever
// is shorter (the fixed one on a tie): 5, 0.001, 1e+21, 2.5e-07.
std::string NumberText(double v);

namespace portable {
std::optional<double> ParseNumber(std::string_view text);
std::string NumberText(double v);
}  // namespace portable

}  // namespace expression
