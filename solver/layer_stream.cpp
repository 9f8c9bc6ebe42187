/*
 * Solves the layers in order, each from the one before, and hands each to the observer beside its
 * reference profile. Grid setup must come first, because its node count sizes the three buffers.
 * One lambda serves the initial layer, the solved layers and the case without cells, so all share
 * one fault rule.
 */
#include "solver/layer_stream.h"

#include <cstddef>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "platform/rtl/exception.h"
#include "solver/large_array.h"
#include "solver/layer_dispatch.h"
#include "solver/scheme.h"

namespace solver {

void StreamComputation(SolverState& s, const GridOptions& grid, const LayerObserver& onLayer,
                       const IterationObserver& onIteration, const IterationTick& onTick,
                       const StepObserver& onStep) {
    scheme::SetUpGrid(s, grid);
    const auto nodes = static_cast<std::size_t>(s.SpaceSteps) + 1;
    std::vector<double> previous, current, reference;
    for (auto* layer : {&previous, &current, &reference})
        ResizeLarge(*layer, nodes);

    {
        std::optional<double> b;  // the initial layer's own B, as FillInitialLayer forms it
        scheme::FillProfile(s, StartTime, b, previous.data());
    }

    std::optional<double> referenceB;  // carried through the layers of Y, as FillReferenceTable does
    std::exception_ptr referenceFault;
    const auto pass = [&](std::int32_t n, const std::vector<double>& u) {
        if (referenceFault)
            return;
        // Only the profile is guarded; an exception from onLayer leaves at once. With a fault at n
        // = 3 and M = 10, the observer has seen layers 0..2, while layers 4..10 are still solved.
        try {
            scheme::FillProfile(s, StartTime + s.TLayers[static_cast<std::size_t>(n)], referenceB, reference.data());
        } catch (const rtl::EMathError&) {
            referenceFault = std::current_exception();
            return;
        }
        onLayer(FinishedLayer{n, u, reference});
    };

    pass(0, previous);
    if (s.SpaceSteps >= 1) {
        scheme::SolveLayersWith(s, grid.Conductivity, grid.Solver, onIteration, onTick, onStep, [&](auto&& solveLayer) {
            for (std::int32_t i = 1; i <= s.TimeSteps; ++i) {
                solveLayer(i, previous.data(), current.data());
                pass(i, current);
                // Trades the buffers without copying values: layer i becomes the next solve's
                // input, and the older layer's storage receives its output.
                std::swap(previous, current);
            }
        });
    } else {
        // No interior node: the window's solver leaves layers 1..M as they were, zero in a fresh table.
        for (std::int32_t i = 1; i <= s.TimeSteps; ++i)
            pass(i, current);
    }
    if (referenceFault)
        std::rethrow_exception(referenceFault);
}

}  // namespace solver
