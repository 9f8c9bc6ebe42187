// Newton's method beside Picard's iteration: the same equations solved, so the same layers to
// within the tolerance; quadratic convergence of the residual; the iteration bound's exception.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

#include "solver/layer_stream.h"
#include "solver/newton.h"
#include "solver/scheme.h"
#include "solver/solver.h"

namespace {

using namespace solver;

// Layers 0..M of U, one after another.
std::vector<double> Layers(double sigma, const GridOptions& grid, const IterationObserver& onIteration = {}) {
    SolverState s;
    s.Sigma = sigma;
    std::vector<double> all;
    StreamComputation(
        s, grid, [&all](const FinishedLayer& layer) { all.insert(all.end(), layer.U.begin(), layer.U.end()); },
        onIteration);
    return all;
}

struct AgreementCase {
    double Sigma;
    ConductivityForm Form;
    std::int32_t SpaceSteps;
    std::int32_t TimeSteps;
};
void PrintTo(const AgreementCase& c, std::ostream* os) {
    *os << "sigma " << c.Sigma << (c.Form == ConductivityForm::MeanPower ? " mean-power " : " sum-power ")
        << c.SpaceSteps << "x" << c.TimeSteps;
}

class NewtonAgreesWithPicard : public testing::TestWithParam<AgreementCase> {};

// Both solvers stop at a change of 1e-12; the equations' solution is one, so every layer agrees to
// well within 1e-9. The fine grids with few steps are those whose full Newton steps overshoot at
// the front, so the safeguard is exercised there.
TEST_P(NewtonAgreesWithPicard, OnEveryLayerToWithin1e9) {
    const AgreementCase c = GetParam();
    GridOptions grid{c.SpaceSteps, c.TimeSteps, 1e-12, c.Form, LayerSolver::Picard};
    const std::vector<double> picard = Layers(c.Sigma, grid);
    grid.Solver = LayerSolver::Newton;
    const std::vector<double> newton = Layers(c.Sigma, grid);
    ASSERT_EQ(newton.size(), picard.size());
    double largest = 0.0;
    for (std::size_t k = 0; k < picard.size(); ++k)
        largest = std::max(largest, std::fabs(newton[k] - picard[k]));
    EXPECT_LE(largest, 1e-9);
    EXPECT_GT(*std::max_element(newton.begin(), newton.end()), 0.0);  // not a trivially zero solution
}

std::vector<AgreementCase> AgreementCases() {
    std::vector<AgreementCase> cases;
    for (double sigma : {0.5, 1.0, 2.0, 4.0})
        for (ConductivityForm form : {ConductivityForm::SumPower, ConductivityForm::MeanPower})
            for (auto [n, m] : {std::pair{10, 10}, std::pair{300, 60}, std::pair{1000, 10}})
                cases.push_back({sigma, form, n, m});
    cases.push_back({0.05, ConductivityForm::SumPower, 100, 10});
    cases.push_back({50.0, ConductivityForm::MeanPower, 100, 10});
    // A front so steep that the coarser grids' start leads nowhere: the layer starts again.
    cases.push_back({50.0, ConductivityForm::MeanPower, 4096, 10});
    cases.push_back({50.0, ConductivityForm::SumPower, 100, 10});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(SigmasFormsAndGrids, NewtonAgreesWithPicard, testing::ValuesIn(AgreementCases()));

struct Step {
    std::int32_t Layer;
    double Change;
    double Residual;
};

std::vector<Step> Trace(const GridOptions& grid) {
    std::vector<Step> steps;
    Layers(2.0, grid, [&steps](std::int32_t layer, std::int32_t, double change, double residual) {
        steps.push_back({layer, change, residual});
    });
    return steps;
}

// Once the residual is small, Newton squares it from one iteration to the next (up to a constant
// and down to rounding), while Picard only divides it by a factor.
TEST(NewtonResidual, ShrinksQuadraticallyWherePicardsShrinksLinearly) {
    const GridOptions grid{200, 20, 1e-12, ConductivityForm::MeanPower, LayerSolver::Newton};
    const std::vector<Step> newton = Trace(grid);
    int squared = 0;
    for (std::size_t k = 1; k < newton.size(); ++k) {
        if (newton[k].Layer != newton[k - 1].Layer || newton[k - 1].Residual > 1e-4 || newton[k].Residual < 1e-13)
            continue;
        EXPECT_LE(newton[k].Residual, 100.0 * newton[k - 1].Residual * newton[k - 1].Residual)
            << "layer " << newton[k].Layer;
        ++squared;
    }
    EXPECT_GE(squared, 10);

    GridOptions picardGrid = grid;
    picardGrid.Solver = LayerSolver::Picard;
    const std::vector<Step> picard = Trace(picardGrid);
    int linear = 0;
    for (std::size_t k = 1; k < picard.size(); ++k)
        if (picard[k].Layer == picard[k - 1].Layer && picard[k - 1].Residual < 1e-4 && picard[k].Residual > 1e-12 &&
            picard[k].Residual > 100.0 * picard[k - 1].Residual * picard[k - 1].Residual)
            ++linear;
    EXPECT_GE(linear, 10);
    EXPECT_GT(picard.size(), 2 * newton.size());
}

// The residual is that of the equations at the iterate: at a layer's last iteration it is small
// for both solvers, and for Picard it is not 0 while the iterate still changes.
TEST(NewtonResidual, IsSmallAtEveryLayersEnd) {
    for (LayerSolver solver : {LayerSolver::Picard, LayerSolver::Newton}) {
        const std::vector<Step> steps = Trace({100, 10, 1e-10, ConductivityForm::SumPower, solver});
        ASSERT_FALSE(steps.empty());
        for (std::size_t k = 0; k < steps.size(); ++k) {
            const bool last = k + 1 == steps.size() || steps[k + 1].Layer != steps[k].Layer;
            if (last) {
                EXPECT_LT(steps[k].Residual, 1e-8) << "layer " << steps[k].Layer;
            }
            EXPECT_GT(steps[k].Residual, 0.0) << "layer " << steps[k].Layer;
        }
    }
}

// The line search at a steep front: one time step on an odd grid (no coarser level to start from),
// where the front moves many cells and Newton's full step overshoots at it. A halved step must be
// kept there, not handed to Picard's step, and every kept Newton step lowers the residual, so the
// residual rises only at Picard's steps. Halvings switched off hand each of these steps to Picard;
// a search that keeps any step lets the residual rise.
struct SteepFrontCase {
    ConductivityForm Form;
    double Sigma;
};
void PrintTo(const SteepFrontCase& c, std::ostream* os) {
    *os << (c.Form == ConductivityForm::MeanPower ? "mean-power" : "sum-power") << " sigma " << c.Sigma;
}

class NewtonLineSearch : public testing::TestWithParam<SteepFrontCase> {};

TEST_P(NewtonLineSearch, KeepsHalvedStepsAndNeverRaisesTheResidualByThem) {
    const SteepFrontCase c = GetParam();
    SolverState s;
    s.Sigma = c.Sigma;
    SetUpProblem(s, {1001, 1, 1e-10, c.Form, LayerSolver::Newton});
    FillInitialLayer(s);
    scheme::NewtonWork work;
    work.Resize(s.SpaceSteps);
    ASSERT_TRUE(work.Coarse.empty());
    scheme::NewtonStepCounts counts;
    std::vector<double> residuals;
    const IterationObserver observe = [&](std::int32_t, std::int32_t, double, double residual) {
        residuals.push_back(residual);
    };
    scheme::WithConductivity(c.Form, c.Sigma, [&](auto conductivity) {
        scheme::SolveLayerNewton(s, work, conductivity, scheme::SweepFactor(s), 1, s.U.Column(0), s.U.Column(1),
                                 observe, {}, &counts);
    });
    EXPECT_GT(counts.Halved, 100);
    EXPECT_LE(counts.Picard, 3);
    std::int64_t rises = 0;
    for (std::size_t k = 1; k + 1 < residuals.size(); ++k)  // the last step is kept untested (within eps)
        rises += residuals[k] > residuals[k - 1] ? 1 : 0;
    EXPECT_LE(rises, counts.Picard);
    EXPECT_LT(residuals.back(), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(SteepFronts, NewtonLineSearch,
                         testing::Values(SteepFrontCase{ConductivityForm::SumPower, 2.0},
                                         SteepFrontCase{ConductivityForm::SumPower, 50.0},
                                         SteepFrontCase{ConductivityForm::MeanPower, 0.25}));

// Grid sequencing: on an even grid whose front moves far in a time step, the layer starts from
// the coarser levels' solution, so Newton needs a handful of iterations a layer where the
// previous layer as the start needs one per cell the front moves (Picard's count); and the layer
// is the same equations' solution, so the two agree.
TEST(NewtonGridSequencing, NeedsFewIterationsALayerWhereTheFrontMovesFar) {
    const GridOptions grid{8192, 4, 1e-9, ConductivityForm::MeanPower, LayerSolver::Newton};
    std::vector<std::int32_t> newtonCount(grid.TimeSteps + 1, 0), picardCount(grid.TimeSteps + 1, 0);
    const std::vector<double> newton =
        Layers(2.0, grid, [&](std::int32_t layer, std::int32_t, double, double) { ++newtonCount[layer]; });
    GridOptions picardGrid = grid;
    picardGrid.Solver = LayerSolver::Picard;
    const std::vector<double> picard =
        Layers(2.0, picardGrid, [&](std::int32_t layer, std::int32_t, double, double) { ++picardCount[layer]; });
    for (std::int32_t layer = 2; layer <= grid.TimeSteps; ++layer) {
        EXPECT_LE(newtonCount[layer], 8) << "layer " << layer;
        EXPECT_GE(picardCount[layer], 50) << "layer " << layer;
    }
    double largest = 0.0;
    for (std::size_t k = 0; k < picard.size(); ++k)
        largest = std::max(largest, std::fabs(newton[k] - picard[k]));
    EXPECT_LE(largest, 1e-7);
}

// A layer that cannot settle carries the last iteration's largest change, for either solver.
TEST(LayerNotSettled, CarriesTheLastLargestChange) {
    for (LayerSolver solver : {LayerSolver::Picard, LayerSolver::Newton}) {
        double lastChange = 0.0;
        try {
            Layers(2.0, {20, 40, 1e-300, ConductivityForm::SumPower, solver},
                   [&lastChange](std::int32_t, std::int32_t, double change, double) { lastChange = change; });
            ADD_FAILURE() << "the layer settled";
        } catch (const ELayerNotSettled& e) {
            EXPECT_EQ(e.Message(), "Layer 1 did not settle within 10000 iterations");
            EXPECT_EQ(e.LargestChange(), lastChange);
            EXPECT_GT(e.LargestChange(), 1e-300);
        }
    }
}

}  // namespace
