/*
 * Copies a window description into a chart: first the settings of the chart as a whole, then one
 * newly made series for each entry of the description's list. The shared settings decide the class
 * of all the series, while name and colour come from the single entry.
 */
#include "app/chart_setup.h"

#include <memory>

#include "platform/chart/tchart_series.h"

namespace app {

void SetUpChart(chart::TChart& chart, const WindowDescription& description) {
    const ChartDescription& c = description.Chart;
    chart.Gradient = c.Gradient;
    // Clearing first leaves only the description's lines in the title.
    chart.Title.Text.Clear();
    for (const std::string& line : c.TitleText)
        chart.Title.Text.Add(line);
    chart.Chart3DPercent = c.Chart3DPercent;
    chart.View3DOptions = c.View3DOptions;
    chart.View3DWalls = c.View3DWalls;
    chart.BackWall = c.BackWall;
    chart.LeftWall = c.LeftWall;
    chart.BottomWall = c.BottomWall;
    chart.BevelWidth = c.BevelWidth;
    chart.BorderWidth = c.BorderWidth;

    const SeriesSettings& every = description.EverySeries;
    for (const SeriesDescription& d : description.Series) {
        std::unique_ptr<chart::TChartSeries> series;
        if (every.Class == SeriesClass::TPointSeries)
            series = std::make_unique<chart::TPointSeries>();
        else
            series = std::make_unique<chart::TLineSeries>();
        series->Name = d.Name;
        series->SeriesColor = d.SeriesColor;
        series->Pointer = every.Pointer;
        series->Marks = every.Marks;
        series->XValues = every.XValues;
        series->YValues = every.YValues;
        // The series is configured before this call because the move leaves the local pointer
        // empty.
        chart.AddSeries(std::move(series));
    }
}

}  // namespace app
