// The user's problem on the scheme: manufactured solutions show the scheme's orders for every kind
// of end, Newton's Jacobian makes its residual square, Picard and Newton solve the same equations,
// the exercise written as a problem is the built-in mean-power run, and faults say where.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/problem.h"
#include "solver/layer_stream.h"
#include "solver/problem.h"
#include "solver/solver_state.h"
#include "tests/support/expect_throw_msg.h"

namespace {

using analysis::BoundaryStatement;
using analysis::InterfaceMean;
using analysis::ProblemStatement;
using solver::GridOptions;
using solver::LayerSolver;

solver::Problem Compile(const ProblemStatement& statement) {
    std::vector<std::string> warnings;
    return analysis::CompileProblem(statement, warnings);
}

// The last layer of a run.
std::vector<double> LastLayer(const solver::Problem& p, const GridOptions& grid,
                              const solver::IterationObserver& onIteration = {}) {
    solver::SolverState s;
    std::vector<double> last;
    solver::StreamProblem(
        p, s, grid,
        [&](const solver::FinishedLayer& layer) {
            if (layer.Layer == grid.TimeSteps)
                last.assign(layer.U.begin(), layer.U.end());
        },
        onIteration);
    return last;
}

GridOptions Grid(std::int32_t n, std::int32_t m, LayerSolver solver, double eps = 1e-12) {
    GridOptions g;
    g.SpaceSteps = n;
    g.TimeSteps = m;
    g.Eps = eps;
    g.Solver = solver;
    return g;
}

// A manufactured problem and the order its finest two grids must show.
struct OrderCase {
    const char* Name;
    const char* K;
    const char* Source;
    const char* Exact;
    BoundaryStatement Left, Right;
    InterfaceMean Mean;
    LayerSolver Solver;
    int TimeRefinement;  // 4: tau ~ h^2, order 2 in h; 2: tau ~ h with tau's error ruling, order 1
    std::int32_t SpaceSteps, TimeSteps;
    double Order;
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.Name; }

const BoundaryStatement kValue{"value", {}};
const BoundaryStatement kFlux{"flux", {}};
const BoundaryStatement kCooling{"cooling", {"2"}};

class ManufacturedOrder : public testing::TestWithParam<OrderCase> {};

// The errors against the exact solution at the last layer fall as h^Order over four grids: the max
// and the l2 norms' observed orders between the two finest grids lie within 0.15 of it (a scheme
// that solves another problem converges to nothing: its order tends to 0). A wrong sign in an
// end's row, a term of the manufactured source off by a factor, a mean formed wrongly: each leaves
// an O(1) error or an order near 0 or 1.
TEST_P(ManufacturedOrder, ErrorsFallAtTheSchemesOrder) {
    const OrderCase& c = GetParam();
    ProblemStatement statement;
    statement.K = c.K;
    statement.Source = c.Source;
    statement.Exact = c.Exact;
    statement.Left = c.Left;
    statement.Right = c.Right;
    statement.Mean = c.Mean;
    statement.A = 0.0;
    statement.B = 1.0;
    statement.StartTime = 0.0;
    statement.EndTime = 0.5;
    analysis::ProblemStudyOptions options;
    options.Grid = Grid(c.SpaceSteps, c.TimeSteps, c.Solver);
    options.Refinements = 4;
    options.TimeRefinement = c.TimeRefinement;
    const analysis::ProblemStudy study = analysis::RunProblemStudy(Compile(statement), options);
    ASSERT_EQ(study.Rows.size(), 4u);
    const analysis::StudyRow& finest = study.Rows.back();
    ASSERT_TRUE(finest.Order.Max && finest.Order.L2);
    EXPECT_NEAR(*finest.Order.Max, c.Order, 0.15);
    EXPECT_NEAR(*finest.Order.L2, c.Order, 0.15);
}

const BoundaryStatement kCoolingFar{"cooling", {"0.5+t"}};

INSTANTIATE_TEST_SUITE_P(
    Problems, ManufacturedOrder,
    testing::Values(
        OrderCase{"value_value_midpoint_picard", "1 + u^2", "0", "exp(-t)*sin(pi*x) + x", kValue, kValue,
                  InterfaceMean::Midpoint, LayerSolver::Picard, 4, 8, 2, 2.0},
        OrderCase{"flux_value_midpoint_newton", "1 + u^2", "0", "cos(2*x)*exp(-t) + x*t", kFlux, kValue,
                  InterfaceMean::Midpoint, LayerSolver::Newton, 4, 8, 2, 2.0},
        OrderCase{"value_flux_arithmetic_picard", "exp(u)/(1 + x)", "0", "sin(x + t) + 1", kValue, kFlux,
                  InterfaceMean::Arithmetic, LayerSolver::Picard, 4, 8, 2, 2.0},
        OrderCase{"cooling_flux_harmonic_newton", "(1 + x^2)*(2 + sin(u))", "0", "exp(x - t) + x^3", kCooling, kFlux,
                  InterfaceMean::Harmonic, LayerSolver::Newton, 4, 8, 2, 2.0},
        OrderCase{"flux_cooling_source_in_u_picard", "1 + u^2/4", "u*(1 - u)", "1/(1 + exp(2*x - t))", kFlux,
                  kCoolingFar, InterfaceMean::Midpoint, LayerSolver::Picard, 4, 8, 2, 2.0},
        OrderCase{"cooling_cooling_source_in_u_newton", "1 + x*u^2", "u*(1 - u) + sin(x)*u^3", "1/(1 + exp(2*x - t))",
                  kCooling, kCoolingFar, InterfaceMean::Midpoint, LayerSolver::Newton, 4, 8, 2, 2.0},
        // tau's error rules: N large against M, both halved.
        OrderCase{"time_order_flux_newton", "1 + u^2", "u^2", "exp(-2*t)*cos(x) + t", kFlux, kFlux,
                  InterfaceMean::Midpoint, LayerSolver::Newton, 2, 64, 2, 1.0}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.Name); });

