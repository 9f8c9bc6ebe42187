#pragma once
// A double as the layer report writes it: exactly four decimals, at most four significant digits,
// half-up from the value's 18-significant-digit expansion, never a minus sign on zero; magnitudes
// that round to 10000 or more in the scientific form "d.dddE0004".

#include <cstddef>
#include <string>

namespace output {

std::string FormatReportValue(double v, char decimalSeparator);

// The longest text FormatReportValue gives: "-9.999E0308" (11 characters) or "-9999.0000" (10).
inline constexpr std::size_t ReportValueMaxLength = 11;

// The same text written to out, which has room for ReportValueMaxLength characters; returns the
// end of the text. The report writes its lines with this, without a string per value.
char* FormatReportValue(double v, char decimalSeparator, char* out);

}  // namespace output
