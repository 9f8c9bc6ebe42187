/*
 * Turns a problem given as texts and numbers into one the solver can run, and runs it on a series
 * of refined grids. Compilation checks the numbers first, then compiles the expressions and the
 * two ends, and last compares the start with the boundary values. A study streams the compiled
 * problem once per grid, keeps the last layer of each and derives errors, observed orders and
 * three-grid estimates from those. Bad input leaves as EProblemInput, while a mere disagreement is
 * appended to the caller's warnings.
 */
#include "analysis/problem.h"

#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "expression/number_text.h"
#include "platform/rtl/checked_math.h"
#include "platform/rtl/display_message.h"

namespace analysis {
namespace {

// A value without a row in the table gives an empty name, not an exception.
template <class T, std::size_t Count>
std::string_view NameOf(const NamedChoice<T> (&choices)[Count], T value) {
    for (const auto& c : choices)
        if (c.Value == value)
            return c.Name;
    return {};
}
template <class T, std::size_t Count>
std::optional<T> Parse(const NamedChoice<T> (&choices)[Count], std::string_view name) {
    for (const auto& c : choices)
        if (c.Name == name)
            return c.Value;
    return std::nullopt;
}

std::string Text(double v) { return std::isfinite(v) ? expression::NumberText(v) : (std::isnan(v) ? "nan" : "inf"); }

// The order of the names fixes the order of the values at evaluation: an expression over kX takes
// {x}, one over kT takes {t}.
constexpr std::string_view kX[] = {"x"};
constexpr std::string_view kT[] = {"t"};
constexpr std::string_view kXU[] = {"x", "u"};
constexpr std::string_view kXT[] = {"x", "t"};
constexpr std::string_view kXTU[] = {"x", "t", "u"};

// Compiles the texts of one end after checking their number against the kind. Here exact means
// that the exact solution supplies the data, not merely that there is one to compare with.
solver::Boundary CompileEnd(const BoundaryStatement& statement, const char* name, bool exact,
                            const expression::Parameters& parameters) {
    solver::Boundary b;
    const auto kind = ParseBoundaryKind(statement.Kind);
    if (!kind)
        throw EProblemInput(std::string(name) + ": unknown boundary condition '" + statement.Kind + "': " +
                            QuotedNames(BoundaryKinds, "'") + " expected");
    b.Kind = *kind;
    // What each kind needs: value {g}, flux {q}, cooling {h, u_env}; with an exact solution the data
    // come from it, but cooling's h.
    const std::size_t needed = exact ? (b.Kind == solver::BoundaryKind::Cooling ? 1 : 0)
                                     : (b.Kind == solver::BoundaryKind::Cooling ? 2 : 1);
    const std::size_t given = statement.Texts.size();
    // Surplus texts are an error only without exact data. A cooling end with two texts and exact
    // data needs 1, passes with 2, and the loop below compiles the first alone.
    if (exact ? given < needed : given != needed) {
        // With exact data only cooling can fail the count, since the other kinds need 0 texts; so
        // the third case names h alone.
        const char* what = b.Kind == solver::BoundaryKind::Value  ? "one text, g(t)"
                           : b.Kind == solver::BoundaryKind::Flux ? "one text, q(t)"
                           : exact                                ? "h"
                                                                  : "two texts, h and u_env";
        throw EProblemInput(std::string(name) + ": a " + statement.Kind + " condition takes " + what + ", " +
                            std::to_string(given) + " given");
    }
    for (std::size_t k = 0; k < needed; ++k)
        b.Data.push_back(expression::Compile(statement.Texts[k], name, kT, parameters));
    return b;
}

// Runs before the order checks on the interval and the times, so that a NaN or an infinity is
// reported under its own name and not as a wrong order.
void CheckFinite(double v, const char* what) {
    if (!std::isfinite(v))
        throw EProblemInput(std::string(what) + " must be a finite number, not " + Text(v));
}

}  // namespace

std::string_view InterfaceMeanName(InterfaceMean mean) { return NameOf(InterfaceMeans, mean); }
std::optional<InterfaceMean> ParseInterfaceMean(std::string_view name) { return Parse(InterfaceMeans, name); }
std::string_view BoundaryKindName(solver::BoundaryKind kind) { return NameOf(BoundaryKinds, kind); }
std::optional<solver::BoundaryKind> ParseBoundaryKind(std::string_view name) { return Parse(BoundaryKinds, name); }

solver::Problem CompileProblem(const ProblemStatement& statement, std::vector<std::string>& warnings) {
    CheckFinite(statement.A, "a");
    CheckFinite(statement.B, "b");
    CheckFinite(statement.StartTime, "the start time");
    CheckFinite(statement.EndTime, "the end time");
    if (!(statement.A < statement.B))
        throw EProblemInput("the interval's left end must lie below its right end: a = " + Text(statement.A) +
                            ", b = " + Text(statement.B));
    if (!(statement.StartTime < statement.EndTime))
        throw EProblemInput("the end time must be later than the start time: t0 = " + Text(statement.StartTime) +
                            ", T = " + Text(statement.EndTime));
    // An exact solution that is not manufactured leaves this false: the boundary texts are then
    // required and a given initial text is compiled.
    const bool exact = statement.Exact.has_value() && statement.Manufactured;
    if (!statement.Exact && statement.Initial.empty())
        throw EProblemInput("initial: an initial condition u0(x) is needed (or an exact solution)");
    const expression::Parameters& parameters = statement.Parameters;
    solver::Problem p;
    p.K = expression::Compile(statement.K, "k", kXU, parameters);
    p.Source = expression::Compile(statement.Source, "source", kXTU, parameters);
    // With manufactured data a given initial text is not even compiled, so a mistake in it raises
    // nothing, and p.Initial stays empty, which also skips the comparison at the end.
    if (!statement.Initial.empty() && !exact)
        p.Initial = expression::Compile(statement.Initial, "initial", kX, parameters);
    if (statement.Exact)
        p.Exact = expression::Compile(*statement.Exact, "exact", kXT, parameters);
    p.Manufactured = statement.Manufactured;
    p.Left = CompileEnd(statement.Left, "left", exact, parameters);
    p.Right = CompileEnd(statement.Right, "right", exact, parameters);
    p.A = statement.A;
    p.B = statement.B;
    p.StartTime = statement.StartTime;
    p.EndTime = statement.EndTime;
    p.Mean = statement.Mean;
    // A value condition that starts elsewhere than u0 is a jump the scheme smooths in its first
    // layers: allowed, but worth a word.
    if (p.Initial) {
        // Only a value condition prescribes u itself, so only it can be compared with u0. Data[0]
        // exists here: p.Initial is set only when exact is false, and CompileEnd then demands
        // exactly one text for this kind.
        const auto check = [&](const solver::Boundary& b, const char* name, double x) {
            if (b.Kind != solver::BoundaryKind::Value)
                return;
            const double g = b.Data[0].Value(std::array{statement.StartTime});
            const double u0 = p.Initial->Value(std::array{x});
            const double scale = std::max({1.0, std::fabs(g), std::fabs(u0)});
            // The tolerance is about 1.4e-14 for values up to 1 and grows with the larger of the
            // two beyond that. The negated comparison makes a NaN on either side warn as well.
            if (!(std::fabs(g - u0) <= 64 * std::numeric_limits<double>::epsilon() * scale))
                warnings.push_back(std::string(name) + ": the value condition at the start time, " + Text(g) +
                                   ", differs from the initial value there, " + Text(u0));
        };
        check(p.Left, "left", p.A);
        check(p.Right, "right", p.B);
    }
    return p;
}

LayerError ProblemLayerError(const solver::Problem& problem, const solver::SolverState& s,
                             const solver::FinishedLayer& layer) {
    LayerError e = ComputeLayerError(s, layer);
    // ComputeLayerError counts from the solver's fixed StartTime; the problem has its own start,
    // so the time is replaced and the norms are kept.
    e.Time = rtl::CheckedAdd(problem.StartTime, s.TLayers[static_cast<std::size_t>(layer.Layer)]);
    return e;
}

std::vector<solver::GridOptions> ProblemStudyGrids(const ProblemStudyOptions& options) {
    std::vector<solver::GridOptions> grids;
    solver::GridOptions grid = options.Grid;
    // The factors accumulate in grid: 10 x 10 with a TimeRefinement of 4 gives 10 x 10, 20 x 40
    // and 40 x 160. The other options, eps among them, are the same on each grid.
    for (int k = 0; k < options.Refinements; ++k) {
        if (k > 0) {
            grid.SpaceSteps *= 2;
            grid.TimeSteps *= options.TimeRefinement;
        }
        grids.push_back(grid);
    }
    return grids;
}

// Checks the whole request first, so that a bad point is reported before any grid has been
// computed, then runs the grids from coarse to fine.
ProblemStudy RunProblemStudy(const solver::Problem& problem, const ProblemStudyOptions& options,
                             const StudyObserver& observer) {
    const int count = options.Refinements;
    if (count < 1 || (!problem.Exact && count < 3))
        throw EProblemInput("a study without an exact solution needs at least three grids, " + std::to_string(count) +
                            " asked for");
    for (double x : options.Points)
        if (!(x >= problem.A && x <= problem.B))
            throw EProblemInput("the point " + Text(x) + " lies outside the interval [" + Text(problem.A) + ", " +
                                Text(problem.B) + "]");
    ProblemStudy study;
    const std::vector<solver::GridOptions> grids = ProblemStudyGrids(options);
    for (int k = 0; k < count; ++k) {
        const solver::GridOptions& grid = grids[static_cast<std::size_t>(k)];
        if (observer.StartGrid)
            observer.StartGrid(k);
        // State, grid record and row are made anew for each grid, so nothing carries over from a
        // coarser one.
        solver::SolverState s;
        ProblemStudyGrid g;
        StudyRow row;
        // Puts the grid before a message, counting from 1: k = 0 of 3 on 10 x 20 steps starts with
        // "Grid 1 of 3 (10x20): ".
        const auto onGrid = [&](const std::string& message) {
            return "Grid " + std::to_string(k + 1) + " of " + std::to_string(count) + " (" +
                   std::to_string(grid.SpaceSteps) + "x" + std::to_string(grid.TimeSteps) +
                   "): " + rtl::MessageForDisplay(message);
        };
        try {
            solver::StreamProblem(problem, s, grid, [&](const solver::FinishedLayer& layer) {
                // Earlier layers are passed over; U is copied from the last one because the study
                // needs it after s is gone.
                if (layer.Layer != s.TimeSteps)
                    return;
                g.Final.assign(layer.U.begin(), layer.U.end());
                if (problem.Exact)
                    row.Error = ProblemLayerError(problem, s, layer);
            }, {}, observer.Tick);
        } catch (const solver::ELayerNotSettled& e) {
            // Rethrown under its own type with its largest change, so that a caller can still tell
            // an unsettled layer from the failures reworded below.
            throw solver::ELayerNotSettled(onGrid(e.Message()), e.LargestChange());
        } catch (const rtl::Exception& e) {
            throw rtl::Exception(onGrid(e.Message()));
        }
        g.SpaceSteps = grid.SpaceSteps;
        g.TimeSteps = grid.TimeSteps;
        // The steps are read from s, which the run has filled in, so this has to follow
        // StreamProblem.
        g.H = s.SpaceStep;
        g.Tau = s.TimeStep;
        if (problem.Exact) {
            row.SpaceSteps = g.SpaceSteps;
            row.TimeSteps = g.TimeSteps;
            row.H = g.H;
            row.Tau = g.Tau;
            // The first row has no coarser one to compare with and keeps its empty Order.
            if (!study.Rows.empty())
                row.Order = ObservedOrders(study.Rows.back(), row);
            study.Rows.push_back(row);
        }
        // g is moved away here, so the row has to take its values from it before this line.
        study.Grids.push_back(std::move(g));
    }
    // Fewer than three grids get this far only with an exact solution; Verification then stays
    // empty.
    if (count >= 3) {
        std::vector<std::vector<double>> finals;
        for (const auto& g : study.Grids)
            finals.push_back(g.Final);
        study.Verification = VerifySolution(finals, problem.A, problem.B, 2, options.Points);
    }
    return study;
}

// Writes the grids and estimates alone; the errors in study.Rows are not part of this JSON.
Json EstimatesJson(const ProblemStudy& study) {
    const auto optional = [](const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); };
    Json grids = Json::array(), points = Json::array(), norms = Json::array();
    for (const ProblemStudyGrid& g : study.Grids)
        grids.push_back({{"space_steps", g.SpaceSteps}, {"time_steps", g.TimeSteps}, {"h", g.H}, {"tau", g.Tau}});
    for (const PointVerification& p : study.Verification.Points)
        points.push_back({{"x", p.X},
                          {"coarse", p.Estimate.Coarse},
                          {"medium", p.Estimate.Medium},
                          {"fine", p.Estimate.Fine},
                          {"order", optional(p.Estimate.Order)},
                          {"extrapolated", optional(p.Estimate.Extrapolated)},
                          {"gci", optional(p.Estimate.Gci)},
                          {"oscillating", p.Estimate.Oscillating}});
    for (const NormVerification& n : study.Verification.Norms) {
        Json orders = Json::array();
        // A missing order is written as null rather than left out, so that the positions in the
        // array still match n.Orders.
        for (const auto& order : n.Orders)
            orders.push_back(optional(order));
        norms.push_back({{"name", n.Name}, {"differences", n.Differences}, {"orders", orders}});
    }
    return {{"grids", grids}, {"points", points}, {"norms", norms}};
}

}  // namespace analysis