// Newton's iterations on problems whose k and f both depend on u, from a layer far from the next,
// for each interface mean and each kind of end: once the residual is below 1 its next value is of
// the order of its square (the exact Jacobian), log r_{k+1} / log r_k >= 1.7 for r_{k+1} > 1e-11
// (below that the residual is rounding), and a layer takes at most 8 iterations. A dropped df/du,
// a dk/du off by a factor, a slope of a mean or of a cooling end left out: each leaves the
// convergence linear, the ratio of the logs near 1.
TEST(ProblemNewton, ResidualSquaresOnUserProblems) {
    struct Case {
        InterfaceMean Mean;
        BoundaryStatement Left, Right;
    };
    const Case cases[] = {
        {InterfaceMean::Midpoint, {"value", {"0.2"}}, {"flux", {"3"}}},
        {InterfaceMean::Arithmetic, {"cooling", {"4", "1.5"}}, {"value", {"0.2"}}},
        {InterfaceMean::Harmonic, {"flux", {"2"}}, {"cooling", {"3", "0"}}},
        {InterfaceMean::Midpoint, {"cooling", {"5", "2"}}, {"cooling", {"1", "0"}}},
    };
    for (const Case& c : cases) {
        ProblemStatement statement;
        statement.K = "1 + u^4 + x";
        statement.Source = "3*u*(1 - u)";
        statement.Initial = "0.2 + 0.6*sin(pi*x)";
        statement.Left = c.Left;
        statement.Right = c.Right;
        statement.Mean = c.Mean;
        const solver::Problem p = Compile(statement);
        std::vector<double> residuals;
        int quadratic = 0;
        LastLayer(p, Grid(50, 1, LayerSolver::Newton, 1e-10),
                  [&](std::int32_t, std::int32_t, double, double residual) { residuals.push_back(residual); });
        const std::string name = std::string(analysis::InterfaceMeanName(c.Mean)) + " " + c.Left.Kind + "/" + c.Right.Kind;
        for (std::size_t k = 1; k < residuals.size(); ++k) {
            const double before = residuals[k - 1], after = residuals[k];
            if (before < 1.0 && after > 1e-11) {
                EXPECT_GE(std::log(after) / std::log(before), 1.7)
                    << name << ", iteration " << k + 1 << ": " << before << " -> " << after;
                ++quadratic;
            }
        }
        EXPECT_GE(quadratic, 1) << name;
        EXPECT_LE(residuals.size(), 8u) << name;
    }
}

