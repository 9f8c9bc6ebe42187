#pragma once
// Figures, drawn by the chart module (lumbra-cli-chart.so). The module holds all of the companion's
// Qt and is loaded only when a run asks for a figure, so that every other run starts without loading
// Qt at all. The two meet at the plain C boundary of chart_module_abi.h.

#include <string>

#include "cli/options.h"
#include <vector>

#include "figures/chart_module.h"
#include "figures/figure.h"
#include "solver/solver_state.h"

namespace cli {

using figures::EFigureError;
using figures::Figure;

// Raises EFigureError unless the chart module can be loaded: for a run that is all figures, before
// anything is computed.
void RequireChart();

// Plots s on a fresh chart of options.Variant as the graph command does, its axes labelled with
// decimalSeparator as the report is written, and writes it to
// options.Figure, also when the plot stops part-way. Returns the plot's failure message (empty
// when the plot completed). Raises EFigureError when the module cannot be loaded or the file
// cannot be written.
std::string ExportLayerChart(const solver::SolverState& s, const Options& options, char decimalSeparator);

// Draws figure and writes it to options.Figure. Raises EFigureError when the module cannot be
// loaded or the file cannot be written.
void ExportFigure(const Figure& figure, const Options& options, char decimalSeparator);

// Draws the frames into an animated GIF at options.AnimationPath, options.FramesPerSecond.
// Raises EFigureError as ExportFigure does.
void ExportAnimation(const std::vector<Figure>& frames, const Options& options, char decimalSeparator);

}  // namespace cli
