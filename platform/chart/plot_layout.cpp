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
    bool WholeNumbers = false;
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
    e.WholeNumbers = (xAxis ? chart.BottomAxis : chart.LeftAxis).WholeNumbers;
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
    a = PlaceAxisTicks(e.Lo, e.Hi, e.Logarithmic, maxTicks, separator, e.WholeNumbers);
    a.HasData = e.HasData;
    a.LabelWidth = WidestLabel(a, metrics);
    if (a.LabelWidth > widest) {
        for (AxisTick& t : a.Ticks)
            t.Label.clear();
        a.LabelWidth = 0;
    }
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

// A chart with points of which a logarithmic axis can place none: it says so, naming the values
// by the axis' title.
std::string NothingToDraw(const TChart& chart, const Extent& xs, const Extent& ys) {
    bool points = false;
    for (int k = 0; k < chart.SeriesCount(); ++k)
        points = points || chart.Series(k).Count() > 0;
    if (!points)
        return {};
    for (const auto& [extent, axis] : {std::pair{&xs, &chart.BottomAxis}, std::pair{&ys, &chart.LeftAxis}})
        if (extent->Logarithmic && !extent->HasData)
            return "Nothing to draw: every " + (axis->Title.empty() ? std::string("value") : axis->Title) +
                   " is 0 or below, which a logarithmic axis cannot show";
    return {};
}

// The pieces a title line may break into: its clauses, each ending in a comma but the last, or
// its words.
std::vector<std::string> Pieces(const std::string& text, std::string_view separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        // The comma stays with its clause; the space is where the line breaks.
        const std::size_t keep = separator == ", " ? 1 : 0;
        pieces.push_back(text.substr(start, at - start + keep));
        start = at + separator.size();
    }
    return pieces;
}

// Lines of at most width pixels where the pieces allow: as many pieces to a line as fit, a piece
// wider than width broken into its words (when splitByWords), and a word wider than width on a
// line of its own.
void Wrap(const std::vector<std::string>& pieces, int width, const TextMetrics& metrics, bool splitByWords,
          std::vector<std::string>& lines) {
    std::string line;
    for (const std::string& piece : pieces) {
        const std::string longer = line.empty() ? piece : line + " " + piece;
        if (metrics.TextWidth(longer) <= width) {
            line = longer;
            continue;
        }
        if (!line.empty())
            lines.push_back(line);
        line.clear();
        if (metrics.TextWidth(piece) <= width || !splitByWords) {
            line = piece;
            continue;
        }
        std::vector<std::string> words;
        Wrap(Pieces(piece, " "), width, metrics, false, words);
        line = words.back();
        words.pop_back();
        lines.insert(lines.end(), words.begin(), words.end());
    }
    if (!line.empty())
        lines.push_back(line);
}

// The title's lines from the top of room down; returns the room below them.
LayoutRect LayOutTitle(const TChart& chart, LayoutRect room, const TextMetrics& metrics,
                       std::vector<TitleLine>& title) {
    const int line = std::max(metrics.LineHeight, 1);
    int y = room.Top;
    if (chart.Title.Visible)
        for (int k = 0; k < chart.Title.Text.Count(); ++k) {
            // A line of the title may hold line breaks of its own: each starts a line.
            for (const std::string& paragraph : Pieces(std::string(chart.Title.Text[k]), "\n")) {
                if (paragraph.empty())
                    continue;
                std::vector<std::string> lines;
                if (metrics.TextWidth(paragraph) <= room.Width)
                    lines.push_back(paragraph);
                else
                    Wrap(Pieces(paragraph, ", "), room.Width, metrics, true, lines);
                for (const std::string& text : lines) {
                    const int width = metrics.TextWidth(text);
                    const double scale = width > room.Width && width > 0 ? static_cast<double>(room.Width) / width : 1.0;
                    title.push_back({text, {room.Left, y, room.Width, line}, scale});
                    y += line;
                }
            }
        }
    const int top = y + EmptyTitleRoom;
    return {room.Left, top, room.Width, room.Top + room.Height - top};
}

// The legend's entries: the series shown in it that hold points, or every one shown in it where
// the entries are keys to line styles.
std::vector<LegendEntry> LegendEntriesOf(const TChart& chart) {
    std::vector<LegendEntry> entries;
    if (!chart.Legend.Visible)
        return entries;
    for (int k = 0; k < chart.SeriesCount(); ++k) {
        const TChartSeries& s = chart.Series(k);
        if (!s.ShowInLegend || (s.Count() == 0 && !chart.Legend.LineSymbols))
            continue;
        entries.push_back({k, s.Title.empty() ? s.Name : s.Title, {}, {}});
    }
    return entries;
}

