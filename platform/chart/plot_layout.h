#pragma once
// Where the parts of a chart's plot go, worked out without drawing anything: the axes' ranges,
// their ticks and label texts, the plot's rectangle and the depth of its 3-D box. ChartView draws
// from this; a test checks it without a display, since text widths come in through TextMetrics.
// The axes' arithmetic is axis_ticks.h's.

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
    bool Drawable = false;   // the room holds a plot at all

    // Where a value goes on the back plane, where the series are drawn, in pixels (not rounded);
    // the value must be one the axis shows. Subtract the depth for the front plane.
    double XPixel(double x) const;
    double YPixel(double y) const;
};

inline constexpr int TickLength = 4;  // pixels an axis tick reaches out of the plot
inline constexpr int LabelGap = 3;    // pixels between a tick and its label, or a label and a title

// Lays the plot out in room, the part of the chart left after the bevel, title and legend.
// No label is wider than a quarter of the chart's width; where one would be, the axis keeps its
// ticks unlabelled.
PlotLayout LayOutPlot(const TChart& chart, LayoutRect room, const TextMetrics& metrics, int chartWidth);

}  // namespace chart
