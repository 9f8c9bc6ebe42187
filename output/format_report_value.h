#pragma once
// A double as the layer report writes it: exactly four decimals, at most four significant digits,
// half-up from the value's 18-significant-digit expansion, never a minus sign on zero; magnitudes
// that round to 10000 or more in the scientific form "d.dddE0004".

#include <string>

namespace output {

std::string FormatReportValue(double v, char decimalSeparator);

}  // namespace output
