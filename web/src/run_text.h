#pragma once
// What the page downloads and tabulates, in lumbra-cli's own forms, from the core's results:
//   RunJson    lumbra-cli --format json: the run's description, then one line per layer with
//              {"layer", "t", "iterations", "max_error", "l1_error", "l2_error"}
//   CsvText    lumbra-cli --format csv: layer,node,t,x,u,y for every layer and node
//   RunStudy   the grid study of lumbra-cli --format study: each grid twice the space steps and
//              TimeRefinement times the time steps of the one before, the errors at the last layer;
//   StudyJson / StudyCsv   its --format study-json and --format study texts, observed orders included
// Numbers are the shortest texts that read back exactly, with '.'; JSON is nlohmann's, as lumbra-cli's.
//
// The errors of a layer, U against the reference Y over the nodes 0..N, h the space step:
//   max |U-Y|,  h * sum |U-Y|,  sqrt(h * sum (U-Y)^2)
// and an observed order between neighbouring grids ln(e_previous / e) / ln(h_previous / h),
// none on the first grid or where either error is 0.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "solver/solver.h"
#include "solver/solver_state.h"

namespace web {

using Json = nlohmann::ordered_json;

// A run as lumbra-cli's options describe it; the two fields are texts, converted as the window converts them.
struct RunParameters {
    std::string SigmaText;
    std::string AuxText = "0";
    char DecimalSeparator = '.';
    solver::GridOptions Grid;
    int Refinements = 4;     // the study's grids
    int TimeRefinement = 4;  // the factor of the time steps from one grid to the next
};

struct LayerError {
    double Time = 0.0;  // absolute
    double Max = 0.0;
    double L1 = 0.0;
    double L2 = 0.0;
};

// The errors of layer n of a finished state's tables. Raises the overflow fault if a sum leaves the double range.
LayerError ComputeLayerError(const solver::SolverState& s, std::int32_t n);

std::string ShortestText(double v);

// The description every output carries: the program (lumbra-cli's, whose output this is),
// its version and every parameter; fields is the state the two texts were converted into.
Json DescribeRun(const RunParameters& p, const solver::SolverState& fields, bool study);

std::string JsonText(const Json& value);

// iterations[n]: the iterations layer n took (0 for layer 0).
std::string RunJson(const RunParameters& p, const solver::SolverState& s, const std::vector<std::int32_t>& iterations);

std::string CsvText(const solver::SolverState& s);

struct StudyRow {
    std::int32_t SpaceSteps = 0;
    std::int32_t TimeSteps = 0;
    double H = 0.0;
    double Tau = 0.0;
    LayerError Error;  // at the last layer
};

// Told of every layer of every grid: the grid (0-based) and the layer.
using StudyTick = std::function<void(int grid, std::int32_t layer)>;

// Raises the window's message of a field that does not convert before any grid, and a fault on a
// grid with the grid's number and size before the window's message, as lumbra-cli does.
std::vector<StudyRow> RunStudy(const RunParameters& p, const StudyTick& tick);

std::optional<double> ObservedOrder(double previousError, double error, double previousH, double h);

std::string StudyJson(const RunParameters& p, const std::vector<StudyRow>& rows);
std::string StudyCsv(const std::vector<StudyRow>& rows);

}  // namespace web
