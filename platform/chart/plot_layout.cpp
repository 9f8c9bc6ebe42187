#include "platform/chart/plot_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "platform/chart/series_points.h"

namespace chart {

namespace {

constexpr int BoxRotation = 15;  // degrees the 3-D box is turned: how far its depth runs right

// The values the chart's points take on one axis: the bounds of those the axis can show.
struct Extent {
    bool Logarithmic = false;
    bool HasData = false;
    double Lo = 0.0;
    double Hi = 0.0;
};

// Widens a range that is not a single value by padding times its span at either end (of its
// logarithm's span on a logarithmic axis), where the wider range stays finite and positive.
void Pad(Extent& e, double padding) {
    if (e.Logarithmic) {
        const double lo = std::log10(e.Lo), hi = std::log10(e.Hi);
        const double wider = (hi - lo) * padding;
        const double newLo = std::pow(10.0, lo - wider), newHi = std::pow(10.0, hi + wider);
        if (hi > lo && newLo > 0.0 && std::isfinite(newHi)) {
            e.Lo = newLo;
            e.Hi = newHi;
        }
        return;
    }
    const double wider = (e.Hi - e.Lo) * padding;
    if (wider > 0.0 && std::isfinite(e.Lo - wider) && std::isfinite(e.Hi + wider)) {
        e.Lo -= wider;
        e.Hi += wider;
    }
}

Extent ExtentOf(const TChart& chart, bool xAxis) {
    Extent e;
    e.Logarithmic = (xAxis ? chart.BottomAxis : chart.LeftAxis).Logarithmic;
    auto include = [&](double v) {
        if (!std::isfinite(v) || (e.Logarithmic && v <= 0.0))
            return;
        if (!e.HasData) {
            e.Lo = e.Hi = v;
            e.HasData = true;
        } else {
            e.Lo = std::min(e.Lo, v);
            e.Hi = std::max(e.Hi, v);
        }
    };
    // Every series counts, whichever holds the extremes.
    for (int k = 0; k < chart.SeriesCount(); ++k) {
        const TChartSeries& s = chart.Series(k);
        if (s.Count() == 0)
            continue;
        const double m = xAxis ? s.XValues.Multiplier : s.YValues.Multiplier;
        s.Points().ForEachGroup([&](const PointGroup& g) {
            if (xAxis)
                include(g.First().X * m);
            else
                g.ForEachMark([&](const GroupMark& mark) { include(mark.Y * m); });
        });
    }
    const TChartAxis& axis = xAxis ? chart.BottomAxis : chart.LeftAxis;
    if (!axis.Automatic && std::isfinite(axis.Minimum) && std::isfinite(axis.Maximum) &&
        (!e.Logarithmic || (axis.Minimum > 0.0 && axis.Maximum > 0.0))) {
        e.Lo = std::min(axis.Minimum, axis.Maximum);
        e.Hi = std::max(axis.Minimum, axis.Maximum);
        e.HasData = true;
    }
    if (!e.HasData) {  // an empty axis still shows a range
        e.Lo = e.Logarithmic ? 1.0 : 0.0;
        e.Hi = e.Logarithmic ? 10.0 : 1.0;
    } else if (axis.Padding > 0.0) {
        Pad(e, axis.Padding);
    }
    return e;
}

int WidestLabel(const AxisLayout& a, const TextMetrics& metrics) {
    int widest = 0;
    for (const AxisTick& t : a.Ticks)
        widest = std::max(widest, metrics.TextWidth(t.Label));
    return widest;
}

// Places the axis' ticks for the given count and measures them; a label wider than allowed
// leaves the whole axis unlabelled.
void PlaceTicks(AxisLayout& a, const Extent& e, int maxTicks, char separator, const TextMetrics& metrics, int widest) {
    a = PlaceAxisTicks(e.Lo, e.Hi, e.Logarithmic, maxTicks, separator);
    a.HasData = e.HasData;
    a.LabelWidth = WidestLabel(a, metrics);
    if (a.LabelWidth > widest) {
        for (AxisTick& t : a.Ticks)
            t.Label.clear();
        a.LabelWidth = 0;
    }
}

// The ticks of a logarithmic axis are not evenly spaced: those whose labels would come closer to a
// kept one's than gap pixels are dropped, the kept ones chosen by rank (5, 2, ... times a decade
// in that order), after the ticks nearest the ends and the decades, which are always kept (the
// tick count already keeps decades apart). Along the axis' length pixels, a tick's label takes
// size(label) pixels centred on it.
template <class Size>
void ThinCrowdedLabels(AxisLayout& a, int length, int gap, Size size) {
    if (!a.Logarithmic || a.Ticks.size() < 3 || a.LabelWidth == 0)
        return;
    std::vector<std::size_t> order(a.Ticks.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&a](std::size_t x, std::size_t y) { return a.Ticks[x].Rank < a.Ticks[y].Rank; });
    std::vector<std::size_t> kept;
    for (const std::size_t k : order) {
        const double at = a.Fraction(a.Ticks[k].Value) * length;
        const int extent = size(a.Ticks[k].Label);
        const bool clear = std::all_of(kept.begin(), kept.end(), [&](std::size_t j) {
            const double distance = std::abs(a.Fraction(a.Ticks[j].Value) * length - at);
            return distance >= (extent + size(a.Ticks[j].Label)) / 2.0 + gap;
        });
        if (clear || a.Ticks[k].Rank <= 0)
            kept.push_back(k);
    }
    std::sort(kept.begin(), kept.end());
    std::vector<AxisTick> ticks;
    for (const std::size_t k : kept)
        ticks.push_back(a.Ticks[k]);
    a.Ticks = std::move(ticks);
}

// The bottom axis' ticks for a plot length pixels wide: as many as about one per 40 pixels, fewer
// while their labels, 10 pixels apart, would not fit side by side; on a logarithmic axis, whose
// ticks are not evenly spaced, those whose labels would come within 12 pixels of another's are
// thinned out one by one.
void PlaceBottomTicks(AxisLayout& a, const Extent& e, int length, char separator, const TextMetrics& metrics,
                      int widest) {
    if (e.Logarithmic) {
        PlaceTicks(a, e, std::max(2, length / 40), separator, metrics, widest);
        ThinCrowdedLabels(a, length, 12, [&metrics](const std::string& label) { return metrics.TextWidth(label); });
        return;
    }
    for (int maxTicks = std::max(2, length / 40);; --maxTicks) {
        PlaceTicks(a, e, maxTicks, separator, metrics, widest);
        const int needed = static_cast<int>(a.Ticks.size()) * (a.LabelWidth + 10);
        if (needed <= length || maxTicks <= 2)
            return;
    }
}

// The 3-D box: its depth, in percent of the plot's width, runs back to the right and up, and the
// front face gives up that much room.
void MakeRoomForDepth(const TChart& chart, LayoutRect& plot, PlotLayout& layout) {
    const double d = plot.Width * chart.Chart3DPercent / 100.0 * chart.View3DOptions.Zoom / 100.0;
    const double down = std::clamp(360.0 - chart.View3DOptions.Elevation, 0.0, 90.0);
    const double toRadians = std::numbers::pi / 180.0;
    layout.DepthX = static_cast<int>(std::lround(d * std::sin(BoxRotation * toRadians)));
    layout.DepthY = -static_cast<int>(std::lround(d * std::sin(down * toRadians)));
    plot.Top -= layout.DepthY;
    plot.Height += layout.DepthY;
    plot.Width -= layout.DepthX;
}

}  // namespace

