// The plot's layout without a display: ticks and labels for any finite range, linear and
// logarithmic, checked as properties over adversarial and random ranges, and the label forms a
// reader sees. Text widths come from a fixed-pitch stand-in for the font.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/chart/plot_layout.h"
#include "platform/chart/tchart.h"

namespace chart {
namespace {

constexpr int CharWidth = 7;  // wider than the window's font, so the width bound is not flattered
constexpr double Largest = std::numeric_limits<double>::max();
constexpr double Tiny = std::numeric_limits<double>::denorm_min();
constexpr double Normal = std::numeric_limits<double>::min();

TextMetrics FixedPitch() {
    TextMetrics m;
    m.TextWidth = [](std::string_view text) { return static_cast<int>(text.size()) * CharWidth; };
    m.LineHeight = 13;
    m.AverageCharWidth = CharWidth;
    return m;
}

// The room the window's chart leaves for its plot, beside the legend.
constexpr LayoutRect Room{15, 19, 350, 303};
constexpr int ChartWidth = 465;

// A label read back as a number, with the chart's separator.
long double ReadBack(std::string label, char separator) {
    std::replace(label.begin(), label.end(), separator, '.');
    double v = std::numeric_limits<double>::quiet_NaN();
    const auto [end, ec] = std::from_chars(label.data(), label.data() + label.size(), v);
    EXPECT_TRUE(ec == std::errc() && end == label.data() + label.size()) << "unreadable label '" << label << "'";
    return v;
}

// The properties every axis has, whatever its range: lo..hi is the data it must span. Long double
// arithmetic (a 15-bit exponent) so that neither the differences of huge ticks overflow nor those
// of subnormal ones round.
void ExpectGoodAxis(const AxisLayout& a, double lo, double hi, char separator, bool labelled) {
    SCOPED_TRACE(testing::Message() << "range " << lo << " .. " << hi << (a.Logarithmic ? " log" : " linear"));
    ASSERT_TRUE(std::isfinite(a.Lo) && std::isfinite(a.Hi));
    ASSERT_LT(a.Lo, a.Hi);
    ASSERT_GE(a.Ticks.size(), 2u);
    // The axis spans the data, exactly unless the data are one value (which sits inside).
    EXPECT_GE(a.Fraction(lo), -1e-9);
    EXPECT_LE(a.Fraction(hi), 1 + 1e-9);
    const long double span = static_cast<long double>(hi) - lo;
    if (span > 1e-6L * std::max(std::abs(static_cast<long double>(lo)), std::abs(static_cast<long double>(hi)))) {
        EXPECT_LE(a.Fraction(lo), 1e-9);
        EXPECT_GE(a.Fraction(hi), 1 - 1e-9);
    }
    std::set<std::string> labels;
    auto coord = [&](long double v) { return a.Logarithmic ? std::log10(v) : v; };
    const long double step = coord(a.Ticks[1].Value) - coord(a.Ticks[0].Value);
    for (std::size_t k = 0; k < a.Ticks.size(); ++k) {
        const AxisTick& t = a.Ticks[k];
        ASSERT_TRUE(std::isfinite(t.Value));
        const double f = a.Fraction(t.Value);
        EXPECT_TRUE(f >= -1e-9 && f <= 1 + 1e-9) << "tick " << t.Value << " outside the axis";
        if (k > 0) {
            EXPECT_GT(t.Value, a.Ticks[k - 1].Value) << "label " << t.Label;
        }
        if (!labelled)
            continue;
        EXPECT_FALSE(t.Label.empty());
        EXPECT_TRUE(labels.insert(t.Label).second) << "label '" << t.Label << "' twice";
        EXPECT_LE(static_cast<int>(t.Label.size()) * CharWidth, ChartWidth / 4) << t.Label;
        EXPECT_EQ(t.Label.find(separator == '.' ? ',' : '.'), std::string::npos) << t.Label;
        const long double back = ReadBack(t.Label, separator);
        if (a.Logarithmic)
            EXPECT_LE(std::abs(back - t.Value), std::abs(t.Value) * 1e-9L) << t.Label;
        else
            EXPECT_LE(std::abs(back - t.Value), step / 2) << t.Label << " for " << t.Value;
    }
    // No stretch of the axis is left without a tick: the ends are within a step of the outer ticks
    // (on a linear axis; decades may leave up to a decade at either end).
    const long double reach = a.Logarithmic ? std::max<long double>(step, 1.0L) : step;
    EXPECT_LE(coord(a.Ticks.front().Value) - static_cast<long double>(a.Lo), reach * 1.0001L);
    EXPECT_LE(static_cast<long double>(a.Hi) - coord(a.Ticks.back().Value), reach * 1.0001L);
}

// A chart whose points span lo..hi on both axes, with the window's shallow 3-D box.
void FillChart(TChart& c, double lo, double hi) {
    c.Chart3DPercent = 5;
    c.View3DOptions.Elevation = 343;
    c.View3DOptions.Zoom = 101;
    auto& s = c.AddSeries(std::make_unique<TLineSeries>());
    s.AddXY(lo, lo, "", clRed);
    s.AddXY(hi, hi, "", clRed);
}

struct Range {
    double lo;
    double hi;
};

const Range Adversarial[] = {
    {0, 1},
    {-1, 1},
    {0, 0},
    {5, 5},
    {-5, -5},
    {0.1, 0.3},
    {1e-300, 1e300},
    {-1e300, 1e300},
    {-Largest, Largest},
    {Largest, Largest},
    {-Largest, -Largest},
    {0, Largest},
    {Largest / 2, Largest},
    {0, Tiny},
    {Tiny, Tiny},
    {Tiny, 3 * Tiny},
    {-Tiny, Tiny},
    {0, Normal},
    {Normal, 2 * Normal},
    {1e-72, 1.5e-72},
    {0, 1e-72},
    {-1e-72, 0},
    {1, 1 + 1e-15},
    {1e6, 1e6 + 0.5},
    {1e8, 1e8 + 10},
    {0.9999999, 1},
    {-2.5, 1.25},
    {123456789, 987654321},
    {-1e-5, 3e-5},
    {1e15, 1e16},
};

TEST(PlotLayout, LinearTicksAreRoundCoverTheDataAndReadBack) {
    std::mt19937_64 random(20240531);
    std::vector<Range> ranges(std::begin(Adversarial), std::end(Adversarial));
    std::uniform_real_distribution<double> exponent(-320, 307);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int k = 0; k < 1500; ++k) {
        const double scale = std::pow(10.0, exponent(random));
        double a = unit(random) * scale, b = unit(random) * scale;
        if (k % 3 == 0)
            b = a + std::abs(a) * std::pow(10.0, -exponent(random) / 40);  // narrow, relative to its size
        if (!std::isfinite(a) || !std::isfinite(b))
            continue;
        ranges.push_back({std::min(a, b), std::max(a, b)});
    }
    for (const char separator : {'.', ','}) {
        for (const Range& r : ranges) {
            TChart c;
            c.DecimalSeparator = separator;
            FillChart(c, r.lo, r.hi);
            const PlotLayout layout = LayOutPlot(c, Room, FixedPitch(), ChartWidth);
            ASSERT_TRUE(layout.Drawable);
            ExpectGoodAxis(layout.Y, r.lo, r.hi, separator, true);
            ExpectGoodAxis(layout.X, r.lo, r.hi, separator, true);
            // The plot keeps most of the room; less only beside labels of a dozen digits.
            const bool shortLabels = layout.Y.LabelWidth <= 8 * CharWidth;
            EXPECT_GE(layout.Plot.Width * layout.Plot.Height, Room.Width * Room.Height * (shortLabels ? 6 : 4) / 10)
                << r.lo << " .. " << r.hi << ": labels " << layout.Y.LabelWidth << " pixels wide";
            if (HasFailure())
                return;
        }
    }
}

TEST(PlotLayout, LogarithmicTicksAreDecadesCoverTheDataAndReadBack) {
    std::mt19937_64 random(7);
    std::vector<Range> ranges = {{1, 10},          {1e-3, 1e3},      {2, 3},          {5, 5},
                                 {Tiny, Tiny},     {Tiny, Largest},  {1e-300, 1e300}, {Largest, Largest},
                                 {0.25, 0.5},      {1e-72, 1.5e-72}, {0.01, 0.0625},  {1, 1 + 1e-12},
                                 {9.9e-5, 1.01e-4}};
    std::uniform_real_distribution<double> exponent(-323, 308);
    for (int k = 0; k < 1500; ++k) {
        const double a = std::pow(10.0, exponent(random)), b = std::pow(10.0, exponent(random));
        if (a > 0 && b > 0 && std::isfinite(a) && std::isfinite(b))
            ranges.push_back({std::min(a, b), std::max(a, b)});
    }
    for (const Range& r : ranges) {
        TChart c;
        c.LeftAxis.Logarithmic = true;
        c.BottomAxis.Logarithmic = true;
        FillChart(c, r.lo, r.hi);
        const PlotLayout layout = LayOutPlot(c, Room, FixedPitch(), ChartWidth);
        ASSERT_TRUE(layout.Drawable);
        ExpectGoodAxis(layout.Y, r.lo, r.hi, '.', true);
        ExpectGoodAxis(layout.X, r.lo, r.hi, '.', true);
        if (HasFailure())
            return;
    }
}

std::vector<std::string> Labels(const AxisLayout& a) {
    std::vector<std::string> labels;
    for (const AxisTick& t : a.Ticks)
        labels.push_back(t.Label);
    return labels;
}

// What a reader sees: fixed notation for ordinary magnitudes, each tick's shortest scientific
// text for tiny and huge ones, the chart's separator, decades on a logarithmic axis.
TEST(PlotLayout, LabelsReadAsAPersonWouldWriteThem) {
    const struct {
        double lo, hi;
        bool log;
        int maxTicks;
        char separator;
        std::vector<std::string> labels;
    } cases[] = {
        {0, 1, false, 5, '.', {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
        {0, 1, false, 2, ',', {"0,0", "0,5", "1,0"}},
        {-40, 20, false, 3, '.', {"-40", "-20", "0", "20"}},
        {0, 1e-72, false, 2, '.', {"0", "5e-73", "1e-72"}},
        {1e-72, 2e-72, false, 2, ',', {"1e-72", "1,5e-72", "2e-72"}},
        {0, 3e10, false, 3, '.', {"0", "1e10", "2e10", "3e10"}},
        {0, 0.0004, false, 2, '.', {"0.0000", "0.0002", "0.0004"}},
        {1e8, 1e8 + 1000, false, 2, '.', {"100000000", "100000500", "100001000"}},
        {0, 0, false, 2, '.', {"-1", "0", "1"}},  // a single value sits mid-axis
        {5, 5, false, 2, '.', {"4.5", "5.0", "5.5"}},  // in a range of +-10 % of it
        {-5, -5, false, 2, ',', {"-5,5", "-5,0", "-4,5"}},
        {0.001, 1000, true, 10, '.', {"0.001", "0.01", "0.1", "1", "10", "100", "1000"}},
        {1e-9, 1e-6, true, 10, '.', {"1e-9", "1e-8", "1e-7", "1e-6"}},
        {1e-300, 1e300, true, 10, '.', {"1e-300", "1e-200", "1e-100", "1", "1e100", "1e200", "1e300"}},
        {1, 10, true, 10, ',', {"1", "2", "5", "10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << " .. " << c.hi << (c.log ? " log" : ""));
        EXPECT_EQ(Labels(PlaceAxisTicks(c.lo, c.hi, c.log, c.maxTicks, c.separator)), c.labels);
    }
}

// The axes span the points of every series, not those of the last one that holds any.
TEST(PlotLayout, AxesSpanEverySeries) {
    TChart c;
    auto& high = c.AddSeries(std::make_unique<TLineSeries>());
    auto& low = c.AddSeries(std::make_unique<TLineSeries>());
    c.AddSeries(std::make_unique<TLineSeries>());  // an empty series last
    high.AddXY(-7, 100, "", clRed);
    low.AddXY(2, 1, "", clLime);
    low.AddXY(3, 2, "", clLime);
    const PlotLayout layout = LayOutPlot(c, Room, FixedPitch(), ChartWidth);
    EXPECT_LE(layout.X.Min(), -7);
    EXPECT_GE(layout.X.Max(), 3);
    EXPECT_LE(layout.Y.Min(), 1);
    EXPECT_GE(layout.Y.Max(), 100);
}

// Values a logarithmic axis cannot show are left out of its range; none at all leaves a default.
TEST(PlotLayout, LogarithmicAxisSkipsValuesThatAreNotPositive) {
    TChart c;
    c.LeftAxis.Logarithmic = true;
    auto& s = c.AddSeries(std::make_unique<TPointSeries>());
    for (const double y : {-5.0, 0.0, 1e-3, 10.0})
        s.AddXY(1, y, "", clRed);
    const PlotLayout layout = LayOutPlot(c, Room, FixedPitch(), ChartWidth);
    EXPECT_DOUBLE_EQ(layout.Y.Min(), 1e-3);
    EXPECT_DOUBLE_EQ(layout.Y.Max(), 10.0);
    EXPECT_FALSE(layout.Y.Shows(0.0));
    EXPECT_FALSE(layout.Y.Shows(-5.0));
    EXPECT_TRUE(layout.X.Shows(-5.0));  // the linear axis shows any finite value

    TChart none;
    none.LeftAxis.Logarithmic = true;
    none.AddSeries(std::make_unique<TPointSeries>()).AddXY(1, -1, "", clRed);
    const PlotLayout empty = LayOutPlot(none, Room, FixedPitch(), ChartWidth);
    EXPECT_FALSE(empty.Y.HasData);
    EXPECT_GE(empty.Y.Ticks.size(), 2u);
}

// Titles take a line beside their axis; a chart too small for its labels keeps its ticks only.
TEST(PlotLayout, TitlesTakeRoomAndLabelsNeverCrowdASmallChart) {
    TChart c;
    FillChart(c, 0, 1);
    const PlotLayout plain = LayOutPlot(c, Room, FixedPitch(), ChartWidth);
    c.LeftAxis.Title = "error";
    c.BottomAxis.Title = "h";
    const PlotLayout titled = LayOutPlot(c, Room, FixedPitch(), ChartWidth);
    EXPECT_GT(titled.Plot.Left, plain.Plot.Left);
    EXPECT_LT(titled.Plot.Bottom(), plain.Plot.Bottom());
    EXPECT_LT(titled.LeftTitle.Left + titled.LeftTitle.Width, titled.Plot.Left);
    EXPECT_GT(titled.BottomTitle.Top, titled.Plot.Bottom());
    EXPECT_EQ(plain.LeftTitle.Width, 0);

    TChart narrow;
    FillChart(narrow, 1e-72, 1.234567e-72);
    const LayoutRect small{0, 0, 100, 120};
    const PlotLayout tight = LayOutPlot(narrow, small, FixedPitch(), small.Width);
    for (const AxisLayout* a : {&tight.X, &tight.Y}) {
        EXPECT_GE(a->Ticks.size(), 2u);
        for (const AxisTick& t : a->Ticks)
            EXPECT_LE(static_cast<int>(t.Label.size()) * CharWidth, small.Width / 4) << t.Label;
    }
}

// A logarithmic axis over less than a decade, or over a few, in a figure's room: its labels never
// touch, and a label stands near each end (the finest grid's h of a study, at the left, included).
TEST(PlotLayout, LogarithmicLabelsNeverTouchAndReachBothEnds) {
    const Range ranges[] = {{0.0547, 0.438}, {0.03, 0.9}, {2.8e-3, 4.9e-2}, {1.5, 2.5}, {0.11, 0.44}, {1e-3, 0.5}};
    const LayoutRect room{40, 30, 500, 400};
    for (const Range& r : ranges) {
        for (const double padding : {0.0, 0.04}) {
            SCOPED_TRACE(testing::Message() << r.lo << " .. " << r.hi << ", padding " << padding);
            TChart c;
            c.BottomAxis.Logarithmic = true;
            c.LeftAxis.Logarithmic = true;
            c.BottomAxis.Padding = c.LeftAxis.Padding = padding;
            FillChart(c, r.lo, r.hi);
            const PlotLayout layout = LayOutPlot(c, room, FixedPitch(), 640);
            ASSERT_TRUE(layout.Drawable);
            if (padding == 0.0) {  // a padded axis spans more than the data, by design
                ExpectGoodAxis(layout.X, r.lo, r.hi, '.', true);
                ExpectGoodAxis(layout.Y, r.lo, r.hi, '.', true);
            }
            const struct {
                const AxisLayout& axis;
                int length;
                bool across;  // labels side by side, else one above the other
            } axes[] = {{layout.X, layout.Plot.Width, true}, {layout.Y, layout.Plot.Height, false}};
            for (const auto& a : axes) {
                ASSERT_GE(a.axis.Ticks.size(), 2u);
                for (std::size_t k = 1; k < a.axis.Ticks.size(); ++k) {
                    const double gap =
                        (a.axis.Fraction(a.axis.Ticks[k].Value) - a.axis.Fraction(a.axis.Ticks[k - 1].Value)) *
                        a.length;
                    const double room =
                        a.across ? (a.axis.Ticks[k].Label.size() + a.axis.Ticks[k - 1].Label.size()) * CharWidth / 2.0
                                 : 13.0;
                    EXPECT_GT(gap, room) << a.axis.Ticks[k - 1].Label << " and " << a.axis.Ticks[k].Label << " touch";
                }
                EXPECT_LT(a.axis.Fraction(a.axis.Ticks.front().Value), 0.2) << a.axis.Ticks.front().Label;
                EXPECT_GT(a.axis.Fraction(a.axis.Ticks.back().Value), 0.8) << a.axis.Ticks.back().Label;
            }
        }
    }
}

// A figure's padding keeps every point, and the mark drawn at it, off the frame: one value, a
// single step and a range alike.
TEST(PlotLayout, PaddingKeepsThePointsAndTheirMarksOffTheFrame) {
    for (const Range& r : {Range{0.4, 0.4}, Range{0.2, 0.5}, Range{1e-3, 1e-1}})
        for (const bool logarithmic : {false, true}) {
            SCOPED_TRACE(testing::Message() << r.lo << " .. " << r.hi << (logarithmic ? " log" : ""));
            TChart c;
            c.View3D = false;
            c.BottomAxis.Logarithmic = c.LeftAxis.Logarithmic = logarithmic;
            c.BottomAxis.Padding = c.LeftAxis.Padding = 0.04;
            auto& s = c.AddSeries(std::make_unique<TLineSeries>());
            s.Pointer.Visible = true;
            s.Pointer.HorizSize = s.Pointer.VertSize = 3;
            s.AddXY(r.lo, r.lo, "", clRed);
            s.AddXY(r.hi, r.hi, "", clRed);
            const PlotLayout f = LayOutPlot(c, {40, 30, 500, 400}, FixedPitch(), 640);
            for (const double v : {r.lo, r.hi}) {
                EXPECT_GT(f.XPixel(v) - 3, f.Plot.Left + 1);
                EXPECT_LT(f.XPixel(v) + 3, f.Plot.Right() - 1);
                EXPECT_GT(f.YPixel(v) - 3, f.Plot.Top + 1);
                EXPECT_LT(f.YPixel(v) + 3, f.Plot.Bottom() - 1);
            }
        }
}


// Ticks of an axis that counts (iterations) fall on whole numbers only, at least two of them,
// however few or many the counts; without the flag the same range has fractional ticks.
TEST(PlotLayout, WholeNumberAxesTickAtWholeNumbersOnly) {
    const Range ranges[] = {{0.92, 3.08}, {1, 1}, {0.96, 2.04}, {1, 5}, {-0.2, 40.2}, {1, 10000}, {3, 4}};
    for (const Range& r : ranges)
        for (const int maxTicks : {2, 6, 16, 40}) {
            SCOPED_TRACE(testing::Message() << r.lo << " .. " << r.hi << ", " << maxTicks << " ticks");
            const AxisLayout a = PlaceAxisTicks(r.lo, r.hi, false, maxTicks, ',', true);
            ASSERT_GE(a.Ticks.size(), 2u);
            EXPECT_LE(a.Min(), r.lo);
            EXPECT_GE(a.Max(), r.hi);
            for (const AxisTick& t : a.Ticks) {
                EXPECT_EQ(t.Value, std::round(t.Value)) << t.Label;
                EXPECT_EQ(t.Label.find(','), std::string::npos) << t.Label;
            }
        }
    // The iterations of a figure, 1 to 3, padded: 1, 2 and 3 where a plain axis shows 1.0, 1.2 ...
    EXPECT_EQ(Labels(PlaceAxisTicks(0.92, 3.08, false, 16, '.', true)), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_NE(Labels(PlaceAxisTicks(0.92, 3.08, false, 16, '.', false)), (std::vector<std::string>{"1", "2", "3"}));

    // Through the chart's axis setting.
    TChart c;
    c.BottomAxis.WholeNumbers = true;
    c.BottomAxis.Padding = 0.04;
    FillChart(c, 1, 3);
    for (const AxisTick& t : LayOutPlot(c, Room, FixedPitch(), ChartWidth).X.Ticks)
        EXPECT_EQ(t.Value, std::round(t.Value)) << t.Label;
}

// The ranks a crowded logarithmic axis keeps its labels by: the ends first, then decades, then 5,
// 2, 3, 4, 1.5, 6, 8, 2.5 and 1.2 times a decade; within a decade or two, decades, 5 and 2.
TEST(PlotLayout, LogarithmicTicksAreRankedByHowRoundTheyAre) {
    const AxisLayout within = PlaceAxisTicks(0.11, 0.95, true, 20, '.');
    const std::map<std::string, int> expected = {{"0.12", -1}, {"0.15", 5}, {"0.2", 2}, {"0.25", 8}, {"0.3", 3},
                                                 {"0.4", 4},   {"0.5", 1},  {"0.6", 6}, {"0.8", -1}};
    std::map<std::string, int> ranks;
    for (const AxisTick& t : within.Ticks)
        ranks[t.Label] = t.Rank;
    EXPECT_EQ(ranks, expected);

    const AxisLayout decades = PlaceAxisTicks(0.01, 10, true, 20, '.');
    for (const AxisTick& t : decades.Ticks) {
        const char first = t.Label[t.Label.find_first_not_of("0.")];
        EXPECT_EQ(t.Rank, first == '1' ? 0 : first == '5' ? 1 : 2) << t.Label;
    }
}

// A crowded axis drops a label only where it would come within the gap of a kept one, and of two
// that clash keeps the one of lower rank; the ends and the decades stay whatever they clash with.
TEST(PlotLayout, CrowdedLabelsGiveWayByRankAtTheGapsDistance) {
    // Labels 10 pixels wide along an axis of 1000 pixels over 0..3 in log10 (1 to 1000), so that
    // log10(v) * 1000 / 3 is a tick's pixel; the gap is 12, so centres 22 pixels apart just clear.
    auto axis = [](std::vector<AxisTick> ticks) {
        AxisLayout a;
        a.Logarithmic = true;
        a.Lo = 0.0;
        a.Hi = 3.0;
        a.Ticks = std::move(ticks);
        a.LabelWidth = 10;
        return a;
    };
    auto at = [](double pixel) { return std::pow(10.0, pixel * 3.0 / 1000.0); };
    auto labels = [](const AxisLayout& a) {
        std::vector<std::string> kept;
        for (const AxisTick& t : a.Ticks)
            kept.push_back(t.Label);
        return kept;
    };
    const auto size = [](const std::string&) { return 10; };
    const struct {
        std::vector<AxisTick> ticks;
        std::vector<std::string> kept;
    } cases[] = {
        // 22 pixels apart clear one another; 21 do not, and the lower rank (5 before 2) stays.
        {{{at(0), "end", -1}, {at(300), "five", 1}, {at(322), "two", 2}, {at(999), "end2", -1}},
         {"end", "five", "two", "end2"}},
        {{{at(0), "end", -1}, {at(300), "five", 1}, {at(321), "two", 2}, {at(999), "end2", -1}},
         {"end", "five", "end2"}},
        {{{at(0), "end", -1}, {at(300), "two", 2}, {at(321), "five", 1}, {at(999), "end2", -1}},
         {"end", "five", "end2"}},
        // A decade stays beside an end it clashes with; a 3 between two kept labels gives way.
        {{{at(0), "end", -1}, {at(10), "decade", 0}, {at(500), "five", 1}, {at(515), "three", 3}, {at(999), "end2", -1}},
         {"end", "decade", "five", "end2"}},
        // Nothing clashes: every label stays.
        {{{at(0), "a", -1}, {at(100), "b", 8}, {at(200), "c", 9}, {at(999), "d", -1}}, {"a", "b", "c", "d"}},
    };
    for (const auto& c : cases) {
        AxisLayout a = axis(c.ticks);
        ThinCrowdedLabels(a, 1000, 12, size);
        EXPECT_EQ(labels(a), c.kept);
    }
}

// A figure's chart, as lumbra-cli sets one up: white and flat, a border of 4, line symbols in the
// legend (one of them a key without points), titled axes and a title as long as the solution
// figure's.
void SetUpFigureChart(TChart& c, const std::string& title, int entries) {
    c.View3D = false;
    c.BevelOuter = bvNone;
    c.BorderWidth = 4;
    c.Legend.LineSymbols = true;
    c.Title.Text.Add(title);
    c.BottomAxis.Title = "x";
    c.LeftAxis.Title = "u";
    c.BottomAxis.Padding = c.LeftAxis.Padding = 0.04;
    for (int k = 0; k < entries; ++k) {
        auto& s = c.AddSeries(std::make_unique<TLineSeries>());
        s.Title = k + 1 == entries ? "reference" : "t = 1." + std::to_string(k);
        if (k + 1 < entries)
            for (int j = 0; j <= 10; ++j)
                s.AddXY(-2.2 + 0.44 * j, 0.5 - 0.05 * std::abs(j - 5) - 0.01 * k, "", clRed);
    }
}

bool Inside(const LayoutRect& r, const LayoutRect& within) {
    return r.Left >= within.Left && r.Top >= within.Top && r.Right() <= within.Right() &&
           r.Bottom() <= within.Bottom();
}

bool Overlap(const LayoutRect& a, const LayoutRect& b) {
    return a.Left <= b.Right() && b.Left <= a.Right() && a.Top <= b.Bottom() && b.Top <= a.Bottom();
}

// At every size from 320 x 240 up, the whole title is shown within the chart (wrapped, no line
// wider than its room), the legend keeps clear of the chart's edge and of the plot with its
// labels, and a plot remains: at the right while that leaves the plot two thirds of the width,
// below it otherwise.
TEST(ChartLayout, TitleAndLegendFitAtEverySize) {
    const std::string title = "sigma = 2, sum-power conductivity, picard solver, N x M = 10 x 10, eps = 0.01";
    const std::string study = "Errors at t = 2: sigma = 2, mean-power conductivity, newton solver, "
                              "first grid N x M = 10 x 10, eps = 1e-09\nNo order guides: the errors do not fall with h";
    const struct {
        int width, height;
        std::string title;
        int entries;
        LegendPlace place;
        std::size_t titleLines;
    } cases[] = {
        {320, 240, title, 6, LegendPlace::Below, 2},   {400, 300, title, 6, LegendPlace::Right, 2},
        {640, 480, title, 6, LegendPlace::Right, 1},   {1600, 1200, title, 6, LegendPlace::Right, 1},
        {320, 240, study, 5, LegendPlace::Below, 5},   {640, 480, study, 5, LegendPlace::Right, 3},
        {320, 240, title, 9, LegendPlace::Below, 2},   {8192, 8192, title, 9, LegendPlace::Right, 1},
        {640, 480, std::string(120, 'w'), 2, LegendPlace::Right, 1},  // a word wider than the chart
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.entries << " entries: "
                                        << c.title);
        TChart chart;
        SetUpFigureChart(chart, c.title, c.entries);
        const LayoutRect outer{0, 0, c.width, c.height};
        const LayoutRect inner{4, 4, c.width - 8, c.height - 8};
        const ChartLayout layout = LayOutChart(chart, outer, inner, FixedPitch());

        // The title: every word of it, in order, on lines within the chart that fit their room.
        std::string shown, expected = c.title;
        std::replace(expected.begin(), expected.end(), '\n', ' ');
        for (const TitleLine& line : layout.Title) {
            EXPECT_TRUE(Inside(line.Rect, inner)) << line.Text;
            EXPECT_LE(static_cast<int>(line.Text.size()) * CharWidth * line.Scale, line.Rect.Width + 1e-9) << line.Text;
            EXPECT_LE(line.Rect.Bottom(), layout.PlotRoom.Top) << line.Text;
            shown += (shown.empty() ? "" : " ") + line.Text;
        }
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(layout.Title.size(), c.titleLines);

        // The legend and its shadow, clear of the edge, of the title and of the plot's room.
        EXPECT_EQ(layout.Legend, c.place);
        const LayoutRect& box = layout.LegendBox;
        const LayoutRect shadowed{box.Left, box.Top, box.Width + LegendShadow, box.Height + LegendShadow};
        EXPECT_TRUE(Inside(shadowed, {LegendEdge, LegendEdge, c.width - 2 * LegendEdge, c.height - 2 * LegendEdge}));
        EXPECT_FALSE(Overlap(shadowed, layout.PlotRoom));
        for (const TitleLine& line : layout.Title)
            EXPECT_FALSE(Overlap(shadowed, line.Rect)) << line.Text;
        ASSERT_EQ(layout.LegendEntries.size(), static_cast<std::size_t>(c.entries));
        for (const LegendEntry& e : layout.LegendEntries) {
            EXPECT_TRUE(Inside(e.Symbol, box)) << e.Text;
            EXPECT_TRUE(Inside(e.Label, box)) << e.Text;
            EXPECT_GE(e.Label.Width, static_cast<int>(e.Text.size()) * CharWidth) << e.Text;
            for (const LegendEntry& other : layout.LegendEntries) {
                if (&other != &e) {
                    EXPECT_FALSE(Overlap(e.Label, other.Label)) << e.Text << " on " << other.Text;
                }
            }
        }

        // The plot, its labels and titles, in the room they leave.
        const PlotLayout& plot = layout.Plot;
        ASSERT_TRUE(plot.Drawable);
        EXPECT_GE(plot.Plot.Height, c.height / 5);
        EXPECT_GE(plot.Plot.Width, c.width / 3);
        for (const LayoutRect& r : {plot.Plot, plot.LeftTitle, plot.BottomTitle})
            EXPECT_TRUE(Inside(r, layout.PlotRoom));
        EXPECT_LE(static_cast<int>(chart.LeftAxis.Title.size()) * CharWidth * plot.LeftTitleScale,
                  plot.LeftTitle.Height);
    }
}

// A logarithmic axis with nothing to place says so in the plot's place, naming the values by the
// axis' title; one value it can place, a linear axis, or a chart without points say nothing.
TEST(ChartLayout, NothingToDrawOnALogarithmicAxisIsSaid) {
    const struct {
        bool logarithmic;
        std::vector<double> ys;
        bool said;
    } cases[] = {
        {true, {0.0, 0.0, 0.0}, true},  {true, {0.0, -1.0}, true}, {true, {0.0, 1e-300}, false},
        {false, {0.0, 0.0}, false},     {true, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ys.size() << " points" << (c.logarithmic ? ", log" : ""));
        TChart chart;
        chart.LeftAxis.Logarithmic = c.logarithmic;
        chart.LeftAxis.Title = "error against the reference";
        auto& s = chart.AddSeries(std::make_unique<TLineSeries>());
        for (std::size_t k = 0; k < c.ys.size(); ++k)
            s.AddXY(1.0 + 0.1 * static_cast<double>(k), c.ys[k], "", clRed);
        const ChartLayout layout = LayOutChart(chart, {0, 0, 640, 480}, {4, 4, 632, 472}, FixedPitch());
        if (c.said)
            EXPECT_EQ(layout.Plot.NothingToDraw, "Nothing to draw: every error against the reference is 0 or below, "
                                                 "which a logarithmic axis cannot show");
        else
            EXPECT_EQ(layout.Plot.NothingToDraw, "");
    }
}

}  // namespace
}  // namespace chart
