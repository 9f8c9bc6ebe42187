#include "platform/chart/axis_ticks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <system_error>

#include "platform/rtl/number_chars.h"

namespace chart {

namespace {

// A range whose span is at most this fraction of its magnitude counts as a single value.
constexpr double SameValue = 1e-6;
// Fixed notation is kept while its widest label has at most this many characters, or no more
// than the scientific form would have.
constexpr std::size_t ShortFixed = 7;
constexpr double Largest = std::numeric_limits<double>::max();
constexpr double Smallest = std::numeric_limits<double>::denorm_min();
constexpr double Normal = std::numeric_limits<double>::min();
// A tick count beyond any picture: a guard against a range the step arithmetic misjudged.
constexpr double MostTicks = 1000.0;

// An exact decimal: Mantissa x 10^Exponent.
struct Decimal {
    std::int64_t Mantissa = 0;
    int Exponent = 0;
};

std::uint64_t Magnitude(std::int64_t m) {
    return m < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(m) : static_cast<std::uint64_t>(m);
}

template <class Integer>
void AppendInteger(std::string& text, Integer n) {
    char digits[24];  // room for any 64-bit integer and its sign
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
    if (ec == std::errc())
        text.append(digits, end);
}

// The double nearest to the decimal; none where that is zero for a non-zero decimal or beyond
// the double's range.
std::optional<double> ValueOf(Decimal d) {
    std::string text;
    AppendInteger(text, d.Mantissa);
    text += 'e';
    AppendInteger(text, d.Exponent);
    double v = 0.0;
    const auto [end, ec] = rtl::CharsToDouble(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || (v == 0.0 && d.Mantissa != 0))
        return std::nullopt;
    return v;
}

// "-12.50" for {-1250, -2}: as many decimals as the exponent asks, so one axis' labels align.
std::string FixedText(Decimal d, char separator) {
    std::string digits;
    AppendInteger(digits, Magnitude(d.Mantissa));
    if (d.Exponent >= 0) {
        if (d.Mantissa != 0)
            digits.append(static_cast<std::size_t>(d.Exponent), '0');
    } else {
        const auto decimals = static_cast<std::size_t>(-d.Exponent);
        if (digits.size() <= decimals)
            digits.insert(0, decimals + 1 - digits.size(), '0');
        digits.insert(digits.size() - decimals, 1, separator);
    }
    return d.Mantissa < 0 ? "-" + digits : digits;
}

// "1.5e-72" for {15, -73}: the shortest scientific text of the decimal; "0" for zero, and no
// exponent where it is 0 ("1" among "1e-100" and "1e100").
std::string ScientificText(Decimal d, char separator) {
    if (d.Mantissa == 0)
        return "0";
    std::string digits;
    AppendInteger(digits, Magnitude(d.Mantissa));
    int exponent = d.Exponent;
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    exponent += static_cast<int>(digits.size()) - 1;
    std::string text = d.Mantissa < 0 ? "-" : "";
    text += digits[0];
    if (digits.size() > 1) {
        text += separator;
        text.append(digits, 1);
    }
    if (exponent != 0) {
        text += 'e';
        AppendInteger(text, exponent);
    }
    return text;
}

struct Placed {
    std::vector<Decimal> decimals;
    std::vector<double> values;
    std::vector<int> ranks;

