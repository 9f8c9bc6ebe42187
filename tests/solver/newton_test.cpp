// Newton's method beside Picard's iteration: the same equations solved, so the same layers to
// within the tolerance; quadratic convergence of the residual; the iteration bound's exception.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/rtl/exception.h"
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

// The line search at a steep front: one time step, where the front moves many cells and Newton's
// full step overshoots at it, started from the previous layer (the coarser levels removed). Where
// the half step lowers the residual it is kept, not handed to Picard's step; every kept Newton
// step lowers the residual, so the residual rises only at Picard's steps; and once Newton's steps
// have failed twice Picard's iteration finishes the layer. The trace's steps say which is which.
// Damping switched off hands the damped steps to Picard; a search that keeps any step lets the
// residual rise at a Newton step; a layer that keeps trying Newton after it stalled shows it.
struct SteepFrontCase {
    ConductivityForm Form;
    double Sigma;
    std::int64_t Damped;  // damped steps kept before Newton stalls
};
void PrintTo(const SteepFrontCase& c, std::ostream* os) {
    *os << (c.Form == ConductivityForm::MeanPower ? "mean-power" : "sum-power") << " sigma " << c.Sigma;
}

class NewtonLineSearch : public testing::TestWithParam<SteepFrontCase> {};

TEST_P(NewtonLineSearch, KeepsDampedStepsAndNeverRaisesTheResidualByThem) {
    const SteepFrontCase c = GetParam();
    SolverState s;
    s.Sigma = c.Sigma;
    SetUpProblem(s, {1001, 1, 1e-10, c.Form, LayerSolver::Newton});
    FillInitialLayer(s);
    scheme::NewtonWork work;
    work.Resize(s.SpaceSteps);
    work.Coarse.clear();
    std::vector<double> residuals;
    std::vector<IterationStep> steps;
    const IterationObserver observe = [&](std::int32_t, std::int32_t, double, double residual) {
        residuals.push_back(residual);
    };
    const StepObserver onStep = [&](std::int32_t, std::int32_t iteration, IterationStep step) {
        EXPECT_EQ(static_cast<std::size_t>(iteration), steps.size() + 1);
        steps.push_back(step);
    };
    scheme::WithConductivity(c.Form, c.Sigma, [&](auto conductivity) {
        scheme::SolveLayerNewton(s, work, conductivity, scheme::SweepFactor(s), 1, s.U.Column(0), s.U.Column(1),
                                 observe, {}, onStep);
    });
    ASSERT_EQ(steps.size(), residuals.size());
    const auto taken = [&steps](IterationStep kind) { return std::count(steps.begin(), steps.end(), kind); };
    EXPECT_EQ(taken(IterationStep::NewtonDamped), c.Damped);
    EXPECT_EQ(taken(IterationStep::Newton), 0);  // the full step overshoots at this front
    // After the second Picard step, Picard's iteration alone: no Newton step follows it.
    const auto second = std::find(std::find(steps.begin(), steps.end(), IterationStep::Picard) + 1, steps.end(),
                                  IterationStep::Picard);
    ASSERT_NE(second, steps.end());
    EXPECT_EQ(std::count(second, steps.end(), IterationStep::Picard), steps.end() - second);
    for (std::size_t k = 1; k + 1 < residuals.size(); ++k)  // the last step is kept untested (within eps)
        if (steps[k] != IterationStep::Picard) {
            EXPECT_LT(residuals[k], residuals[k - 1]) << "iteration " << k + 1;
        }
    EXPECT_LT(residuals.back(), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(SteepFronts, NewtonLineSearch,
                         testing::Values(SteepFrontCase{ConductivityForm::SumPower, 2.0, 1},
                                         SteepFrontCase{ConductivityForm::SumPower, 50.0, 2},
                                         SteepFrontCase{ConductivityForm::MeanPower, 0.25, 0}));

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

// At a loose tolerance the coarser grids stop where halving the cells no longer moves the solution
// by eps, and the layer starts from that level's solution: the start is still good to eps, so every
// layer whose front moves hundreds of cells settles in the one iteration that shows it, and the
// layers are the ones the full sequence of levels gives, to within eps.
TEST(NewtonGridSequencing, StopsAtTheLevelThatMeetsALooseTolerance) {
    GridOptions tight{200000, 3, 1e-6, ConductivityForm::SumPower, LayerSolver::Newton};
    const std::vector<double> reference = Layers(2.0, tight);
    for (double eps : {1e-2, 1e-3}) {
        GridOptions grid = tight;
        grid.Eps = eps;
        std::vector<std::int32_t> count(grid.TimeSteps + 1, 0);
        const std::vector<double> newton =
            Layers(2.0, grid, [&](std::int32_t layer, std::int32_t, double, double) { ++count[layer]; });
        for (std::int32_t layer = 2; layer <= grid.TimeSteps; ++layer)
            EXPECT_EQ(count[layer], 1) << "eps " << eps << " layer " << layer;
        double largest = 0.0;
        for (std::size_t k = 0; k < reference.size(); ++k)
            largest = std::max(largest, std::fabs(newton[k] - reference[k]));
        EXPECT_LE(largest, eps);
    }
}

// The coarser levels settle relative to the solution's size: a solution of about 0.01 (sigma 0.5)
// settled to an absolute 1e-4 on the coarser grids hands the fine grid a start that is wrong by 1 %,
// and its front then creeps for hundreds of iterations (552 in layer 1 here); settled to 1e-4 of its
// size, each layer takes a few.
TEST(NewtonGridSequencing, CoarserLevelsSettleRelativeToTheSolutionsSize) {
    const GridOptions grid{8192, 4, 1e-9, ConductivityForm::MeanPower, LayerSolver::Newton};
    std::vector<std::int32_t> count(grid.TimeSteps + 1, 0);
    Layers(0.5, grid, [&](std::int32_t layer, std::int32_t, double, double) { ++count[layer]; });
    for (std::int32_t layer = 1; layer <= grid.TimeSteps; ++layer)
        EXPECT_LE(count[layer], 10) << "layer " << layer;
}

// Newton's sweep runs unchecked and checks its change once: a value that overflows anywhere in a
// row (here K so large that factor K does), or a zero divisor, reaches the change and fails the
// step as a math error, which the iteration answers with Picard's step; a finite sweep returns the
// largest change.
TEST(NewtonStep, FailsWhereAnyValueOfTheSweepIsNotFinite) {
    struct Case {
        const char* Name;
        double K;
        double Factor;
        bool Fails;
    };
    for (const Case& c : {Case{"finite", 1.0, 0.5, false}, Case{"factor K overflows", 1e308, 10.0, true},
                          Case{"K not a number", std::nan(""), 0.5, true}}) {
        std::vector<double> u{0.0, 1.0, 2.0, 1.0, 0.0}, previous{0.0, 0.5, 1.0, 0.5, 0.0}, k(5, c.K), next(5),
            alpha(5), beta(5), step(5), cur(5), spare(5);
        const scheme::newton_detail::Level level{4,           c.Factor,     previous.data(), u.data(),
                                                 cur.data(),  spare.data(), alpha.data(),    beta.data(),
                                                 k.data(),    next.data(),  step.data()};
        const scheme::MeanPower conductivity(2.0);
        if (c.Fails) {
            EXPECT_THROW(scheme::newton_detail::NewtonStep(conductivity, level), rtl::EMathError) << c.Name;
        } else {
            const double largest = scheme::newton_detail::NewtonStep(conductivity, level);
            EXPECT_TRUE(std::isfinite(largest) && largest > 0.0) << c.Name;
            EXPECT_EQ(largest, std::max({std::fabs(step[1]), std::fabs(step[2]), std::fabs(step[3])})) << c.Name;
        }
    }
}

// A layer that cannot settle carries the last iteration's largest change, for either solver (here
// one stalled at its rounding floor).
TEST(LayerNotSettled, CarriesTheLastLargestChange) {
    for (LayerSolver solver : {LayerSolver::Picard, LayerSolver::Newton}) {
        double lastChange = 0.0;
        try {
            Layers(2.0, {20, 40, 1e-300, ConductivityForm::SumPower, solver},
                   [&lastChange](std::int32_t, std::int32_t, double change, double) { lastChange = change; });
            ADD_FAILURE() << "the layer settled";
        } catch (const ELayerNotSettled& e) {
            EXPECT_TRUE(e.Message().starts_with("Layer 1 stopped after ")) << e.Message();
            EXPECT_EQ(e.LargestChange(), lastChange);
            EXPECT_GT(e.LargestChange(), 1e-300);
        }
    }
}

}  // namespace

namespace {

// Where Picard's iteration settles, Newton's settles too: sigma from 0.5 to 64, both forms, fine
// and coarse grids in space and time, loose and tight tolerances. The large sigmas are those whose
// Newton steps stall at the front (Picard's iteration finishes those layers), the fine grids those
// whose front creeps (the coarser grids start them). Each row runs both solvers; at the tight
// tolerance their layers agree. (At a loose one a creeping front settles a cell an iteration below
// eps wherever it stands, so the two may stop far apart.)
struct NeverFailsCase {
    double Sigma;
    ConductivityForm Form;
    std::int32_t SpaceSteps;
    std::int32_t TimeSteps;
    double Eps;
};
void PrintTo(const NeverFailsCase& c, std::ostream* os) {
    *os << "sigma " << c.Sigma << (c.Form == ConductivityForm::MeanPower ? " mean-power " : " sum-power ")
        << c.SpaceSteps << "x" << c.TimeSteps << " eps " << c.Eps;
}

class NewtonWherePicardSettles : public testing::TestWithParam<NeverFailsCase> {};

TEST_P(NewtonWherePicardSettles, SettlesEveryLayer) {
    const NeverFailsCase c = GetParam();
    GridOptions grid{c.SpaceSteps, c.TimeSteps, c.Eps, c.Form, LayerSolver::Picard};
    const std::vector<double> picard = Layers(c.Sigma, grid);
    grid.Solver = LayerSolver::Newton;
    std::vector<double> newton;
    ASSERT_NO_THROW(newton = Layers(c.Sigma, grid));
    ASSERT_EQ(newton.size(), picard.size());
    if (c.Eps > 1e-6)
        return;
    double largest = 0.0;
    for (std::size_t k = 0; k < picard.size(); ++k)
        largest = std::max(largest, std::fabs(newton[k] - picard[k]));
    EXPECT_LE(largest, 1e-6);
}

std::vector<NeverFailsCase> NeverFailsCases() {
    std::vector<NeverFailsCase> cases;
    for (double sigma : {0.5, 2.0, 16.0, 64.0})
        for (ConductivityForm form : {ConductivityForm::SumPower, ConductivityForm::MeanPower})
            for (auto [n, m] : {std::pair{1000, 10}, std::pair{1000, 100}, std::pair{10000, 10}})
                for (double eps : {1e-3, 1e-9})
                    cases.push_back({sigma, form, n, m, eps});
    cases.push_back({50.0, ConductivityForm::MeanPower, 16384, 10, 1e-3});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(SigmasFormsGridsAndTolerances, NewtonWherePicardSettles,
                         testing::ValuesIn(NeverFailsCases()));

}  // namespace
