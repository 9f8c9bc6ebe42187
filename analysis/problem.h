#pragma once
// The user's problem as given, and what the front ends do with it. How a front end calls it:
//
//   analysis::ProblemStatement statement;                        // filled from --k, --source, ..., a problem file, Python
//   statement.K = "u^sigma"; statement.Parameters["sigma"] = 2;
//   std::vector<std::string> warnings;
//   solver::Problem problem = analysis::CompileProblem(statement, warnings);   // raises on bad input; print warnings
//   solver::SolverState s;                             // the layout the layer writers read (x, t, h)
//   solver::StreamProblem(problem, s, grid, onLayer, onIteration, onTick);      // solver/problem.h
//   // or: analysis::RunProblemStudy(problem, study) for the study (analysis/verification.h for its sums)
//
// Absolute times: layer n lies at problem.StartTime + s.TLayers[n] (ProblemLayerError uses it).

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/choices.h"
#include "analysis/layer_error.h"
#include "analysis/run_description.h"
#include "analysis/study.h"
#include "analysis/verification.h"
#include "platform/rtl/exception.h"
#include "solver/problem.h"
#include "solver/solver_state.h"

namespace analysis {

using solver::InterfaceMean;

// A condition at one end: Kind "value" with Texts {g(t)}, "flux" with {q(t)}, "cooling" with
// {h, u_env} (h and u_env in t). With an exact solution the data come from it: value and flux need
// no text (any is ignored), cooling needs h alone (a second text is ignored).
struct BoundaryStatement {
    std::string Kind = "value";
    std::vector<std::string> Texts{"0"};
};

struct ProblemStatement {
    std::string K = "1";       // k(x, u)
    std::string Source = "0";  // f(x, t, u)
    std::string Initial;       // u0(x); may be empty when Exact is given
    BoundaryStatement Left{"value", {"0"}}, Right{"value", {"0"}};
    double A = 0, B = 1, StartTime = 0, EndTime = 1;
    std::optional<std::string> Exact;  // u(x, t): start and boundary data from it, the source corrected by it
    // false: Exact is only the reference the layers are compared with (and the start where Initial is
    // empty); the source and the boundary texts are used as given.
    bool Manufactured = true;
    std::map<std::string, double, std::less<>> Parameters;  // --set name=value
    InterfaceMean Mean = InterfaceMean::Midpoint;
    // Where a study without an exact solution estimates u; absent: the quarter points of [A, B].
    std::optional<std::vector<double>> Points;
};

inline constexpr NamedChoice<InterfaceMean> InterfaceMeans[] = {
    {"midpoint", InterfaceMean::Midpoint},
    {"arithmetic", InterfaceMean::Arithmetic},
    {"harmonic", InterfaceMean::Harmonic},
};
inline constexpr NamedChoice<solver::BoundaryKind> BoundaryKinds[] = {
    {"value", solver::BoundaryKind::Value},
    {"flux", solver::BoundaryKind::Flux},
    {"cooling", solver::BoundaryKind::Cooling},
};
std::string_view InterfaceMeanName(InterfaceMean mean);
std::optional<InterfaceMean> ParseInterfaceMean(std::string_view name);
std::string_view BoundaryKindName(solver::BoundaryKind kind);
std::optional<solver::BoundaryKind> ParseBoundaryKind(std::string_view name);

// Input that is inconsistent as a whole (a == b, T <= t0, no start, a wrong count of boundary
// texts, an unknown boundary kind): the front ends raise it as a usage error (exit code 2).
class EProblemInput : public rtl::Exception {
public:
    using Exception::Exception;
};

// Compiles and checks a statement. Expressions are named "k", "source", "initial", "left", "right"
// ("left" and "right" for every text of that end), "exact"; k over (x, u), source over (x, t, u),
// initial over (x), boundary data over (t), exact over (x, t), each with the parameters.
// Raises expression::ExpressionError for a text, EProblemInput for the rest. Appends to warnings
// what the caller should print and go on (a value condition that disagrees with u0 at StartTime
// beyond rounding).
solver::Problem CompileProblem(const ProblemStatement& statement, std::vector<std::string>& warnings);

// The errors of one layer against the exact solution (layer.Y), with the problem's absolute time.
LayerError ProblemLayerError(const solver::Problem& problem, const solver::SolverState& s,
                             const solver::FinishedLayer& layer);

// A study of a problem: Refinements grids from Grid, each next one with twice the space steps and
// TimeRefinement times the time steps (4 keeps tau ~ h^2, so that both orders show as 2 in h).
struct ProblemStudyOptions {
    solver::GridOptions Grid;
    int Refinements = 3;
    int TimeRefinement = 4;
    std::vector<double> Points;  // where the values are estimated (without an exact solution)
};

struct ProblemStudyGrid {
    std::int32_t SpaceSteps = 0, TimeSteps = 0;
    double H = 0.0, Tau = 0.0;
    std::vector<double> Final;  // the last layer at the nodes 0..N
};

struct ProblemStudy {
    std::vector<ProblemStudyGrid> Grids;
    // With an exact solution: the errors at the last layer, orders against the grid before (as the
    // exercise's study; Rows[k].Order empty on the first).
    std::vector<StudyRow> Rows;
    // Without one (and with one too, as a check): the three-grid estimates (verification.h).
    SolutionVerification Verification;
};

// The study's grids in order: the first is options.Grid, each next one has twice the space steps and
// TimeRefinement times the time steps.
std::vector<solver::GridOptions> ProblemStudyGrids(const ProblemStudyOptions& options);

// Runs the study. Without an exact solution Rows is empty. Raises what a run raises, with the grid's
// number and size before the message, and EProblemInput for a study that cannot run (fewer than
// three grids without an exact solution, a point outside [A, B]). The observer hears each grid's
// start and the solver's ticks, as the exercise's study's does (AfterLayer is not called).
ProblemStudy RunProblemStudy(const solver::Problem& problem, const ProblemStudyOptions& options,
                             const StudyObserver& observer = {});

// The study's grids and its three-grid estimates as the study's JSON writes them:
//   {"grids": [{"space_steps", "time_steps", "h", "tau"}, ...],
//    "points": [{"x", "coarse", "medium", "fine", "order", "extrapolated", "gci", "oscillating"}, ...],
//    "norms": [{"name", "differences", "orders"}, ...]}
// with null where an order, extrapolation or GCI does not exist.
Json EstimatesJson(const ProblemStudy& study);

}  // namespace analysis