    void Add(Decimal d, double v, int rank = 0) {
        if (!values.empty() && v <= values.back())
            return;  // two decimals closer than the doubles can tell apart
        decimals.push_back(d);
        values.push_back(v);
        ranks.push_back(rank);
    }
};

// One notation for the whole axis: fixed while short, else each tick's shortest scientific text.
void WriteLabels(AxisLayout& a, const Placed& placed, char separator) {
    std::vector<std::string> fixed, scientific;
    bool fixedPossible = true;
    std::size_t widestFixed = 0, widestScientific = 0;
    for (const Decimal& d : placed.decimals) {
        scientific.push_back(ScientificText(d, separator));
        widestScientific = std::max(widestScientific, scientific.back().size());
        // Beyond a dozen zeros either way fixed notation is never the shorter.
        fixedPossible = fixedPossible && d.Exponent >= -12 && d.Exponent <= 12;
        if (fixedPossible) {
            fixed.push_back(FixedText(d, separator));
            widestFixed = std::max(widestFixed, fixed.back().size());
        }
    }
    const bool useFixed = fixedPossible && widestFixed <= std::max(ShortFixed, widestScientific);
    a.Ticks.clear();
    for (std::size_t k = 0; k < placed.values.size(); ++k)
        a.Ticks.push_back({placed.values[k], useFixed ? fixed[k] : scientific[k], placed.ranks[k]});
}

// A round step: Factor (1, 2 or 5) x 10^Exponent, between the smallest subnormal and 1e308.
struct Step {
    int Factor = 1;
    int Exponent = 0;
};

Step Clamped(Step s) {
    if (s.Exponent < -324 || (s.Exponent == -324 && s.Factor < 5))
        return {5, -324};
    if (s.Exponent > 308 || (s.Exponent == 308 && s.Factor > 1))
        return {1, 308};
    return s;
}

bool IsFinest(Step s) { return s.Exponent == -324 && s.Factor == 5; }

// The smallest round step not below raw (raw > 0 and finite). Worked out in the logarithm, so
// that no power of ten below the subnormals or above the largest double is ever formed.
Step RoundStepAbove(double raw) {
    const double l = std::log10(raw);
    int exponent = static_cast<int>(std::floor(l));
    const double scaled = std::pow(10.0, l - exponent);  // in [1, 10)
    constexpr double slack = 1e-9;                       // a raw step of 0.2 is a step of 2 x 10^-1
    int factor = 1;
    if (scaled > 5.0 + slack) {
        exponent += 1;
    } else if (scaled > 2.0 + slack) {
        factor = 5;
    } else if (scaled > 1.0 + slack) {
        factor = 2;
    }
    return Clamped({factor, exponent});
}

Step Finer(Step s) {
    if (s.Factor == 5)
        return Clamped({2, s.Exponent});
    if (s.Factor == 2)
        return Clamped({1, s.Exponent});
    return Clamped({5, s.Exponent - 1});
}

// The multiples of the step within lo..hi.
Placed MultiplesOf(Step s, double lo, double hi) {
    Placed placed;
    const std::optional<double> step = ValueOf({s.Factor, s.Exponent});
    if (!step)
        return placed;
    // One more multiple either way than the quotients say, since they are rounded; the values
    // decide which lie within lo..hi.
    const double first = std::ceil(lo / *step) - 1.0;
    const double last = std::floor(hi / *step) + 1.0;
    // The mantissas k x Factor must stay exact integers.
    constexpr double exact = 1e15;
    if (!(std::abs(first) < exact && std::abs(last) < exact && last - first < MostTicks))
        return placed;
    for (double k = first; k <= last; k += 1.0) {
        const Decimal d{static_cast<std::int64_t>(k) * s.Factor, s.Exponent};
        const std::optional<double> v = ValueOf(d);
        if (v && *v >= lo && *v <= hi)
            placed.Add(d, *v);
    }
    return placed;
}

// Round steps for lo < hi, at most about intervals of them, and never fewer than two ticks
// while a finer step exists (for whole numbers, one of at least 1).
Placed LinearTicks(double lo, double hi, int intervals, bool wholeNumbers = false) {
    const double n = std::max(intervals, 2);
    const double span = hi - lo;
    // A span beyond the largest double (-1e308..1e308) is divided before it is formed.
    double raw = std::isfinite(span) ? span / n : hi / n - lo / n;
    raw = std::max(raw, wholeNumbers ? 1.0 : Smallest);
    Step s = RoundStepAbove(raw);
    Placed placed = MultiplesOf(s, lo, hi);
    while (placed.values.size() < 2 && !IsFinest(s) && !(wholeNumbers && s.Exponent == 0 && s.Factor == 1)) {
        s = Finer(s);
        placed = MultiplesOf(s, lo, hi);
    }
    return placed;
}

// lo..hi as a linear axis shows it: a range too narrow to tell its ends apart is widened by
// 10 % of its value each way (to -1..1 around zero).
void SetLinearRange(AxisLayout& a, double lo, double hi) {
    const double span = hi - lo;
    const double magnitude = std::max(std::abs(lo), std::abs(hi));
    if (std::isfinite(span) && span <= magnitude * SameValue) {
        const double mid = lo + span / 2;
        if (mid == 0.0) {
            lo = -1.0;
            hi = 1.0;
        } else {
            // A subnormal value has too few digits for a tenth of it: its whole size either way.
            const double delta = std::abs(mid) < Normal ? std::abs(mid) : std::abs(mid) * 0.1;
            lo = mid < -Largest + delta ? -Largest : mid - delta;
            hi = mid > Largest - delta ? Largest : mid + delta;
        }
    }
    a.Lo = lo;
    a.Hi = hi;
}

// Round mantissas times the decades within loLog..hiLog (less than two decades apart): 1, 1.2,
// 1.5, 2, 2.5, 3, 4, 5, 6 and 8, ranked (decade, 5, 2, 3, 4, 1.5, 6, 8, 2.5, 1.2; the outermost
// two before all), and no more than n of them, those of the lowest rank.
Placed RoundMantissas(double loLog, double hiLog, int n) {
    constexpr double slack = 1e-9;
    struct Candidate {
        Decimal decimal;
        double value;
        int rank;
    };
    struct Mantissa {
        int digits;
        int exponent;  // of the digits' last place, from the decade's
        int rank;
    };
    constexpr Mantissa Mantissas[] = {{1, 0, 0}, {12, -1, 9}, {15, -1, 5}, {2, 0, 2}, {25, -1, 8},
                                      {3, 0, 3}, {4, 0, 4},   {5, 0, 1},   {6, 0, 6}, {8, 0, 7}};
    std::vector<Candidate> candidates;
    for (int d = static_cast<int>(std::floor(loLog)); d <= static_cast<int>(std::ceil(hiLog)); ++d)
        for (const Mantissa& m : Mantissas) {
            const Decimal decimal{m.digits, d + m.exponent};
            const double logValue = d + std::log10(m.digits * std::pow(10.0, m.exponent));
            if (logValue < loLog - slack || logValue > hiLog + slack)
                continue;
            if (const std::optional<double> v = ValueOf(decimal))
                if (candidates.empty() || *v > candidates.back().value)
                    candidates.push_back({decimal, *v, m.rank});
        }
    if (candidates.size() >= 2) {
        candidates.front().rank = -1;
        candidates.back().rank = -1;
    }
    std::vector<std::size_t> order(candidates.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return candidates[a].rank < candidates[b].rank; });
    order.resize(std::min(order.size(), static_cast<std::size_t>(std::max(n, 2))));
    std::sort(order.begin(), order.end());
    Placed placed;
    for (const std::size_t k : order)
        placed.Add(candidates[k].decimal, candidates[k].value, candidates[k].rank);
    return placed;
}

const double LogSmallest = std::log10(Smallest);
const double LogLargest = std::log10(Largest);

// Decades, or every second, fifth, tenth ... decade when there are more than intervals of them;
// with 2 and 5 times each decade when there are few. Less than a decade apart: round linear steps.
Placed LogTicks(AxisLayout& a, double lo, double hi, int intervals) {
    const int n = std::max(intervals, 2);
    double loLog = std::log10(lo);
    double hiLog = std::log10(hi);
    if (hi - lo <= hi * SameValue) {
        loLog -= 1.0;
        hiLog += 1.0;
    }
    loLog = std::max(loLog, LogSmallest);
    hiLog = std::min(hiLog, LogLargest);
    a.Lo = loLog;
    a.Hi = hiLog;
    if (hiLog - loLog < 1.0) {
        // Round linear steps would crowd towards the high end; round mantissas spread evenly
        // enough, where at least three of them fall within the range.
        Placed placed = RoundMantissas(loLog, hiLog, n);
        return placed.values.size() >= 3 ? placed : LinearTicks(a.Min(), a.Max(), n);
    }

    constexpr double slack = 1e-9;  // decades: the logarithm of a power of ten may miss the integer
    const int firstDecade = static_cast<int>(std::ceil(loLog - slack));
    const int lastDecade = static_cast<int>(std::floor(hiLog + slack));
    const int decades = lastDecade - firstDecade + 1;
    auto inRange = [&](double logValue) { return logValue >= loLog - slack && logValue <= hiLog + slack; };
    Placed placed;
    if (decades * 3 <= n) {
        for (int d = firstDecade - 1; d <= lastDecade; ++d)
            for (const int f : {1, 2, 5})
                if (inRange(d + std::log10(f)))
                    if (const std::optional<double> v = ValueOf({f, d}))
                        placed.Add({f, d}, *v, f == 1 ? 0 : f == 5 ? 1 : 2);
        // Over less than two decades, 1, 2 and 5 may leave an end far from any label.
        const double span = hiLog - loLog;
        const bool bareEnd = placed.values.size() < 2 || std::log10(placed.values.front()) - loLog > span * 0.15 ||
                             hiLog - std::log10(placed.values.back()) > span * 0.15;
        if (bareEnd && span < 2.0) {
            Placed finer = RoundMantissas(loLog, hiLog, n);
            if (finer.values.size() > placed.values.size())
                return finer;
        }
        return placed;
    }
    int every = 1;
    for (const int candidate : {1, 2, 5, 10, 20, 50, 100, 200, 500}) {
        every = candidate;
        if ((decades + candidate - 1) / candidate <= n)
            break;
    }
    for (int d = firstDecade; d <= lastDecade; ++d)
        if (((d % every) + every) % every == 0)
            if (const std::optional<double> v = ValueOf({1, d}))
                placed.Add({1, d}, *v);
    return placed;
}

}  // namespace

