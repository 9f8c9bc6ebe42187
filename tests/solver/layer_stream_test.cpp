// The layer stream against the window's steps: the same layers bit for bit, the same iterations,
// the same faults with the same precedence, and never more than the layers that were finished.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "platform/rtl/exception.h"
#include "solver/layer_stream.h"
#include "solver/solver.h"
#include "tests/support/expect_throw_msg.h"

namespace solver {
namespace {

// A double's bits: +0 and -0 differ, as they must for a bit-for-bit comparison.
std::vector<std::uint64_t> Bits(const double* values, std::size_t count) {
    std::vector<std::uint64_t> bits;
    for (std::size_t k = 0; k < count; ++k)
        bits.push_back(std::bit_cast<std::uint64_t>(values[k]));
    return bits;
}

struct Streamed {
    std::vector<std::int32_t> layers;           // the layer numbers in the order they came
    std::vector<std::vector<std::uint64_t>> u;  // their values' bits
    std::vector<std::vector<std::uint64_t>> y;
    SolverState state;
};

using Iteration = std::tuple<std::int32_t, std::int32_t, double>;

IterationObserver Recording(std::vector<Iteration>& iterations) {
    return [&iterations](std::int32_t layer, std::int32_t iteration, double maxChange, double) {
        iterations.emplace_back(layer, iteration, maxChange);
    };
}

Streamed Stream(double sigma, const GridOptions& grid, const IterationObserver& onIteration = {}) {
    Streamed out;
    out.state.Sigma = sigma;
    StreamComputation(
        out.state, grid,
        [&out](const FinishedLayer& layer) {
            out.layers.push_back(layer.Layer);
            out.u.push_back(Bits(layer.U.data(), layer.U.size()));
            out.y.push_back(Bits(layer.Y.data(), layer.Y.size()));
        },
        onIteration);
    return out;
}

struct GridCase {
    double sigma;
    GridOptions grid;
};

class StreamedLayers : public testing::TestWithParam<GridCase> {};

TEST_P(StreamedLayers, AreTheWindowsTablesBitForBitWithTheSameIterations) {
    const GridCase c = GetParam();
    SolverState full;
    full.Sigma = c.sigma;
    std::vector<Iteration> fullIterations;
    RunComputation(full, c.grid, Recording(fullIterations));

    std::vector<Iteration> streamedIterations;
    const Streamed streamed = Stream(c.sigma, c.grid, Recording(streamedIterations));

    const auto layers = static_cast<std::size_t>(c.grid.TimeSteps) + 1;
    const auto nodes = static_cast<std::size_t>(c.grid.SpaceSteps) + 1;
    ASSERT_EQ(streamed.layers.size(), layers);
    for (std::size_t n = 0; n < layers; ++n) {
        SCOPED_TRACE(testing::Message() << "layer " << n);
        EXPECT_EQ(streamed.layers[n], static_cast<std::int32_t>(n));
        EXPECT_EQ(streamed.u[n], Bits(full.U.Column(n), nodes));
        EXPECT_EQ(streamed.y[n], Bits(full.Y.Column(n), nodes));
    }
    EXPECT_EQ(streamedIterations, fullIterations);
    EXPECT_FALSE(fullIterations.empty());

    // What a writer reads beside the layers is the window's grid; the tables are not kept.
    const SolverState& s = streamed.state;
    EXPECT_EQ(s.SpaceSteps, full.SpaceSteps);
    EXPECT_EQ(s.TimeSteps, full.TimeSteps);
    EXPECT_EQ(s.SpaceStep, full.SpaceStep);
    EXPECT_EQ(s.XNodes, full.XNodes);
    EXPECT_EQ(s.TLayers, full.TLayers);
    EXPECT_TRUE(s.U.Empty());
    EXPECT_TRUE(s.Y.Empty());
}

INSTANTIATE_TEST_SUITE_P(Grids, StreamedLayers,
                         testing::Values(GridCase{2.0, {}}, GridCase{1.0, {}}, GridCase{0.5, {}}, GridCase{-4.0, {}},
                                         GridCase{100.0, {}}, GridCase{0.0001, {}},  // every value underflows to zero
                                         GridCase{2.0, {13, 7, 0.01, ConductivityForm::SumPower}},
                                         GridCase{2.0, {40, 160, 1e-9, ConductivityForm::MeanPower}},
                                         GridCase{1.0, {1, 3, 0.01, ConductivityForm::SumPower}}));  // no interior node

// The window's compute command runs the whole solver before the reference: a fault of the
// reference comes only when the solver has finished, and the stream passes no layer from it on.
struct FaultCase {
    double sigma;
    const char* message;
    std::int32_t layersPassed;  // layers 0..layersPassed-1 come before the fault
};

class StreamFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(StreamFaults, AreTheWindowsFaultsAfterTheLayersBeforeThem) {
    const FaultCase c = GetParam();
    SolverState full;
    full.Sigma = c.sigma;
    EXPECT_THROW_MSG(RunComputation(full), rtl::EMathError, c.message);