double PlotLayout::XPixel(double x) const {
    return Plot.Left + MarginX + X.Fraction(x) * (Plot.Width - 2 * MarginX) + DepthX;
}

double PlotLayout::YPixel(double y) const {
    return Plot.Top + Plot.Height - MarginY - Y.Fraction(y) * (Plot.Height - 2 * MarginY) + DepthY;
}

PlotLayout LayOutPlot(const TChart& chart, LayoutRect room, const TextMetrics& metrics, int chartWidth) {
    PlotLayout layout;
    const Extent xs = ExtentOf(chart, true);
    const Extent ys = ExtentOf(chart, false);
    // A visible pointer that inflates the margins keeps a mark's half size plus one pixel between
    // the outermost points and the plot's edge.
    for (int k = 0; k < chart.SeriesCount(); ++k) {
        const TChartSeries& s = chart.Series(k);
        if (s.Count() > 0 && s.Pointer.Visible && s.Pointer.InflateMargins) {
            layout.MarginX = std::max(layout.MarginX, s.Pointer.HorizSize + 1);
            layout.MarginY = std::max(layout.MarginY, s.Pointer.VertSize + 1);
        }
    }
    const int line = std::max(metrics.LineHeight, 1);
    const int widestLabel = chartWidth / 4;
    const char separator = chart.DecimalSeparator;

    // The titles take a line of the room's left and bottom edges.
    LayoutRect r = room;
    if (!chart.LeftAxis.Title.empty()) {
        layout.LeftTitle = {r.Left, r.Top, line, r.Height};
        r.Left += line + LabelGap;
        r.Width -= line + LabelGap;
    }
    if (!chart.BottomAxis.Title.empty()) {
        r.Height -= line + LabelGap;
        layout.BottomTitle = {r.Left, r.Top + r.Height + LabelGap, r.Width, line};
    }

    // The left axis' labels need its ticks, which need the plot's height; the top label is
    // centred on its tick.
    const int bottomRoom = TickLength + LabelGap + line;
    const int topRoom = line / 2;
    LayoutRect plot{r.Left, r.Top + topRoom, r.Width, r.Height - topRoom - bottomRoom};
    PlaceTicks(layout.Y, ys, plot.Height / (2 * line), separator, metrics, widestLabel);
    ThinCrowdedLabels(layout.Y, plot.Height, line, [line](const std::string&) { return line; });
    const int leftRoom = layout.Y.LabelWidth + (layout.Y.LabelWidth > 0 ? LabelGap : 0) + TickLength;
    plot.Left += leftRoom;
    plot.Width -= leftRoom;

    // The bottom axis' last label is centred on its tick at the plot's right end: room for half
    // of it, as wide as a first placement of the ticks finds it.
    PlaceBottomTicks(layout.X, xs, plot.Width, separator, metrics, widestLabel);
    const int rightRoom = std::max(metrics.AverageCharWidth * 2, layout.X.LabelWidth / 2 + 1);
    plot.Width -= rightRoom;

    if (chart.View3D && chart.Chart3DPercent > 0 && plot.Width > 0)
        MakeRoomForDepth(chart, plot, layout);
    layout.Plot = plot;
    layout.Drawable = plot.Width >= 4 && plot.Height >= 4;
    // The right end's room and the depth narrowed the plot: the bottom axis again, for its width now.
    if (layout.Drawable)
        PlaceBottomTicks(layout.X, xs, plot.Width, separator, metrics, widestLabel);
    if (!chart.BottomAxis.Title.empty())
        layout.BottomTitle = {plot.Left, layout.BottomTitle.Top, plot.Width, layout.BottomTitle.Height};
    if (!chart.LeftAxis.Title.empty())
        layout.LeftTitle = {layout.LeftTitle.Left, plot.Top, layout.LeftTitle.Width, plot.Height};
    return layout;
}

}  // namespace chart
