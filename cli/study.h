#pragma once
// The grid study: the same problem on a sequence of grids, each next one with twice the space steps
// and R times the time steps, and the errors at the last layer with their observed orders:
//
//   space_steps,time_steps,h,tau,max_error,max_order,l1_error,l1_order,l2_error,l2_order
//
// An order is ln(e_previous / e) / ln(h_previous / h): the p of e ~ C h^p between two neighbouring
// grids. It is empty on the first grid, and where either error is 0 (no power of h fits).

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "cli/options.h"
#include "cli/output_writer.h"
#include "cli/run_description.h"
#include "cli/progress.h"
#include "cli/text_formats.h"

namespace cli {

struct StudyRow {
    std::int32_t SpaceSteps = 0;
    std::int32_t TimeSteps = 0;
    double H = 0.0;    // the space step
    double Tau = 0.0;  // the time step
    LayerError Error;  // at the last layer
};

// Grid k (0-based) of the study that options describe.
solver::GridOptions StudyGrid(const Options& options, int k);

// Raises the usage error of a study whose finest grid (the largest) passes MaxSteps.
void CheckStudyGrids(const Options& options);

// The grids of the study that options describe, in order.
std::vector<solver::GridOptions> StudyGrids(const Options& options);

// Computes every grid of the study that options describe, in order, told to progress if given.
// The input fields are converted first, as the window converts them; a failure on a grid is raised
// with the grid's number and size before the window's message (a layer that did not settle still
// as solver::ELayerNotSettled, with its largest change). afterLayer, if given, is called after
// every layer of every grid; what it raises ends the study as it stands.
std::vector<StudyRow> RunStudy(const Options& options, char decimalSeparator, Progress* progress = nullptr,
                               const std::function<void()>& afterLayer = {});

std::optional<double> ObservedOrder(double previousError, double error, double previousH, double h);

void WriteStudy(const std::vector<StudyRow>& rows, OutputWriter& out);

// The study as JSON: the run's description, then "rows": one object per grid with the keys of the
// csv's columns, on a line of its own; an order the csv leaves empty is null.
void WriteStudyJson(const std::vector<StudyRow>& rows, const Json& description, OutputWriter& out);

// The same table to read rather than to parse: N, M, h, tau, then each norm's error and order.
// h, tau and the errors in scientific notation with 4 significant digits, the orders with 2
// decimals ("-" where there is none); columns right-aligned. Text: two blanks between columns and
// a rule under the header. Markdown: a pipe table. LaTeX: a booktabs tabular (\toprule, \midrule,
// \bottomrule), the numbers in math mode as 4.375\times10^{-1}. Numbers always with '.'.
void WriteStudyTable(const std::vector<StudyRow>& rows, TableStyle style, OutputWriter& out);

}  // namespace cli
