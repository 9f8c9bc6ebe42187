#pragma once
// The grid study: the same problem on a sequence of grids, each next one with twice the space steps
// and R times the time steps, and the errors at the last layer with their observed orders. An
// order is ln(e_previous / e) / ln(h_previous / h): the p of e ~ C h^p between two neighbouring
// grids. There is none on the first grid, and none where either error is 0 (no power of h fits).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/layer_error.h"
#include "analysis/run_parameters.h"
#include "solver/solver.h"
#include "solver/solver_state.h"

namespace analysis {

// The observed orders of a grid's three errors against the grid before it.
struct LayerOrder {
    std::optional<double> Max;
    std::optional<double> L1;
    std::optional<double> L2;
};

struct StudyRow {
    std::int32_t SpaceSteps = 0;
    std::int32_t TimeSteps = 0;
    double H = 0.0;    // the space step
    double Tau = 0.0;  // the time step
    LayerError Error;  // at the last layer
    LayerOrder Order;  // against the row before; none on the first
};

// The three norms of a row, by the names of their columns (max_error, max_order, ...).
struct StudyNorm {
    const char* Name;
    double LayerError::*Error;
    std::optional<double> LayerOrder::*Order;
};
inline constexpr StudyNorm StudyNorms[] = {
    {"max", &LayerError::Max, &LayerOrder::Max},
    {"l1", &LayerError::L1, &LayerOrder::L1},
    {"l2", &LayerError::L2, &LayerOrder::L2},
};

// Grid k (0-based) of the study that p describes.
solver::GridOptions StudyGrid(const RunParameters& p, int k);

// Why the study that p describes cannot run: its finest grid (the largest) passes MaxSteps; none
// when it can. Each front end raises the reason as its own kind of error (a usage error, a
// ValueError) before anything is computed.
[[nodiscard]] std::optional<std::string> CheckStudyGrids(const RunParameters& p);

// The grids of the study that p describes, in order.
std::vector<solver::GridOptions> StudyGrids(const RunParameters& p);

// The input fields converted as the window converts them, the only fields of the state set.
// Raises the window's conversion error.
solver::SolverState ConvertInputs(const RunParameters& p);

// What a study tells as it runs, each optional: the grid k (0-based) it starts, the solver's tick
// of every iteration, and the end of every layer of every grid (what that raises ends the study
// as it stands).
struct StudyObserver {
    std::function<void(int k)> StartGrid;
    solver::IterationTick Tick;
    std::function<void()> AfterLayer;
};

// Computes every grid of the study that p describes, in order, from the fields ConvertInputs gave.
// A failure on a grid is raised with the grid's number and size before the window's message (a
// layer that did not settle still as solver::ELayerNotSettled, with its largest change, and one
// that stalled at its rounding floor as solver::ELayerAtRoundingFloor, with what it reached).
std::vector<StudyRow> RunStudy(const RunParameters& p, const solver::SolverState& fields,
                               const StudyObserver& observer = {});

std::optional<double> ObservedOrder(double previousError, double error, double previousH, double h);

// The orders of row against previous, the grid before it.
LayerOrder ObservedOrders(const StudyRow& previous, const StudyRow& row);

}  // namespace analysis
