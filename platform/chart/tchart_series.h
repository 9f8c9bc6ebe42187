#pragma once
// A chart series: its settings as plain data, and its points, which are only ever added.
//
// The x list's Order decides where a new point goes (loAscending: in ascending x, points with
// equal x in the order in which they were added). The y list's Order is kept as the window
// description gives it; a series sorts by its x values only.

#include <string>
#include <string_view>

#include "platform/chart/colors.h"
#include "platform/chart/series_points.h"

namespace chart {

class TChart;

enum TChartListOrder { loNone, loAscending };
enum TSeriesPointerStyle { psRectangle, psCircle };
enum TPenStyle { psSolid, psDash };

// How a line series draws its line. A dashed line is drawn as one stroke per run of points, so
// that its dashes run on across points however close they lie.
struct TChartPen {
    TPenStyle Style = psSolid;
    int Width = 1;  // pixels
};

// The marks drawn at the points.
struct TSeriesPointer {
    bool Visible = true;
    TSeriesPointerStyle Style = psRectangle;
    bool InflateMargins = true;  // the plot keeps a margin of a mark's half size + 1 pixel
    int HorizSize = 4;           // half the width of a mark, in pixels
    int VertSize = 4;            // half the height of a mark, in pixels
};

// Value labels next to the points. Never drawn: no series of the program shows them.
struct TSeriesMarks {
    bool Visible = false;
    int ArrowLength = 8;
};

struct TChartValueList {
    std::string Name;
    TChartListOrder Order = loNone;
    double Multiplier = 1.0;  // values are plotted times this factor
};

class TChartSeries {
public:
    virtual ~TChartSeries() = default;
    TChartSeries(const TChartSeries&) = delete;
    TChartSeries& operator=(const TChartSeries&) = delete;

    std::string Name;
    TColor SeriesColor = clRed;
    std::string Title;  // the legend shows Name where Title is empty
    TSeriesPointer Pointer;
    TSeriesMarks Marks;
    TChartPen LinePen;
    bool ShowInLegend = true;
    TChartValueList XValues{"X", loAscending};
    TChartValueList YValues{"Y", loNone};

    // Adds the point where XValues.Order puts it. The point is drawn in its own colour (clNone: not
    // drawn). x and y must be finite: a NaN or an infinity raises EInvalidOp and adds nothing.
    // The new point's position is not returned: nothing reads it, and finding it would walk the
    // series for every point added.
    void AddXY(double x, double y, std::string_view label, TColor color);

    int Count() const { return points_.Count(); }
    // The point at a position in 0..Count()-1; any other position raises EListError. A lookup walks
    // the series' groups of equal x.
    const TChartPoint& Point(int position) const;
    std::string_view Label(int position) const;
    const SeriesPoints& Points() const { return points_; }

    // A line series joins its points in their stored order; every series draws marks at its
    // points while Pointer.Visible is set.
    virtual bool JoinsPoints() const = 0;

    TChart* ParentChart() const { return owner_; }

protected:
    TChartSeries() = default;

private:
    friend class TChart;
    void CheckPosition(int position) const;
    void Reorder();
    double KeyOf(double x) const;

    SeriesPoints points_;
    TChartListOrder keyOrder_ = loAscending;  // the order the stored keys follow
    TChart* owner_ = nullptr;                 // told of every point added
};

// Lines between consecutive points, each drawn in the colour of the point it leads to.
class TLineSeries : public TChartSeries {
public:
    TLineSeries() { Pointer.Visible = false; }
    bool JoinsPoints() const override { return true; }
};

// A mark at every point, no lines.
class TPointSeries : public TChartSeries {
public:
    TPointSeries() { Marks.ArrowLength = 0; }
    bool JoinsPoints() const override { return false; }
};

}  // namespace chart
