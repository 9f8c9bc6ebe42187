#pragma once
// Where the parts of a chart's plot go, worked out without drawing anything: the axes' ranges,
// their ticks and label texts, the plot's rectangle and the depth of its 3-D box. ChartView draws
// from this; a test checks it without a display, since text widths come in through TextMetrics.
//
// Ticks fall on round steps, 1, 2 or 5 times a power of ten (on a logarithmic axis: at decades,
// with 2 and 5 between them when the axis spans few decades), for any finite range of values,
// subnormal and near the double's limits included. Every tick is held as an exact decimal,
// mantissa times a power of ten, so that its label is written from integers and its value is the
// double nearest to that decimal: no sum of steps can drift, and no NaN or infinity can arise.
//
// Labels: fixed notation ("0.25", "-40", "1000000") while that stays short, otherwise the shortest
// scientific form of each tick ("1.5e-72", "2e10", "0"); one form per axis, with the chart's
// decimal separator. A range narrower than a millionth of its magnitude carries no information
// a label could show, and is drawn like a single value: in the middle of a range of +-10 %.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

struct AxisTick {
    double Value = 0.0;  // the double nearest to the label's decimal
    std::string Label;   // empty when the labels would not fit beside a chart this small
};

// An axis' range and ticks. Positions along the axis are linear in the value, or in its logarithm
// on a logarithmic axis; Lo and Hi are the ends in that coordinate (log10 of the value there).
struct AxisLayout {
    bool Logarithmic = false;
    bool HasData = false;  // some point's value can be drawn on this axis
    double Lo = 0.0;
    double Hi = 1.0;
    std::vector<AxisTick> Ticks;  // strictly increasing, all within the range
    int LabelWidth = 0;           // pixels of the widest label

    // Whether a value has a place on the axis: finite, and positive on a logarithmic axis.
    bool Shows(double v) const;
    // Where a value lies from the low end (0) to the high end (1); v must be one the axis shows.
    double Fraction(double v) const;
    // The value at the low and the high end.
    double Min() const;
    double Max() const;
};

// The ticks of an axis that spans the values lo..hi (lo <= hi, both finite; on a logarithmic
// axis both positive), with no more than about maxTicks of them (at least 2).
AxisLayout PlaceAxisTicks(double lo, double hi, bool logarithmic, int maxTicks, char decimalSeparator);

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
