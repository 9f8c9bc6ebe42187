#pragma once
// The chart model: its settings as plain data and the list of its series, which it owns.
// No drawing here: PaintChart (chart_paint.h) draws a TChart. A view learns of new points through
// the change callback; the settings are read afresh at every paint, so they are set before the
// chart is first shown (or followed by Changed()).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/chart/colors.h"
#include "platform/chart/tchart_series.h"
#include "platform/rtl/tstrings.h"

namespace chart {

enum TBrushStyle { bsSolid, bsClear };
enum TPanelBevel { bvNone, bvLowered, bvRaised };

// The background: a vertical blend from StartColor at the top to EndColor at the bottom.
struct TChartGradient {
    bool Visible = false;
    TColor StartColor = clWhite;
    TColor EndColor = clSilver;
};

struct TChartTitle {
    bool Visible = true;
    rtl::TStrings Text;  // one line of text per line; empty lines take no room
};

struct TChartBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

// A wall of the 3-D box, drawn only while View3DWalls is set: filled with Color unless that is
// clNone or the brush is clear.
struct TChartWall {
    TColor Color = clSilver;
    TChartBrush Brush;
};

struct TView3DOptions {
    int Elevation = 345;  // degrees; 360 - Elevation is how far the view looks down on the box
    int Zoom = 100;       // percent, applied to the depth of the box
};

struct TChartLegend {
    bool Visible = true;
    // A figure's legend: each entry shows a short stretch of its series' line (in its pen, with a
    // mark where the series has them) instead of a colour box, and a series that holds no points
    // still has its entry (a key to a line style, such as "reference" for the dashed lines).
    bool LineSymbols = false;
};

// One of the chart's two axes. Its range is automatic: it spans every point the chart holds (on a
// logarithmic axis every point whose value there is positive; the others are not drawn).
// A figure may fix the range instead (Automatic off: Minimum..Maximum, as the points would span
// them), and pad it, so that no point sits on the plot's frame. The window's charts keep the
// defaults.
struct TChartAxis {
    bool Logarithmic = false;  // ticks at decades, values placed by their logarithm
    std::string Title;         // drawn beside the axis; empty: none, and no room taken
    bool Automatic = true;
    double Minimum = 0.0;  // the range while Automatic is off; finite, positive on a logarithmic axis
    double Maximum = 1.0;
    double Padding = 0.0;  // the fraction of the range's span added at either end (of the span of
                           // its logarithm on a logarithmic axis)
    bool WholeNumbers = false;  // the values are counts: a linear axis has ticks at whole numbers only
};

class TChart {
public:
    TChart();
    ~TChart();
    TChart(const TChart&) = delete;
    TChart& operator=(const TChart&) = delete;

    TChartGradient Gradient;
    TChartTitle Title;
    bool View3D = true;
    int Chart3DPercent = 15;  // depth of the box, in percent of the plot's width
    TView3DOptions View3DOptions;
    bool View3DWalls = true;
    TChartWall BackWall;
    TChartWall LeftWall;
    TChartWall BottomWall;
    TPanelBevel BevelOuter = bvRaised;
    int BevelWidth = 1;   // pixels
    int BorderWidth = 0;  // pixels of margin inside the bevel
    TChartLegend Legend;
    TChartAxis LeftAxis;    // the y values
    TChartAxis BottomAxis;  // the x values
    // The decimal separator of the axes' labels: the one the input fields and the report use.
    char DecimalSeparator = '.';

    // The chart's back colour is its back wall's colour, under a second name.
    TColor& BackColor() { return BackWall.Color; }
    TColor BackColor() const { return BackWall.Color; }

    // Appends the series at index SeriesCount(); returns it.
    TChartSeries& AddSeries(std::unique_ptr<TChartSeries> series);
    int SeriesCount() const { return static_cast<int>(series_.size()); }
    // The series at index 0..SeriesCount()-1. Any other index raises
    // EListError "List index out of bounds (<index>)" and changes nothing.
    TChartSeries& Series(int index);
    const TChartSeries& Series(int index) const;

    // Called after every change of the chart's series (a point added, a series added). One
    // callback at a time: a view sets it while it shows the chart and clears it when it stops.
    void SetOnChange(std::function<void()> onChange);
    void Changed();
    std::uint64_t ChangeCount() const { return changes_; }

private:
    void CheckIndex(int index) const;

    std::vector<std::unique_ptr<TChartSeries>> series_;
    std::function<void()> onChange_;
    std::uint64_t changes_ = 0;
};

}  // namespace chart
