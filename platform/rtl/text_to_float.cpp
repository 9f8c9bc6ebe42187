#include "platform/rtl/text_to_float.h"

#include <charconv>
#include <cstdint>
#include <iterator>
#include <string>
#include <system_error>

#include "platform/rtl/checked_math.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/number_chars.h"

namespace rtl {

namespace {

// The scanner stops reading exponent digits once the exponent read so far reaches this.
constexpr int ExponentReadLimit = 500;

// Decimal exponents of 0.d1d2d3... x 10^P (d1 != 0) that certainly leave the double range: from
// 10^309 up the magnitude is above the largest double; up to 10^-324 it is below half the
// smallest subnormal and rounds to zero. Everything between goes to CharsToDouble.
constexpr std::int64_t OverflowPointExponent = 310;
constexpr std::int64_t UnderflowPointExponent = -324;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void RaiseConvertError(std::string_view text) {
    std::string message;
    message.reserve(text.size() + 40);
    message += '\'';
    message += text;
    message += "' is not a valid floating point value";
    throw EConvertError(message);
}

// The parts of a text that the grammar accepted: the digit runs before and after the separator
// (either may be empty) and the exponent's value with its sign.
struct ScannedNumber {
    bool negative = false;
    std::string_view intDigits;
    std::string_view fracDigits;
    int exponent = 0;
};

// Reads the whole text left to right; false when it is not a number.
bool Scan(std::string_view text, char decimalSeparator, ScannedNumber& out) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end && *p == ' ')
        ++p;
    if (p != end && (*p == '+' || *p == '-')) {
        out.negative = *p == '-';
        ++p;
    }
    const char* const intStart = p;
    while (p != end && IsDigit(*p))
        ++p;
    out.intDigits = std::string_view(intStart, static_cast<std::size_t>(p - intStart));
    bool haveSeparator = false;
    if (p != end && *p == decimalSeparator) {
        haveSeparator = true;
        ++p;
        const char* const fracStart = p;
        while (p != end && IsDigit(*p))
            ++p;
        out.fracDigits = std::string_view(fracStart, static_cast<std::size_t>(p - fracStart));
    }
    if (out.intDigits.empty() && !haveSeparator)
        return false;
    if (p != end && (*p == 'E' || *p == 'e')) {
        ++p;
        bool expNegative = false;
        if (p != end && (*p == '+' || *p == '-')) {
            expNegative = *p == '-';
            ++p;
        }
        int exponent = 0;
        while (p != end && IsDigit(*p) && exponent < ExponentReadLimit) {
            exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        out.exponent = expNegative ? -exponent : exponent;
    }
    while (p != end && *p == ' ')
        ++p;
    return p == end;
}

// The magnitude of a scanned number, correctly rounded; raises EOverflow above the largest double.
double Magnitude(const ScannedNumber& num) {
    // The digits of both runs as one sequence, the point after intDigits: skip the leading zeros.
    const std::string_view runs[2] = {num.intDigits, num.fracDigits};
    std::size_t leadingZeros = 0;
    int run = 0;
    std::size_t pos = 0;
    for (; run < 2; ++run, pos = 0) {
        while (pos < runs[run].size() && runs[run][pos] == '0')
            ++pos;
        leadingZeros += pos;
        if (pos < runs[run].size())
            break;
    }
    if (run == 2)
        return 0.0;

    // value = 0.d1 d2 d3 ... x 10^pointExponent
    const std::int64_t pointExponent =
        static_cast<std::int64_t>(num.intDigits.size()) - static_cast<std::int64_t>(leadingZeros) + num.exponent;
    if (pointExponent >= OverflowPointExponent)
        RaiseOverflow();
    if (pointExponent <= UnderflowPointExponent)
        return 0.0;

    // "<digits>e<exponent>": every significant digit as an integer, then the power of ten that
    // scales it. CharsToDouble rounds the whole decimal number, however long, correctly.
    std::string scientific;
    scientific.reserve(runs[0].size() + runs[1].size() + 24);
    for (; run < 2; ++run, pos = 0)
        scientific.append(runs[run].substr(pos));
    const auto digits = static_cast<std::int64_t>(scientific.size());
    char exponent[24] = {'e'};
    scientific.append(exponent, std::to_chars(exponent + 1, std::end(exponent), pointExponent - digits).ptr);

    double value = 0.0;
    const std::from_chars_result result =
        CharsToDouble(scientific.data(), scientific.data() + scientific.size(), value, std::chars_format::scientific);
    if (result.ec == std::errc::result_out_of_range) {
        // CharsToDouble reports a result that rounds to infinity or to zero; the point exponent
        // tells which.
        if (pointExponent > 0)
            RaiseOverflow();
        return 0.0;
    }
    return value;
}

}  // namespace

double TextToFloat(std::string_view text, char decimalSeparator) {
    ScannedNumber num;
    if (!Scan(text, decimalSeparator, num))
        RaiseConvertError(text);
    const double magnitude = Magnitude(num);
    return num.negative ? -magnitude : magnitude;
}

bool IsDecimalSeparatorChoice(char c) {
    // Letters too: 'e' is an exponent's, and a number's text may one day read inf or nan.
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return c > ' ' && c <= '~' && !IsDigit(c) && !letter && c != '+' && c != '-';
}

}  // namespace rtl
