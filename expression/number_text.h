#pragma once
// Numbers in an expression's text, read and written with '.' as the decimal point whatever the
// process's locale, by the core's one conversion (rtl's number_chars), which every build has.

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

}  // namespace expression
