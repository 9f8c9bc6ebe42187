/*
 * Reads and writes a double's text through rtl's conversions, turning any failed or partial read
 * into an empty result.
 */
#include "expression/number_text.h"

#include <charconv>
#include <system_error>

#include "platform/rtl/number_chars.h"

namespace expression {

std::optional<double> ParseNumber(std::string_view text) {
    double v = 0.0;
    const auto [end, error] = rtl::CharsToDouble(text.data(), text.data() + text.size(), v);
    // A number followed by anything else is refused too.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return v;
}

std::string NumberText(double v) { return rtl::ShortestText(v); }

}  // namespace expression
