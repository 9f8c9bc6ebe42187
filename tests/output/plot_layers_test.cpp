// The layer plot: which points go to which series, in which order and colour, and where a chart
// with too few series stops it.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "output/plot_layers.h"
#include "platform/chart/tchart.h"
#include "platform/rtl/exception.h"
#include "solver/solver.h"
#include "tests/support/expect_throw_msg.h"

namespace output {
namespace {

using chart::TColor;

class PlotLayersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        computed_ = new solver::SolverState;
        computed_->Sigma = 2.0;
        solver::RunComputation(*computed_);
    }
    static void TearDownTestSuite() {
        delete computed_;
        computed_ = nullptr;
    }

    template <class Series>
    static std::unique_ptr<chart::TChart> ChartWith(int seriesCount) {
        auto c = std::make_unique<chart::TChart>();
        for (int k = 0; k < seriesCount; ++k)
            c->AddSeries(std::make_unique<Series>());
        return c;
    }

    const solver::SolverState& s() const { return *computed_; }
    double X(int i) const { return s().XNodes[static_cast<std::size_t>(i)]; }
    double U(int i, int n) const { return s().U[static_cast<std::size_t>(i)][n]; }
    double Y(int i, int n) const { return s().Y[static_cast<std::size_t>(i)][n]; }

    static solver::SolverState* computed_;
};
solver::SolverState* PlotLayersTest::computed_ = nullptr;

TColor LayerColor(int layer) { return layer == 0 ? chart::clRed : layer == 10 ? chart::clYellow : chart::clLime; }

TEST_F(PlotLayersTest, OneCommandPutsEachLayerOnItsSeriesFromNodeOne) {
    ASSERT_EQ(s().SpaceSteps, 10);
    auto c = ChartWith<chart::TLineSeries>(22);
    PlotLayers(s(), *c);

    for (int k = 0; k < 22; ++k)
        EXPECT_EQ(c->Series(k).Count(), k < 10 ? 10 : k == 10 ? 20 : 0) << "series " << k;
    for (int layer = 0; layer <= 9; ++layer) {
        const chart::TChartSeries& series = c->Series(layer);
        for (int i = 1; i <= 10; ++i) {
            const chart::TChartPoint& p = series.Point(i - 1);
            EXPECT_EQ(p.X, X(i));
            EXPECT_EQ(p.Y, U(i, layer));
            EXPECT_EQ(p.Color, LayerColor(layer));
            EXPECT_EQ(series.Label(i - 1), "");
        }
    }
    // Series 10: at each node the layer-10 value, then the reference at the same x.
    const chart::TChartSeries& last = c->Series(10);
    for (int i = 1; i <= 10; ++i) {
        const chart::TChartPoint& numerical = last.Point(2 * (i - 1));
        const chart::TChartPoint& reference = last.Point(2 * (i - 1) + 1);
        EXPECT_EQ(numerical.X, X(i));
        EXPECT_EQ(reference.X, X(i));
        EXPECT_EQ(numerical.Y, U(i, 10));
        EXPECT_EQ(reference.Y, Y(i, 10));
        EXPECT_EQ(numerical.Color, chart::clYellow);
        EXPECT_EQ(reference.Color, chart::clGreen);
        EXPECT_EQ(last.Label(2 * (i - 1) + 1), "");
    }
    for (int k = 0; k <= 10; ++k)
        c->Series(k).Points().ForEach([&](const chart::TChartPoint& p) { EXPECT_NE(p.X, X(0)); });
}

TEST_F(PlotLayersTest, ASecondCommandPutsItsPointsAfterTheFirstAtEachX) {
    auto c = ChartWith<chart::TLineSeries>(22);
    PlotLayers(s(), *c);
    PlotLayers(s(), *c);

    for (int layer = 0; layer <= 9; ++layer) {
        ASSERT_EQ(c->Series(layer).Count(), 20);
        for (int i = 1; i <= 10; ++i)
            for (int copy = 0; copy < 2; ++copy) {
                const chart::TChartPoint& p = c->Series(layer).Point(2 * (i - 1) + copy);
                EXPECT_EQ(p.X, X(i));
                EXPECT_EQ(p.Y, U(i, layer));
            }
    }
    const chart::TChartSeries& last = c->Series(10);
    ASSERT_EQ(last.Count(), 40);
    const TColor atEachX[] = {chart::clYellow, chart::clGreen, chart::clYellow, chart::clGreen};
    for (int i = 1; i <= 10; ++i)
        for (int k = 0; k < 4; ++k) {
            const chart::TChartPoint& p = last.Point(4 * (i - 1) + k);
            EXPECT_EQ(p.X, X(i));
            EXPECT_EQ(p.Color, atEachX[k]) << "node " << i << ", point " << k;
            EXPECT_EQ(p.Y, k % 2 == 0 ? U(i, 10) : Y(i, 10));
        }
}