    // A reference fault comes after the window's solver has finished: its U is whole, and so are
    // the layers of Y before the fault.
    std::vector<std::int32_t> passed;
    SolverState s;
    s.Sigma = c.sigma;
    EXPECT_THROW_MSG(StreamComputation(s, {},
                                       [&](const FinishedLayer& layer) {
                                           const auto n = static_cast<std::size_t>(layer.Layer);
                                           passed.push_back(layer.Layer);
                                           EXPECT_EQ(Bits(layer.U.data(), 11), Bits(full.U.Column(n), 11));
                                           EXPECT_EQ(Bits(layer.Y.data(), 11), Bits(full.Y.Column(n), 11));
                                       }),
                     rtl::EMathError, c.message);
    ASSERT_EQ(static_cast<std::int32_t>(passed.size()), c.layersPassed);
    for (std::size_t n = 0; n < passed.size(); ++n)
        EXPECT_EQ(passed[n], static_cast<std::int32_t>(n));
}

INSTANTIATE_TEST_SUITE_P(Sigmas, StreamFaults,
                         testing::Values(FaultCase{-2.0, "Floating point division by zero", 0},  // set-up
                                         FaultCase{0.0, "Floating point division by zero", 0},   // initial layer
                                         FaultCase{-1e-310, "Invalid floating point operation", 0},
                                         FaultCase{-2.0001, "Floating point division by zero",
                                                   1},                                        // reference, layer 1
                                         FaultCase{-2.0005, "Floating point overflow", 2}));  // reference, layer 2

TEST(StreamFaults, ASolverFaultAfterAHeldBackReferenceFaultTakesItsPlace) {
    // At -2.0001 the reference faults at layer 1, which the window's command reaches only after
    // layer 10 of U. A fault in the solver's layer 2 (here raised by the observer) comes first there.
    const auto stopAtLayerTwo = [](std::int32_t layer, std::int32_t, double, double) {
        if (layer == 2)
            throw rtl::Exception("stopped in layer 2");
    };
    SolverState full;
    full.Sigma = -2.0001;
    EXPECT_THROW_MSG(RunComputation(full, {}, stopAtLayerTwo), rtl::Exception, "stopped in layer 2");
    std::int32_t passed = 0;
    SolverState s;
    s.Sigma = -2.0001;
    EXPECT_THROW_MSG(StreamComputation(
                         s, {}, [&passed](const FinishedLayer&) { ++passed; }, stopAtLayerTwo),
                     rtl::Exception, "stopped in layer 2");
    EXPECT_EQ(passed, 1);
}

TEST(StreamFaults, WhatTheLayerObserverRaisesEndsTheRun) {
    SolverState s;
    s.Sigma = 2.0;
    std::int32_t last = -1;
    EXPECT_THROW_MSG(StreamComputation(s, {},
                                       [&last](const FinishedLayer& layer) {
                                           last = layer.Layer;
                                           if (layer.Layer == 4)
                                               throw rtl::Exception("write failed");
                                       }),
                     rtl::Exception, "write failed");
    EXPECT_EQ(last, 4);
}

}  // namespace
}  // namespace solver