// Picard and Newton solve the same discrete equations: to a tight tolerance they agree at every node,
// for every kind of end and every mean. A sign or a term that only one of them forms differs here.
TEST(ProblemSolvers, PicardAndNewtonAgree) {
    struct Case {
        BoundaryStatement Left, Right;
        InterfaceMean Mean;
    };
    const Case cases[] = {
        {{"value", {"1"}}, {"flux", {"2*t"}}, InterfaceMean::Midpoint},
        {{"flux", {"-1"}}, {"cooling", {"3", "0.5"}}, InterfaceMean::Arithmetic},
        {{"cooling", {"1", "2"}}, {"value", {"1 + t"}}, InterfaceMean::Harmonic},
    };
    for (const Case& c : cases) {
        ProblemStatement statement;
        statement.K = "exp(-u) + x";
        statement.Source = "sin(u) + x*t";
        statement.Initial = "1 + x*(1 - x)";
        statement.Left = c.Left;
        statement.Right = c.Right;
        statement.Mean = c.Mean;
        const solver::Problem p = Compile(statement);
        const auto picard = LastLayer(p, Grid(40, 8, LayerSolver::Picard, 1e-13));
        const auto newton = LastLayer(p, Grid(40, 8, LayerSolver::Newton, 1e-13));
        ASSERT_EQ(picard.size(), newton.size());
        for (std::size_t j = 0; j < picard.size(); ++j)
            ASSERT_NEAR(picard[j], newton[j], 1e-11) << c.Left.Kind << "/" << c.Right.Kind << " node " << j;
    }
}

// The heat balance of the flux ends: with k = 1, f = 0 and fluxes q_a, q_b flowing in, the half-cell
// scheme conserves h (U_0/2 + U_1 + ... + U_{N-1} + U_N/2) + tau (q_a + q_b) per layer exactly (to
// rounding). A sign of a boundary flux flipped breaks the balance by 2 tau q.
TEST(ProblemSolvers, FluxEndsConserveHeat) {
    ProblemStatement statement;
    statement.K = "1 + u^2";
    statement.Initial = "x";
    statement.Left = {"flux", {"2"}};
    statement.Right = {"flux", {"-0.5"}};
    const solver::Problem p = Compile(statement);
    for (LayerSolver method : {LayerSolver::Picard, LayerSolver::Newton}) {
        solver::SolverState s;
        std::vector<double> heat;
        solver::StreamProblem(p, s, Grid(20, 5, method, 1e-14), [&](const solver::FinishedLayer& layer) {
            double sum = (layer.U.front() + layer.U.back()) / 2.0;
            for (std::size_t j = 1; j + 1 < layer.U.size(); ++j)
                sum += layer.U[j];
            heat.push_back(sum * s.SpaceStep);
        });
        for (std::size_t n = 1; n < heat.size(); ++n)
            EXPECT_NEAR(heat[n] - heat[n - 1], s.TimeStep * (2.0 - 0.5), 1e-12) << "layer " << n;
    }
}

