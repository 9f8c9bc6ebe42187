// The grid study and a layer's errors, driven without a command line: the orders each row carries,
// the grids and their bound, what the study tells as it runs, and its failures' messages.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "analysis/layer_error.h"
#include "analysis/study.h"
#include "platform/rtl/exception.h"
#include "tests/support/expect_throw_msg.h"

namespace {

using analysis::RunParameters;
using analysis::StudyRow;

TEST(ObservedOrder, IsThePowerOfHBetweenTwoGridsAndNoneWhereNoPowerFits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double PreviousError, Error, PreviousH, H;
        std::optional<double> Order;
    } cases[] = {
        {4e-2, 1e-2, 0.2, 0.1, 2.0},          // second order
        {4e-2, 2e-2, 0.2, 0.1, 1.0},          // first order
        {1e-2, 2e-2, 0.2, 0.1, -1.0},         // an error that grows: a negative order, not none
        {0.0, 1e-2, 0.2, 0.1, std::nullopt},  // either error 0
        {1e-2, 0.0, 0.2, 0.1, std::nullopt}, {4e-2, 1e-2, 0.1, 0.1, std::nullopt},  // one h twice: no finite order
        {nan, 1e-2, 0.2, 0.1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.PreviousError) + " -> " + std::to_string(c.Error));
        const std::optional<double> order = analysis::ObservedOrder(c.PreviousError, c.Error, c.PreviousH, c.H);
        ASSERT_EQ(order.has_value(), c.Order.has_value());
        if (c.Order) {
            EXPECT_NEAR(*order, *c.Order, 1e-12);
        }
    }
}

// sigma 1.5, mean-power, eps 1e-9 from the 10 x 10 grid.
RunParameters Study(int refinements, int timeRefinement) {
    RunParameters p;
    p.SigmaText = "1.5";
    p.Grid.Conductivity = solver::ConductivityForm::MeanPower;
    p.Grid.Eps = 1e-9;
    p.Refinements = refinements;
    p.TimeRefinement = timeRefinement;
    return p;
}

TEST(StudyGrids, DoubleTheSpaceStepsAndMultiplyTheTimeStepsByR) {
    RunParameters p = Study(4, 3);
    p.Grid.SpaceSteps = 5;
    p.Grid.TimeSteps = 7;
    const std::vector<solver::GridOptions> grids = analysis::StudyGrids(p);
    ASSERT_EQ(grids.size(), 4u);
    const int expected[][2] = {{5, 7}, {10, 21}, {20, 63}, {40, 189}};
    for (std::size_t k = 0; k < grids.size(); ++k) {
        EXPECT_EQ(grids[k].SpaceSteps, expected[k][0]) << k;
        EXPECT_EQ(grids[k].TimeSteps, expected[k][1]) << k;
        // Everything but the steps is the first grid's.
        EXPECT_EQ(grids[k].Eps, p.Grid.Eps);
        EXPECT_EQ(grids[k].Conductivity, p.Grid.Conductivity);
    }
}

TEST(CheckStudyGrids, GivesTheReasonWhereTheFinestGridPassesTheBound) {
    struct Case {
        int SpaceSteps, TimeSteps, Refinements, TimeRefinement;
        std::optional<std::string> Reason;  // none: the study is within bounds
    } cases[] = {
        {10, 10, 4, 4, std::nullopt},
        {5'000'000, 10, 2, 4, std::nullopt},  // exactly MaxSteps
        {5'000'001, 10, 2, 4, "the study's finest grid (2 of 2) has more than 10000000 space steps"},
        {10, 10'000'000, 2, 2, "the study's finest grid (2 of 2) has more than 10000000 time steps"},
        // Many refinements of a large factor: the count stops at the bound instead of overflowing.
        {1, 10, 24, 10'000'000, "the study's finest grid (24 of 24) has more than 10000000 time steps"},
    };
    for (const Case& c : cases) {
        RunParameters p = Study(c.Refinements, c.TimeRefinement);
        p.Grid.SpaceSteps = c.SpaceSteps;
        p.Grid.TimeSteps = c.TimeSteps;
        EXPECT_EQ(analysis::CheckStudyGrids(p), c.Reason) << c.SpaceSteps;
    }
}

TEST(RunStudy, EachRowCarriesTheOrdersAgainstTheRowBefore) {
    const RunParameters p = Study(3, 4);
    const std::vector<StudyRow> rows = analysis::RunStudy(p, analysis::ConvertInputs(p));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(rows[0].Order.Max || rows[0].Order.L1 || rows[0].Order.L2);
    for (std::size_t k = 1; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k].SpaceSteps, 2 * rows[k - 1].SpaceSteps);
        EXPECT_DOUBLE_EQ(rows[k].H, rows[k - 1].H / 2);
        EXPECT_DOUBLE_EQ(rows[k].Tau, rows[k - 1].Tau / 4);
        for (const analysis::StudyNorm& norm : analysis::StudyNorms) {
            SCOPED_TRACE(std::string(norm.Name) + " on grid " + std::to_string(k));
            const std::optional<double> expected = analysis::ObservedOrder(
                rows[k - 1].Error.*norm.Error, rows[k].Error.*norm.Error, rows[k - 1].H, rows[k].H);
            ASSERT_TRUE(expected.has_value());
            EXPECT_EQ(rows[k].Order.*norm.Order, expected);
        }
    }
    // Each norm's order is its own: no two of them are the same number on this study.
    EXPECT_NE(rows[2].Order.Max, rows[2].Order.L1);
    EXPECT_NE(rows[2].Order.L1, rows[2].Order.L2);
}

