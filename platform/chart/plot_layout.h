#pragma once
// Where the parts of a chart go, worked out without drawing anything: the title's lines, the
// legend's box and entries, and in the room they leave the plot: the axes' ranges, their ticks and
// label texts, the plot's rectangle and the depth of its 3-D box. PaintChart draws from this; a
// test checks it without a display, since text widths come in through TextMetrics. The axes'
// arithmetic is axis_ticks.h's.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/chart/axis_ticks.h"
#include "platform/chart/tchart.h"

namespace chart {

// Integer pixels, as the painter's rectangles are. Right() and Bottom() are the last pixel inside.
struct LayoutRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    int Right() const { return Left + Width - 1; }
    int Bottom() const { return Top + Height - 1; }
};

// What the layout needs to know of the font the labels are drawn in.
struct TextMetrics {
    std::function<int(std::string_view)> TextWidth;  // pixels, for UTF-8 text
    int LineHeight = 0;                              // pixels from one line of text to the next
    int AverageCharWidth = 0;                        // pixels
};

struct PlotLayout {
    LayoutRect Plot;  // the front face of the plot's box: the axes are its left and bottom edges
    int DepthX = 0;   // the back plane, where the series are drawn, is the front moved by this
    int DepthY = 0;   // (pixels; DepthY <= 0, since the box runs back upwards)
    int MarginX = 1;  // pixels between the outermost points and the plot's edges
    int MarginY = 1;
    AxisLayout X;
    AxisLayout Y;
    LayoutRect LeftTitle;    // the left axis' title, read bottom to top; empty if it has none
    LayoutRect BottomTitle;  // the bottom axis' title; empty if it has none
    double LeftTitleScale = 1.0;  // of the font's size, for a title longer than its axis
    double BottomTitleScale = 1.0;
    bool Drawable = false;   // the room holds a plot at all
    // Why the plot shows nothing, said in its place instead of an empty axis: the chart holds
    // points, but a logarithmic axis has a place for none of them (every value 0 or below).
    // Empty while there is something to draw.
    std::string NothingToDraw;

    // Where a value goes on the back plane, where the series are drawn, in pixels (not rounded);
    // the value must be one the axis shows. Subtract the depth for the front plane.
    double XPixel(double x) const;
    double YPixel(double y) const;
};

inline constexpr int TickLength = 4;  // pixels an axis tick reaches out of the plot
inline constexpr int LabelGap = 3;    // pixels between a tick and its label, or a label and a title

// The ticks of a logarithmic axis are not evenly spaced: those whose labels would come closer to a
// kept one's than gap pixels are dropped, the kept ones chosen by rank (AxisTick::Rank: 5, 2, ...
// times a decade in that order), after the ticks nearest the ends and the decades, which are
// always kept (the tick count already keeps decades apart). Along the axis' length pixels, a
// tick's label takes size(label) pixels centred on it. A linear axis, or one without labels, is
// left as it is.
void ThinCrowdedLabels(AxisLayout& a, int length, int gap, const std::function<int(const std::string&)>& size);

// Lays the plot out in room, the part of the chart left after the bevel, title and legend.
// No label is wider than a quarter of the chart's width; where one would be, the axis keeps its
// ticks unlabelled.
PlotLayout LayOutPlot(const TChart& chart, LayoutRect room, const TextMetrics& metrics, int chartWidth);

// One line of the chart's title, centred in Rect. A title line wider than the room wraps, after a
// comma where it can, else at a space; a word wider than the room alone is drawn smaller, at
// Scale times the font's size (text widths scale with the font's size).
struct TitleLine {
    std::string Text;
    LayoutRect Rect;
    double Scale = 1.0;
};

struct LegendEntry {
    int Series = 0;  // the chart's series it names
    std::string Text;
    LayoutRect Symbol;  // a colour box, or a stretch of the series' line
    LayoutRect Label;
};

// At the right of the plot while that leaves the plot most of the width; below it, its entries in
// rows, where the chart is too narrow (or too low) for that.
enum class LegendPlace { None, Right, Below };

struct ChartLayout {
    std::vector<TitleLine> Title;
    LegendPlace Legend = LegendPlace::None;
    LayoutRect LegendBox;  // its shadow falls LegendShadow pixels to the right and below
    std::vector<LegendEntry> LegendEntries;
    LayoutRect PlotRoom;  // what the title and the legend leave for the plot, its labels and titles
    PlotLayout Plot;
};

inline constexpr int EmptyTitleRoom = 4;  // pixels below the title's lines, or of an empty title
inline constexpr int LegendGap = 8;       // pixels between the legend and the plot's labels
inline constexpr int LegendEdge = 8;      // least pixels between the legend's shadow and the chart's edge
inline constexpr int LegendShadow = 2;
inline constexpr int LegendPad = 4;
inline constexpr int LegendSymbol = 12;  // width of a colour box; a line symbol is twice as wide

// Lays the whole chart out: chart is the chart's rectangle, inner the part of it inside the
// bevel and the border.
ChartLayout LayOutChart(const TChart& chart, LayoutRect outer, LayoutRect inner, const TextMetrics& metrics);

}  // namespace chart
