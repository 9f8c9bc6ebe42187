// Newton's iterations as the observers hear them: a layer's iterations are numbered 1, 2, ... on
// through every start the layer tries (the coarser grids' start, then the previous layer's when
// that one does not settle within its share), so that the count a layer reports is the count that
// ran; and a layer that does not settle fails after exactly MaxIterationsPerLayer of them. The
// fixtures are layers whose coarser start is given up on part-way, and one whose front Newton
// (like Picard) cannot carry across the grid within the bound.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <ostream>
#include <vector>

#include "solver/layer_stream.h"
#include "solver/solver.h"

namespace {

using namespace solver;

struct NumberingCase {
    double Sigma;
    GridOptions Grid;
    std::int32_t MostIterations;  // at least one layer ran more than this: a start was given up on
};
void PrintTo(const NumberingCase& c, std::ostream* os) {
    *os << "sigma " << c.Sigma << " " << c.Grid.SpaceSteps << "x" << c.Grid.TimeSteps << " eps " << c.Grid.Eps;
}

class NewtonNumbering : public testing::TestWithParam<NumberingCase> {};

TEST_P(NewtonNumbering, EveryIterationOfALayerIsNumberedOnFromTheFirst) {
    const NumberingCase& c = GetParam();
    SolverState s;
    s.Sigma = c.Sigma;
    std::vector<std::vector<std::int32_t>> heard(static_cast<std::size_t>(c.Grid.TimeSteps) + 1);
    std::vector<std::vector<std::int32_t>> ticked(heard.size());
    StreamComputation(
        s, c.Grid, [](const FinishedLayer&) {},
        [&](std::int32_t layer, std::int32_t iteration, double, double) { heard[layer].push_back(iteration); },
        [&](std::int32_t layer, std::int32_t iteration) { ticked[layer].push_back(iteration); });
    std::size_t longest = 0;
    for (std::size_t layer = 1; layer < heard.size(); ++layer) {
        SCOPED_TRACE("layer " + std::to_string(layer));
        ASSERT_FALSE(heard[layer].empty());
        for (std::size_t k = 0; k < heard[layer].size(); ++k)
            ASSERT_EQ(heard[layer][k], static_cast<std::int32_t>(k + 1));
        EXPECT_EQ(ticked[layer], heard[layer]);
        longest = std::max(longest, heard[layer].size());
    }
    EXPECT_GT(longest, static_cast<std::size_t>(c.MostIterations)) << "no layer gave up a start";
}

INSTANTIATE_TEST_SUITE_P(
    Restarts, NewtonNumbering,
    // Layer 1: the coarser start does not settle level 0 within its 50 iterations, and the layer
    // starts again from the previous one.
    testing::Values(NumberingCase{10.0, {2000, 5, 1e-9, ConductivityForm::MeanPower, LayerSolver::Newton}, 50}));

// Layer 4 of this grid does not settle (Picard's iteration does not either): it runs the bound's
// iterations, every one heard, and its message names the bound.
TEST(NewtonBound, ALayerThatDoesNotSettleRunsExactlyTheBound) {
    const GridOptions grid{8192, 4, 1e-6, ConductivityForm::MeanPower, LayerSolver::Newton};
    SolverState s;
    s.Sigma = 10.0;
    std::int32_t lastLayer = 0, count = 0, last = 0;
    try {
        StreamComputation(s, grid, [](const FinishedLayer&) {}, {}, [&](std::int32_t layer, std::int32_t iteration) {
            if (layer != lastLayer) {
                lastLayer = layer;
                count = 0;
            }
            ++count;
            last = iteration;
        });
        FAIL() << "every layer settled: this grid no longer reaches the bound";
    } catch (const ELayerNotSettled& e) {
        EXPECT_EQ(e.Message(), "Layer 4 did not settle within " + std::to_string(MaxIterationsPerLayer) + " iterations");
    }
    EXPECT_EQ(lastLayer, 4);
    EXPECT_EQ(count, MaxIterationsPerLayer);
    EXPECT_EQ(last, MaxIterationsPerLayer);
}

}  // namespace
