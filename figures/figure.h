#pragma once
// A figure as plain data: named lines on a white chart with a title, titled axes (each linear or
// logarithmic) and a legend. The chart module draws it (chart_module.h); nothing here needs Qt.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace figures {

// Every figure but the window's chart is this size, with its legend and axis titles, unless asked
// otherwise.
inline constexpr int FigureWidth = 640;
inline constexpr int FigureHeight = 480;
// The largest picture, in pixels along either side (after its scale).
inline constexpr int MaxChartSide = 8192;


struct FigureLine {
    std::string Name;         // in the legend; empty: no entry
    std::uint32_t Color = 0;  // red in the lowest byte, as graphics::TColor
    bool Marked = false;      // a mark at every point besides the line
    bool Dashed = false;
    int Width = 1;  // pixels of the line
    // Ascending x. A line without points is an entry of the legend alone, a key to a line style.
    std::vector<double> X;
    std::vector<double> Y;
};

// A fixed range of an axis, in place of the one the points span.
struct AxisRange {
    double Min = 0.0;
    double Max = 1.0;
};

struct Figure {
    std::string Title;
    // A line under the title on what the figure leaves out, and why (a study's order guides where
    // its errors do not fall); empty: none.
    std::string Note;
    std::string XTitle;
    std::string YTitle;
    bool XLogarithmic = false;
    bool YLogarithmic = false;
    bool XWholeNumbers = false;  // x counts something (iterations): ticks at whole numbers only
    std::optional<AxisRange> XRange;
    std::optional<AxisRange> YRange;
    std::vector<FigureLine> Lines;
};

}  // namespace figures