// Places the legend in room and returns the room it leaves: at the right, level with the room's
// top, unless that leaves the plot less than two thirds of the width or the legend is taller than
// the room; then below, centred, in as few rows as the width allows, unless that leaves the plot
// less than half of the height.
LayoutRect LayOutLegend(const TChart& chart, LayoutRect outer, LayoutRect room, const TextMetrics& metrics,
                        ChartLayout& layout) {
    layout.LegendEntries = LegendEntriesOf(chart);
    std::vector<LegendEntry>& entries = layout.LegendEntries;
    if (entries.empty())
        return room;
    int textWidth = 0;
    for (const LegendEntry& e : entries)
        textWidth = std::max(textWidth, metrics.TextWidth(e.Text));
    const int n = static_cast<int>(entries.size());
    const int symbolWidth = chart.Legend.LineSymbols ? 2 * LegendSymbol : LegendSymbol;
    const int rowHeight = std::max(metrics.LineHeight, 1);
    const int entryWidth = symbolWidth + LegendPad + textWidth + LegendPad;  // at the right, one a row
    // The shadow's far edge keeps clear of the chart's edge.
    const int right = std::min(room.Right() - 1, outer.Right() - LegendEdge);
    const int bottom = std::min(room.Bottom(), outer.Bottom() - LegendEdge);

    const int width = LegendPad + entryWidth;
    const int height = LegendPad + rowHeight * n + LegendPad;
    const int left = right - LegendShadow - width + 1;
    const int plotWidth = left - LegendGap - room.Left;
    const bool fitsRight = 3 * plotWidth >= 2 * room.Width && height <= room.Height - LegendShadow;

    // Below, row by row: as many columns as fit, each as wide as its widest entry.
    std::vector<int> columnWidths;
    for (int columns = n; columns >= 1; --columns) {
        columnWidths.assign(static_cast<std::size_t>(columns), 0);
        for (int k = 0; k < n; ++k) {
            int& w = columnWidths[static_cast<std::size_t>(k % columns)];
            w = std::max(w, symbolWidth + LegendPad + metrics.TextWidth(entries[static_cast<std::size_t>(k)].Text) +
                                LegendPad);
        }
        int total = LegendPad;
        for (const int w : columnWidths)
            total += w;
        if (total <= room.Width - LegendShadow)
            break;
    }
    const int columns = static_cast<int>(columnWidths.size());
    const int rows = (n + columns - 1) / columns;
    const int belowHeight = LegendPad + rowHeight * rows + LegendPad;
    const int belowTop = bottom - LegendShadow - belowHeight + 1;
    const bool fitsBelow = 2 * (belowTop - LegendGap - room.Top) >= room.Height;

    if (fitsRight || !fitsBelow) {
        layout.Legend = LegendPlace::Right;
        layout.LegendBox = {left, room.Top, width, std::min(height, room.Height - LegendShadow)};
        for (int k = 0; k < n; ++k) {
            const int y = room.Top + LegendPad + k * rowHeight;
            entries[static_cast<std::size_t>(k)].Symbol = {left + LegendPad, y + (rowHeight - 8) / 2, symbolWidth, 8};
            entries[static_cast<std::size_t>(k)].Label = {left + LegendPad + symbolWidth + LegendPad, y,
                                                          textWidth + LegendPad, rowHeight};
        }
        return {room.Left, room.Top, plotWidth + 1, room.Height};
    }
    layout.Legend = LegendPlace::Below;
    std::vector<int> columnLefts = {LegendPad};
    for (const int w : columnWidths)
        columnLefts.push_back(columnLefts.back() + w);
    const int boxWidth = columnLefts.back();
    const int boxLeft = room.Left + std::max(0, (room.Width - LegendShadow - boxWidth) / 2);
    layout.LegendBox = {boxLeft, belowTop, boxWidth, belowHeight};
    for (int k = 0; k < n; ++k) {
        const auto column = static_cast<std::size_t>(k % columns);
        const int x = boxLeft + columnLefts[column];
        const int y = belowTop + LegendPad + (k / columns) * rowHeight;
        entries[static_cast<std::size_t>(k)].Symbol = {x, y + (rowHeight - 8) / 2, symbolWidth, 8};
        entries[static_cast<std::size_t>(k)].Label = {x + symbolWidth + LegendPad, y,
                                                      columnWidths[column] - symbolWidth - LegendPad, rowHeight};
    }
    return {room.Left, room.Top, room.Width, belowTop - LegendGap - room.Top};
}

}  // namespace

ChartLayout LayOutChart(const TChart& chart, LayoutRect outer, LayoutRect inner, const TextMetrics& metrics) {
    ChartLayout layout;
    LayoutRect room = LayOutTitle(chart, inner, metrics, layout.Title);
    room = LayOutLegend(chart, outer, room, metrics, layout);
    layout.PlotRoom = room;
    layout.Plot = LayOutPlot(chart, room, metrics, outer.Width);
    return layout;
}

void ThinCrowdedLabels(AxisLayout& a, int length, int gap, const std::function<int(const std::string&)>& size) {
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
    layout.NothingToDraw = NothingToDraw(chart, xs, ys);
    // The right end's room and the depth narrowed the plot: the bottom axis again, for its width now.
    if (layout.Drawable)
        PlaceBottomTicks(layout.X, xs, plot.Width, separator, metrics, widestLabel);
    // A title longer than its axis is drawn smaller, to nine tenths of the axis' length: a font's
    // widths shrink a little less than its size.
    auto scale = [&metrics](const std::string& title, int length) {
        const int width = metrics.TextWidth(title);
        return width > length && width > 0 ? 0.9 * std::max(length, 1) / width : 1.0;
    };
    if (!chart.BottomAxis.Title.empty()) {
        layout.BottomTitle = {plot.Left, layout.BottomTitle.Top, plot.Width, layout.BottomTitle.Height};
        layout.BottomTitleScale = scale(chart.BottomAxis.Title, plot.Width);
    }
    if (!chart.LeftAxis.Title.empty()) {
        layout.LeftTitle = {layout.LeftTitle.Left, plot.Top, layout.LeftTitle.Width, plot.Height};
        layout.LeftTitleScale = scale(chart.LeftAxis.Title, plot.Height);
    }
    return layout;
}

}  // namespace chart
