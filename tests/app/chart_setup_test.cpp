// The window descriptions and the chart set-up on their own, as lumbra-cli uses them: this program
// links neither Qt nor the forms, so a description that needed a toolkit would not build here.

#include <gtest/gtest.h>

#include <string>

#include "app/chart_setup.h"
#include "app/window_description.h"
#include "platform/chart/tchart.h"

namespace {

TEST(ChartSetUp, GivesEachProgramsChartItsSeriesInIndexOrder) {
    const struct {
        const char* program;
        const app::WindowDescription& description;
        int count;
        bool joins;  // line series
        int index;   // one series checked by name and colour
        const char* name;
        chart::TColor color;
    } cases[] = {
        {"Lumbra", app::LumbraWindow(), 22, true, 7, "Series20", chart::clRed},
        {"Lumbra", app::LumbraWindow(), 22, true, 8, "Series8", chart::clTeal},
        {"Dotrell", app::DotrellWindow(), 6, false, 5, "Series6", chart::clGray},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        chart::TChart chart;
        app::SetUpChart(chart, c.description);
        ASSERT_EQ(chart.SeriesCount(), c.count);
        EXPECT_EQ(chart.Series(c.index).Name, c.name);
        EXPECT_EQ(chart.Series(c.index).SeriesColor, c.color);
        for (int k = 0; k < chart.SeriesCount(); ++k) {
            const chart::TChartSeries& s = chart.Series(k);
            EXPECT_EQ(s.JoinsPoints(), c.joins) << k;
            EXPECT_EQ(s.Pointer.Visible, !c.joins) << k;
            EXPECT_EQ(s.Count(), 0) << k;
        }
        EXPECT_TRUE(chart.Gradient.Visible);
        EXPECT_EQ(chart.Gradient.StartColor, chart::clBlue);
        EXPECT_EQ(chart.Gradient.EndColor, chart::clAqua);
        EXPECT_EQ(chart.BevelWidth, 5);
        EXPECT_EQ(chart.BorderWidth, 10);
        EXPECT_FALSE(chart.View3DWalls);
    }
}

}  // namespace
