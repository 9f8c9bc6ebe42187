#include "output/plot_layers.h"

#include <cstddef>

#include "platform/chart/colors.h"
#include "platform/rtl/exception.h"

namespace output {

namespace {

// The layer plot reads fixed layers 0..10. A state set up with fewer layers (or arrays shorter
// than SpaceSteps says) is a list without that index: the list error, before the point is added.
void CheckCell(const solver::SolverState& s, const solver::Table& t, int node, int layer) {
    if (static_cast<std::size_t>(node) >= s.XNodes.size() || static_cast<std::size_t>(node) >= t.Rows())
        rtl::RaiseListIndexError(node);
    if (static_cast<std::size_t>(layer) >= t.Cols())
        rtl::RaiseListIndexError(layer);
}

// Looks the series up first, so that a chart without it stops before anything else happens.
void AddPoint(chart::TChart& chart, int series, const solver::SolverState& s, const solver::Table& t, int node,
              int layer, chart::TColor color) {
    chart::TChartSeries& target = chart.Series(series);
    CheckCell(s, t, node, layer);
    target.AddXY(s.XNodes[static_cast<std::size_t>(node)], t[static_cast<std::size_t>(node)][layer], "", color);
}

}  // namespace

void PlotLayers(const solver::SolverState& s, chart::TChart& chart) {
    // Node 0 is never plotted, node N is. The layers and series are the fixed 0..10, whatever
    // TimeSteps says.
    const int n = s.SpaceSteps;
    for (int i = 1; i <= n; ++i)
        AddPoint(chart, 0, s, s.U, i, 0, chart::clRed);
    for (int j = 1; j <= 9; ++j)
        for (int i = 1; i <= n; ++i)
            AddPoint(chart, j, s, s.U, i, j, chart::clLime);
    for (int i = 1; i <= n; ++i)
        AddPoint(chart, 10, s, s.U, i, 10, chart::clYellow);
    // After the layer-10 points: at each x the reference follows the numerical value.
    for (int i = 1; i <= n; ++i)
        AddPoint(chart, 10, s, s.Y, i, 10, chart::clGreen);
}

}  // namespace output
