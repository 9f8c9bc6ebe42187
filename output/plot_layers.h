#pragma once
// The layer plot: numerical layers 0..10 to series 0..10 (layer 0 red, 1..9 lime, 10 yellow) and
// the reference at layer 10 to series 10 (green), nodes 1..N. The series is looked up anew for
// every point, so a chart without series k stops with the list error before any point goes to it.

#include "platform/chart/tchart.h"
#include "solver/solver_state.h"

namespace output {

void PlotLayers(const solver::SolverState& s, chart::TChart& chart);

}  // namespace output