TEST(RunStudy, MeasuresTheLastLayerOfEachGridAsAStandAloneRunWould) {
    const RunParameters p = Study(2, 4);
    const std::vector<StudyRow> rows = analysis::RunStudy(p, analysis::ConvertInputs(p));
    ASSERT_EQ(rows.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        solver::SolverState s;
        s.Sigma = 1.5;
        analysis::LayerError last;
        solver::StreamComputation(s, analysis::StudyGrid(p, k), [&](const solver::FinishedLayer& layer) {
            if (layer.Layer == s.TimeSteps)
                last = analysis::ComputeLayerError(s, layer);
        });
        const StudyRow& row = rows[static_cast<std::size_t>(k)];
        EXPECT_EQ(row.TimeSteps, s.TimeSteps);
        EXPECT_EQ(row.Error.Time, 2.0);
        EXPECT_EQ(row.Error.Max, last.Max);
        EXPECT_EQ(row.Error.L1, last.L1);
        EXPECT_EQ(row.Error.L2, last.L2);
    }
}

TEST(RunStudy, TellsEachGridAndLayerAsItRuns) {
    const RunParameters p = Study(3, 2);
    std::vector<int> started;
    int layers = 0;
    int ticks = 0;
    analysis::RunStudy(p, analysis::ConvertInputs(p),
                       {[&started](int k) { started.push_back(k); }, [&ticks](std::int32_t, std::int32_t) { ++ticks; },
                        [&layers] { ++layers; }});
    EXPECT_EQ(started, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(layers, (10 + 1) + (20 + 1) + (40 + 1));  // layers 0..M of every grid
    EXPECT_GE(ticks, 10 + 20 + 40);                     // at least one iteration a layer
}

TEST(RunStudy, AFailureNamesItsGridAndAFieldsFailureIsTheWindowsAlone) {
    RunParameters p = Study(4, 4);
    p.SigmaText = "2";
    p.Grid.Conductivity = solver::ConductivityForm::SumPower;
    p.Grid.Eps = 1e-16;
    // Below the rounding of grid 2's values: the stall's own exception, with the grid's name, so
    // that the caller can still say which eps can be reached.
    EXPECT_THROW_MSG(analysis::RunStudy(p, analysis::ConvertInputs(p)), solver::ELayerAtRoundingFloor,
                     "Grid 2 of 4 (20x40): Layer 1 stopped after 21 iterations: its largest change no longer "
                     "falls (2.2e-16 at its smallest)");
    // What the observer raises ends the study with the grid's name as well, the message as the
    // window's error box shows it.
    p.Grid.Eps = 0.01;
    EXPECT_THROW_MSG(
        analysis::RunStudy(p, analysis::ConvertInputs(p), {{}, {}, [] { throw rtl::Exception("stopped"); }}),
        rtl::Exception, "Grid 1 of 4 (10x10): stopped.");
    p.SigmaText = "2,5";  // under '.', no number at all
    EXPECT_THROW_MSG(analysis::ConvertInputs(p), rtl::EConvertError, "'2,5' is not a valid floating point value");
    p.DecimalSeparator = ',';
    EXPECT_EQ(analysis::ConvertInputs(p).Sigma, 2.5);
}

// A layer's errors against a fixture worked by hand: h = 0.5, U - Y = (0, -3, 4).
TEST(ComputeLayerError, GivesTheMaximumAndTheL1AndL2NormsWeightedByH) {
    solver::SolverState s;
    s.SpaceStep = 0.5;
    s.TLayers = {0.0, 0.25};
    const double u[] = {1.0, -1.0, 6.0};
    const double y[] = {1.0, 2.0, 2.0};
    const analysis::LayerError e = analysis::ComputeLayerError(s, {1, u, y});
    EXPECT_EQ(e.Time, 1.25);
    EXPECT_EQ(e.Max, 4.0);
    EXPECT_EQ(e.L1, 0.5 * 7.0);
    EXPECT_EQ(e.L2, std::sqrt(0.5 * 25.0));

    const double huge[] = {0.0, 1e200, 0.0};
    const double zero[] = {0.0, 0.0, 0.0};
    EXPECT_THROW(analysis::ComputeLayerError(s, {1, huge, zero}), rtl::EOverflow);
}

}  // namespace