bool AxisLayout::Shows(double v) const { return std::isfinite(v) && (!Logarithmic || v > 0.0); }

double AxisLayout::Fraction(double v) const {
    if (Logarithmic)
        return (std::log10(v) - Lo) / (Hi - Lo);
    const double span = Hi - Lo;
    if (std::isfinite(span))
        return (v - Lo) / span;
    return (v / 2 - Lo / 2) / (Hi / 2 - Lo / 2);
}

double AxisLayout::Min() const { return Logarithmic ? std::max(std::pow(10.0, Lo), Smallest) : Lo; }
double AxisLayout::Max() const { return Logarithmic ? std::min(std::pow(10.0, Hi), Largest) : Hi; }

AxisLayout PlaceAxisTicks(double lo, double hi, bool logarithmic, int maxTicks, char decimalSeparator,
                          bool wholeNumbers) {
    AxisLayout a;
    a.Logarithmic = logarithmic;
    a.HasData = true;
    if (lo > hi)
        std::swap(lo, hi);
    Placed placed;
    if (logarithmic) {
        placed = LogTicks(a, lo, hi, maxTicks);
    } else if (wholeNumbers && hi - lo < 2.0 && std::abs(lo) < 1e15 && std::abs(hi) < 1e15) {
        // Counts that barely vary: one whole number either side keeps two ticks in view.
        a.Lo = lo - 1.0;
        a.Hi = hi + 1.0;
        placed = LinearTicks(a.Lo, a.Hi, maxTicks, true);
    } else {
        SetLinearRange(a, lo, hi);
        placed = LinearTicks(a.Lo, a.Hi, maxTicks, wholeNumbers && std::abs(lo) < 1e15 && std::abs(hi) < 1e15);
    }
    WriteLabels(a, placed, decimalSeparator);
    return a;
}

}  // namespace chart
