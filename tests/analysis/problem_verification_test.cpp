// Verification without an exact solution: the three-grid order, extrapolation and grid convergence
// index on sequences whose answers are known, the oscillating case, and a real problem's study. And
// the statement's checks, each with its message.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/problem.h"
#include "analysis/verification.h"
#include "expression/expression.h"
#include "tests/support/expect_throw_msg.h"

namespace {

using analysis::EstimateThreeGrids;

// f_h = f + C h^p on h, h/r, h/r^2: the order is p, the extrapolation f and the GCI
// 1.25 |(f1 - f2)/f1| / (r^p - 1), to rounding, for orders and ratios of either sign of C.
TEST(ThreeGrids, PowerSequenceGivesItsOrderAndLimit) {
    struct Case {
        double F, C, P, R;
    };
    for (const Case& c : {Case{1.0, 0.3, 2.0, 2.0}, Case{-4.0, -2.0, 1.0, 2.0}, Case{0.5, 5.0, 1.5, 3.0},
                          Case{10.0, 0.01, 4.0, 1.5}}) {
        const double h = 0.1;
        const auto f = [&](double step) { return c.F + c.C * std::pow(step, c.P); };
        const double f1 = f(h / (c.R * c.R)), f2 = f(h / c.R), f3 = f(h);
        const auto e = EstimateThreeGrids(f1, f2, f3, c.R);
        ASSERT_TRUE(e.Order && e.Extrapolated && e.Gci);
        EXPECT_FALSE(e.Oscillating);
        EXPECT_NEAR(*e.Order, c.P, 1e-6 * c.P);
        EXPECT_NEAR(*e.Extrapolated, c.F, 1e-9 * std::fabs(c.F));
        EXPECT_NEAR(*e.Gci, 1.25 * std::fabs((f1 - f2) / f1) / (std::pow(c.R, c.P) - 1.0), 1e-12);
        // The band holds the limit: |f1 - f| <= GCI |f1|.
        EXPECT_LE(std::fabs(f1 - c.F), *e.Gci * std::fabs(f1));
    }
}

// Differences that change sign have no order, no extrapolation and no GCI, and say so; equal values
// (no difference) have no order either.
TEST(ThreeGrids, OscillationAndStandstillHaveNoOrder) {
    const auto oscillating = EstimateThreeGrids(1.0, 1.1, 0.95, 2.0);
    EXPECT_TRUE(oscillating.Oscillating);
    EXPECT_FALSE(oscillating.Order || oscillating.Extrapolated || oscillating.Gci);
    const auto still = EstimateThreeGrids(1.0, 1.0, 1.2, 2.0);
    EXPECT_FALSE(still.Oscillating);
    EXPECT_FALSE(still.Order);
}

// Grids whose values are u + C (1 + x) h^2: the largest difference falls exactly as h^2, the l1 and
// l2 norms' sums over the nodes as h^2 to within their sums' own O(h), and the point estimates
// interpolate between nodes.
TEST(ThreeGrids, SolutionNormsAndPoints) {
    std::vector<std::vector<double>> grids;
    for (int n : {8, 16, 32, 64}) {
        std::vector<double> u(static_cast<std::size_t>(n) + 1);
        const double h = 1.0 / n;
        for (int j = 0; j <= n; ++j)
            u[static_cast<std::size_t>(j)] = std::sin(j * h) + 3.0 * h * h * (1.0 + j * h);
        grids.push_back(u);
    }
    const std::vector<double> points{0.5, 0.3};
    const auto v = analysis::VerifySolution(grids, 0.0, 1.0, 2, points);
    ASSERT_EQ(v.Norms.size(), 3u);
    for (const auto& norm : v.Norms) {
        ASSERT_EQ(norm.Differences.size(), 3u);
        EXPECT_FALSE(norm.Orders[0]);
        for (std::size_t k = 1; k < 3; ++k) {
            ASSERT_TRUE(norm.Orders[k]) << norm.Name;
            EXPECT_NEAR(*norm.Orders[k], 2.0, norm.Name == "max" ? 1e-9 : 0.1) << norm.Name;
        }
    }
    ASSERT_EQ(v.Points.size(), 2u);
    EXPECT_NEAR(*v.Points[0].Estimate.Order, 2.0, 1e-9);
    EXPECT_NEAR(*v.Points[0].Estimate.Extrapolated, std::sin(0.5), 1e-12);
    EXPECT_DOUBLE_EQ(v.Points[1].X, 0.3);
    EXPECT_TRUE(v.Points[1].Estimate.Order);
}

// A problem with no closed form (a rod heated through its left end, cooled at its right, k and f
// nonlinear): the study's three-grid estimates show order 2 at a point and in the norms, the
// extrapolated value lies closer to a much finer run than the finest grid of the study does, and
// the GCI bounds the finest grid's distance from it.
TEST(ProblemStudy, WithoutAnExactSolution) {
    analysis::ProblemStatement statement;
    statement.K = "1 + u^2/2";
    statement.Source = "-0.5*u^2";
    statement.Initial = "0";
    statement.Left = {"flux", {"1"}};
    statement.Right = {"cooling", {"2", "0"}};
    statement.EndTime = 0.5;
    std::vector<std::string> warnings;
    const solver::Problem p = analysis::CompileProblem(statement, warnings);
    EXPECT_TRUE(warnings.empty());
    analysis::ProblemStudyOptions options;
    options.Grid.SpaceSteps = 10;
    options.Grid.TimeSteps = 4;
    options.Grid.Eps = 1e-12;
    options.Grid.Solver = solver::LayerSolver::Newton;
    options.Refinements = 4;
    options.Points = {0.0, 0.5};
    const auto study = analysis::RunProblemStudy(p, options);
    EXPECT_TRUE(study.Rows.empty());  // no error against anything
    // Two refinements beyond the study's finest grid stand for the limit.
    solver::GridOptions fine = options.Grid;
    fine.SpaceSteps = 320;
    fine.TimeSteps = 4 * 4 * 4 * 4 * 4 * 4;
    std::vector<double> reference;
    solver::SolverState s;
    solver::StreamProblem(p, s, fine, [&](const solver::FinishedLayer& layer) {
        reference.assign(layer.U.begin(), layer.U.end());
    });
    ASSERT_EQ(study.Verification.Points.size(), 2u);
    for (const auto& point : study.Verification.Points) {
        const auto& e = point.Estimate;
        const double limit = reference[static_cast<std::size_t>(std::lround(point.X * 320))];
        ASSERT_TRUE(e.Order && e.Extrapolated && e.Gci) << "x = " << point.X;
        EXPECT_NEAR(*e.Order, 2.0, 0.3) << "x = " << point.X;
        EXPECT_LT(std::fabs(*e.Extrapolated - limit), std::fabs(e.Fine - limit) / 4) << "x = " << point.X;
        EXPECT_LE(std::fabs(e.Fine - limit), *e.Gci * std::fabs(e.Fine)) << "x = " << point.X;
    }
    for (const auto& norm : study.Verification.Norms) {
        ASSERT_EQ(norm.Orders.size(), 3u);
        ASSERT_TRUE(norm.Orders.back()) << norm.Name;
        EXPECT_NEAR(*norm.Orders.back(), 2.0, 0.3) << norm.Name;
    }
    // Fewer than three grids give no estimate: the study refuses.
    options.Refinements = 2;
    EXPECT_THROW_MSG(analysis::RunProblemStudy(p, options), analysis::EProblemInput,
                     "a study without an exact solution needs at least three grids, 2 asked for");
}

// Inconsistent input: each with its message.
TEST(ProblemStatement, InconsistentInput) {
    struct Case {
        analysis::ProblemStatement Statement;
        const char* Message;
    };
    analysis::ProblemStatement base;
    base.Initial = "0";
    std::vector<Case> cases;
    {
        auto s = base;
        s.B = 0.0;
        cases.push_back({s, "the interval's left end must lie below its right end: a = 0, b = 0"});
    }
    {
        auto s = base;
        s.EndTime = -1.0;
        cases.push_back({s, "the end time must be later than the start time: t0 = 0, T = -1"});
    }
    {
        auto s = base;
        s.Initial.clear();
        cases.push_back({s, "initial: an initial condition u0(x) is needed (or an exact solution)"});
    }
    {
        auto s = base;
        s.Right = {"cooling", {"1"}};
        cases.push_back({s, "right: a cooling condition takes two texts, h and u_env, 1 given"});
    }
    {
        auto s = base;
        s.Left = {"heat", {"1"}};
        cases.push_back({s, "left: unknown boundary condition 'heat': 'value', 'flux' or 'cooling' expected"});
    }
    {
        auto s = base;
        s.Exact = "x*t";
        s.Left = {"cooling", {}};
        cases.push_back({s, "left: a cooling condition takes h, 0 given"});
    }
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        EXPECT_THROW_MSG(analysis::CompileProblem(c.Statement, warnings), analysis::EProblemInput, c.Message);
    }
    // An expression's error names it.
    auto s = base;
    s.Right = {"value", {"1+"}};
    std::vector<std::string> warnings;
    try {
        analysis::CompileProblem(s, warnings);
        ADD_FAILURE() << "no error";
    } catch (const expression::ExpressionError& e) {
        EXPECT_EQ(e.Message().rfind("right: at column 3", 0), 0u) << e.Message();
    }
}

// A value condition that disagrees with the start is a warning, not an error; one that agrees to
// rounding is none.
TEST(ProblemStatement, ValueThatDisagreesWithTheStartWarns) {
    analysis::ProblemStatement s;
    s.Initial = "cos(x)";
    s.Left = {"value", {"1 + t"}};
    s.Right = {"value", {"0.5"}};
    std::vector<std::string> warnings;
    analysis::CompileProblem(s, warnings);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "right: the value condition at the start time, 0.5, differs from the initial value there, "
                           "0.5403023058681398");
}

}  // namespace
