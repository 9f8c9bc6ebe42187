#pragma once
// Text to double, as the input fields are read. The grammar, left to right:
//   blanks (' ' only), an optional sign, digits, optionally the decimal separator and digits
//   (at least one digit or the separator must be there), optionally 'E'/'e' with an optional sign
//   and digits (none means 0; digits are taken only while the exponent is below 500), blanks, end.
// The value is the decimal number so written, correctly rounded to the nearest double, with the
// sign applied last. It does not depend on the C library's locale.
//
// Raises EConvertError("'<text>' is not a valid floating point value") with the text exactly as
// given, and EOverflow ("Floating point overflow") for a number beyond the double range. A number
// below the smallest subnormal becomes zero (keeping its sign), without a fault.

#include <string_view>

namespace rtl {

double TextToFloat(std::string_view text, char decimalSeparator);

// Whether c can be the decimal separator of the grammar above: a printable ASCII character that
// has no other part in a number (no digit, sign, letter or blank), so that no number
// reads differently with it ('e' would turn "1e5" into 1.5).
bool IsDecimalSeparatorChoice(char c);

}  // namespace rtl