// A chart with fewer than 11 series: the series below the missing index receive their layers,
// the first point for the missing one raises the list error, and nothing after it is added.
TEST_F(PlotLayersTest, StopsAtTheFirstMissingSeriesWithTheListError) {
    const struct {
        int series;
        const char* message;
    } cases[] = {
        {6, "List index out of bounds (6)"},
        {0, "List index out of bounds (0)"},
        {10, "List index out of bounds (10)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.series);
        auto points = ChartWith<chart::TPointSeries>(c.series);
        for (int command = 1; command <= 2; ++command) {
            EXPECT_THROW_MSG(PlotLayers(s(), *points), rtl::EListError, c.message);
            EXPECT_EQ(points->SeriesCount(), c.series);
            for (int k = 0; k < c.series; ++k)
                EXPECT_EQ(points->Series(k).Count(), 10 * command) << "series " << k;
        }
    }
}

TEST_F(PlotLayersTest, ANeverComputedStateAddsNothing) {
    const solver::SolverState fresh;
    auto lines = ChartWith<chart::TLineSeries>(22);
    auto none = ChartWith<chart::TPointSeries>(0);
    PlotLayers(fresh, *lines);
    PlotLayers(fresh, *none);
    for (int k = 0; k < 22; ++k)
        EXPECT_EQ(lines->Series(k).Count(), 0);
}

// A grid with fewer than the 11 layers the plot reads: the list error names the missing layer
// once the series that would receive it is reached.
TEST_F(PlotLayersTest, AGridWithoutLayerTenIsAListError) {
    solver::SolverState shortGrid;
    shortGrid.Sigma = 2.0;
    solver::GridOptions grid;
    grid.TimeSteps = 5;
    solver::RunComputation(shortGrid, grid);
    auto c = ChartWith<chart::TLineSeries>(22);
    EXPECT_THROW_MSG(PlotLayers(shortGrid, *c), rtl::EListError, "List index out of bounds (6)");
    EXPECT_EQ(c->Series(5).Count(), 10);
    EXPECT_EQ(c->Series(6).Count(), 0);
}

// The graph command of the 22-series window completes after any compute command, complete or
// stopped at a fault in any of its steps, on a first run and after a complete one.
TEST_F(PlotLayersTest, AfterAnyComputeTheWindowsGraphCommandCompletes) {
    const double sigmas[] = {
        2.0,                  // completes
        -2.0,                 // set-up: the exponent's division by zero
        -1.9995,              // set-up: XLeft overflows
        -2.0 + 1.0 / 1024.0,  // set-up: XLeft is finite (2^1024 rounds to the largest double),
        -2.0 + 1.0 / 1023.5,  // the interval's width overflows
        0.0,                  // initial layer
        -1e-310,              // initial layer, negative subnormal Sigma
        -2.0005,              // reference table
    };
    for (bool firstRun : {true, false})
        for (double sigma : sigmas) {
            SCOPED_TRACE(testing::Message() << "sigma " << sigma << (firstRun ? ", first run" : ", after sigma 2"));
            solver::SolverState state;
            if (!firstRun) {
                state.Sigma = 2.0;
                solver::RunComputation(state);
            }
            state.Sigma = sigma;
            try {
                solver::RunComputation(state);
            } catch (const rtl::EMathError&) {}
            auto c = ChartWith<chart::TLineSeries>(22);
            EXPECT_NO_THROW(PlotLayers(state, *c));
            EXPECT_EQ(c->Series(0).Count(), state.SpaceSteps);
        }
}

}  // namespace
}  // namespace output
