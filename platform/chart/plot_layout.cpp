#include "platform/chart/plot_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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
    if (!e.HasData) {  // an empty axis still shows a range
        e.Lo = e.Logarithmic ? 1.0 : 0.0;
        e.Hi = e.Logarithmic ? 10.0 : 1.0;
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

// The bottom axis' ticks for a plot length pixels wide: as many as about one per 40 pixels, fewer
// while their labels, 10 pixels apart, would not fit side by side.
void PlaceBottomTicks(AxisLayout& a, const Extent& e, int length, char separator, const TextMetrics& metrics,
                      int widest) {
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