// The exercise as a problem: k = u^sigma with the midpoint mean, the exercise's interval and its
// self-similar start at t = 1, value 0 at both ends, the self-similar profile as the reference. Every
// layer is the built-in mean-power run's within 1e-12, with either solver, and the reference is the
// built-in's reference.
TEST(ProblemExercise, MeanPowerRunWrittenAsAProblem) {
    for (double sigma : {2.0, 1.0, 3.5})
        for (LayerSolver method : {LayerSolver::Picard, LayerSolver::Newton}) {
            GridOptions grid = Grid(40, 10, method, 0.01);
            grid.Conductivity = solver::ConductivityForm::MeanPower;
            solver::SolverState builtIn;
            builtIn.Sigma = sigma;
            std::vector<double> u, y;
            solver::StreamComputation(builtIn, grid, [&](const solver::FinishedLayer& layer) {
                u.insert(u.end(), layer.U.begin(), layer.U.end());
                y.insert(y.end(), layer.Y.begin(), layer.Y.end());
            });
            ProblemStatement statement;
            statement.K = "u^sigma";
            statement.Parameters["sigma"] = sigma;
            statement.Exact =
                "t^(-1/(sigma+2)) * (sigma/((sigma+2)*2))^(1/sigma) * max(0, 1 - x^2/t^(2/(sigma+2)))^(1/sigma)";
            statement.Manufactured = false;
            statement.A = builtIn.XLeft;
            statement.B = builtIn.XRight;
            statement.StartTime = solver::StartTime;
            statement.EndTime = solver::StartTime + builtIn.TimeSpan;
            solver::SolverState s;
            std::vector<double> pu, py;
            solver::StreamProblem(Compile(statement), s, grid, [&](const solver::FinishedLayer& layer) {
                pu.insert(pu.end(), layer.U.begin(), layer.U.end());
                py.insert(py.end(), layer.Y.begin(), layer.Y.end());
            });
            ASSERT_EQ(pu.size(), u.size());
            ASSERT_EQ(py.size(), y.size());
            for (std::size_t k = 0; k < u.size(); ++k) {
                ASSERT_NEAR(pu[k], u[k], 1e-12) << "sigma " << sigma << " entry " << k;
                ASSERT_NEAR(py[k], y[k], 1e-12) << "sigma " << sigma << " entry " << k;
            }
        }
}

// Newton's start on the fine grids: the layer solved first on coarser grids (every second node),
// the front carried over, so that a layer takes as few iterations as the built-in Newton's with its
// own grid sequence, where from the previous layer it would take one a cell the front moves.
TEST(ProblemExercise, NewtonStartsFromCoarserGrids) {
    GridOptions grid = Grid(4096, 10, LayerSolver::Newton, 0.01);
    grid.Conductivity = solver::ConductivityForm::MeanPower;
    solver::SolverState builtIn;
    builtIn.Sigma = 2.0;
    long builtInIterations = 0, iterations = 0;
    solver::StreamComputation(builtIn, grid, [](const solver::FinishedLayer&) {}, {},
                              [&](std::int32_t, std::int32_t) { ++builtInIterations; });
    ProblemStatement statement;
    statement.K = "u^2";
    statement.Initial = "(2/8)^(1/2) * max(0, 1 - x^2)^(1/2)";  // the self-similar profile at t = 1
    statement.Left.Texts = {"0"};
    statement.A = builtIn.XLeft;
    statement.B = builtIn.XRight;
    statement.StartTime = 1.0;
    statement.EndTime = 2.0;
    solver::SolverState s;
    solver::StreamProblem(Compile(statement), s, grid, [](const solver::FinishedLayer&) {}, {},
                          [&](std::int32_t, std::int32_t) { ++iterations; });
    EXPECT_LE(iterations, builtInIterations + grid.TimeSteps);
}

// A fault of the user's expressions stops the run with the window's message of its kind and a line
// that says where.
TEST(ProblemFaults, SayWhere) {
    struct Case {
        const char* K;
        const char* Source;
        const char* Initial;
        BoundaryStatement Right;
        const char* Message;
    };
    const Case cases[] = {
        {"u - 2", "0", "1", {"value", {"1"}},
         "Invalid floating point operation\nk = -1 at x = 0.125, t = 0.25 (u = 1)"},
        {"1", "log(u - 1)", "1", {"value", {"1"}},
         "Floating point overflow\nsource = -inf at x = 0, t = 0.25 (u = 1)"},
        {"1", "0", "sqrt(x - 0.5)", {"value", {"0"}},
         "Invalid floating point operation\ninitial = nan at x = 0"},
        {"1", "0", "0", {"flux", {"1/(t - 0.5)"}},
         "Floating point overflow\nright = inf at t = 0.5"},
    };
    for (const Case& c : cases) {
        ProblemStatement statement;
        statement.K = c.K;
        statement.Source = c.Source;
        statement.Initial = c.Initial;
        statement.Left = {"value", {c.Initial[0] == 's' ? "0" : c.Initial}};
        statement.Right = c.Right;
        const solver::Problem p = Compile(statement);
        solver::SolverState s;
        EXPECT_THROW_MSG(solver::StreamProblem(p, s, Grid(4, 4, LayerSolver::Picard), [](const auto&) {}),
                         solver::EProblemFault, c.Message);
    }
}

}  // namespace
