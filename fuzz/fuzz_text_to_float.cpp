// TextToFloat against a second reading of the same grammar and a correctly rounded reference.
//
// Input: the first byte chooses the separator ('.' or ','), the rest is the text. For every text:
//   - the conversion accepts it exactly when Fits (below) does, which splits the text apart
//     instead of scanning it: trimmed blanks, a sign, mantissa and exponent around the first E;
//   - an accepted text's value is glibc's strtod_l under the "C" locale, bit for bit (the sign of
//     zero included), or EOverflow where strtod_l gives infinity;
//   - a rejected text's message names it exactly.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <string_view>

#include "platform/rtl/exception.h"
#include "platform/rtl/text_to_float.h"

namespace {

bool AllDigits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

struct Parts {
    bool negative = false;
    std::string_view intDigits, fracDigits;
    bool expNegative = false;
    std::string_view expDigits;  // without leading zeros
};

// The grammar, read as: blanks, [sign] mantissa [E [sign] digits], blanks, where the mantissa is
// digits [separator digits] with a digit or the separator in it, and the exponent's digits
// without their leading zeros are at most 4999 (the scanner reads digits while the exponent is
// below 500, so 1000..4999 still get their fourth digit, 5000 and up do not).
bool Fits(std::string_view t, char separator, Parts& p) {
    const std::size_t first = t.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return false;
    t = t.substr(first, t.find_last_not_of(' ') - first + 1);
    if (t.front() == '+' || t.front() == '-') {
        p.negative = t.front() == '-';
        t.remove_prefix(1);
    }
    const std::size_t e = t.find_first_of("eE");
    const std::string_view mantissa = t.substr(0, e);
    const std::size_t sep = mantissa.find(separator);
    p.intDigits = mantissa.substr(0, sep);
    if (sep != std::string_view::npos)
        p.fracDigits = mantissa.substr(sep + 1);
    if (!AllDigits(p.intDigits) || !AllDigits(p.fracDigits) || (p.intDigits.empty() && sep == std::string_view::npos))
        return false;
    if (e == std::string_view::npos)
        return true;
    std::string_view exponent = t.substr(e + 1);
    if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) {
        p.expNegative = exponent.front() == '-';
        exponent.remove_prefix(1);
    }
    if (!AllDigits(exponent))
        return false;
    exponent.remove_prefix(std::min(exponent.size(), exponent.find_first_not_of('0')));
    p.expDigits = exponent;
    return exponent.size() <= 3 || (exponent.size() == 4 && exponent.front() <= '4');
}

[[noreturn]] void Fail(const std::string& text, char separator, const char* what) {
    std::fprintf(stderr, "separator '%c', text '%s' (%zu bytes): %s\n", separator, text.c_str(), text.size(), what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const char separator = (data[0] & 1) ? ',' : '.';
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    Parts parts;
    const bool fits = Fits(text, separator, parts);

    enum { Value, NotANumber, Overflow } outcome = Value;
    double value = 0.0;
    try {
        value = rtl::TextToFloat(text, separator);
    } catch (const rtl::EConvertError& e) {
        outcome = NotANumber;
        // The message holds the whole text, NULs included.
        if (e.Message() != "'" + text + "' is not a valid floating point value")
            Fail(text, separator, "wrong conversion message");
    } catch (const rtl::EOverflow& e) {
        outcome = Overflow;
        if (e.Message() != "Floating point overflow")
            Fail(text, separator, "wrong overflow message");
    }

    if (!fits) {
        if (outcome != NotANumber)
            Fail(text, separator, "accepted a text outside the grammar");
        return 0;
    }
    if (outcome == NotANumber)
        Fail(text, separator, "rejected a text of the grammar");

    double expected = 0.0;
    if (!parts.intDigits.empty() || !parts.fracDigits.empty()) {
        std::string reference = parts.negative ? "-" : "";
        reference += parts.intDigits.empty() ? "0" : std::string(parts.intDigits);
        reference += '.';
        reference += parts.fracDigits;
        if (!parts.expDigits.empty()) {
            reference += parts.expNegative ? "e-" : "e";
            reference += parts.expDigits;
        }
        char* end = nullptr;
        expected = strtod_l(reference.c_str(), &end, cLocale);
        if (end != reference.c_str() + reference.size())
            Fail(text, separator, "the reference did not read its own text");
    } else if (parts.negative) {
        expected = -0.0;
    }

    if (std::isinf(expected)) {
        if (outcome != Overflow)
            Fail(text, separator, "no overflow where the value is beyond the double range");
        return 0;
    }
    if (outcome == Overflow)
        Fail(text, separator, "overflow for a value within the double range");
    if (std::memcmp(&value, &expected, sizeof value) != 0) {
        std::fprintf(stderr, "got %.17g, expected %.17g\n", value, expected);
        Fail(text, separator, "value differs from the correctly rounded one");
    }
    return 0;
}
