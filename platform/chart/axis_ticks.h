#pragma once
// The arithmetic of one axis: its range, its ticks and their labels, for any finite range of values.
//
// Ticks fall on round steps, 1, 2 or 5 times a power of ten (on a logarithmic axis: at decades,
// with 2 and 5 between them when the axis spans few decades, and at round mantissas (1, 1.2, 1.5,
// 2, 2.5, 3, 4, 5, 6, 8) times a power of ten when it spans less than one, or when 1, 2 and 5
// would leave an end of a short axis far from any label), for any finite range of values,
// subnormal and near the double's limits included. Every tick is held as an exact decimal,
// mantissa times a power of ten, so that its label is written from integers and its value is the
// double nearest to that decimal: no sum of steps can drift, and no NaN or infinity can arise.
//
// Labels: fixed notation ("0.25", "-40", "1000000") while that stays short, otherwise the shortest
// scientific form of each tick ("1.5e-72", "2e10", "0"); one form per axis, with the chart's
// decimal separator. A range narrower than a millionth of its magnitude carries no information
// a label could show, and is drawn like a single value: in the middle of a range of +-10 %.

#include <string>
#include <vector>

namespace chart {

struct AxisTick {
    double Value = 0.0;  // the double nearest to the label's decimal
    std::string Label;   // empty when the labels would not fit beside a chart this small
    // Which ticks a crowded axis keeps first, lowest first: on a logarithmic axis the ticks
    // nearest its ends (-1), then decades (0), then 5, 2, 3, 4, 1.5, 6, 8, 2.5 and 1.2 times a
    // decade; 0 on a linear axis, whose ticks are evenly spaced and never crowd.
    int Rank = 0;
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
// axis both positive), with no more than about maxTicks of them (at least 2). An axis of whole
// numbers (counts, such as iterations) has its linear ticks at whole numbers only, a step of at
// least 1, and spans at least lo - 1 .. hi + 1 where lo and hi are less than 2 apart, so that it
// still shows two ticks.
AxisLayout PlaceAxisTicks(double lo, double hi, bool logarithmic, int maxTicks, char decimalSeparator,
                          bool wholeNumbers = false);

}  // namespace chart
