/*
 * Solves one problem on successively finer grids and turns the errors of neighbouring grids into
 * observed orders. The size check comes first, then the conversion of the input texts, then the
 * run, which does not check sizes itself. Each grid gets a fresh solver state; only the converted
 * inputs and the previous row carry over.
 */
#include "analysis/study.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/rtl/display_message.h"
#include "platform/rtl/exception.h"
#include "solver/compute_command.h"
#include "solver/layer_stream.h"

namespace analysis {

// A 10x20 grid with TimeRefinement 4 is 40x320 at k = 2. The products are not bounded here, so
// CheckStudyGrids has to have accepted p.
solver::GridOptions StudyGrid(const RunParameters& p, int k) {
    solver::GridOptions grid = p.Grid;
    for (int step = 0; step < k; ++step) {
        grid.SpaceSteps *= 2;
        grid.TimeSteps *= p.TimeRefinement;
    }
    return grid;
}

std::optional<std::string> CheckStudyGrids(const RunParameters& p) {
    long long n = p.Grid.SpaceSteps;
    long long m = p.Grid.TimeSteps;
    // Starts at 1 because n and m already hold grid 0. From 3,000,000 space steps, n goes to
    // 6,000,000, then is held at 10,000,001, which still counts as too many.
    for (int k = 1; k < p.Refinements; ++k) {
        // Stops growing once past the bound, so that nothing overflows.
        n = std::min(n * 2, MaxSteps + 1);
        m = std::min(m * p.TimeRefinement, MaxSteps + 1);
    }
    const std::string finest =
        "the study's finest grid (" + std::to_string(p.Refinements) + " of " + std::to_string(p.Refinements) + ")";
    if (n > MaxSteps || m > MaxSteps)
        return finest + " has more than " + std::to_string(MaxSteps) + " " + (n > MaxSteps ? "space" : "time") +
               " steps";
    return std::nullopt;
}

std::vector<solver::GridOptions> StudyGrids(const RunParameters& p) {
    std::vector<solver::GridOptions> grids;
    for (int k = 0; k < p.Refinements; ++k)
        grids.push_back(StudyGrid(p, k));
    return grids;
}

solver::SolverState ConvertInputs(const RunParameters& p) {
    solver::SolverState fields;
    solver::StoreInputs(fields, p.SigmaText, p.AuxText, p.DecimalSeparator);
    return fields;
}

std::vector<StudyRow> RunStudy(const RunParameters& p, const solver::SolverState& fields,
                               const StudyObserver& observer) {
    std::vector<StudyRow> rows;
    for (int k = 0; k < p.Refinements; ++k) {
        const solver::GridOptions grid = StudyGrid(p, k);
        // Each grid as a stream of layers, of which only the last is measured: the study keeps
        // two layers of the grid being computed and a row per grid finished.
        solver::SolverState s;
        s.Sigma = fields.Sigma;
        s.AuxValue = fields.AuxValue;
        LayerError last;
        const auto onGrid = [&](const std::string& message) {
            return "Grid " + std::to_string(k + 1) + " of " + std::to_string(p.Refinements) + " (" +
                   std::to_string(grid.SpaceSteps) + "x" + std::to_string(grid.TimeSteps) +
                   "): " + rtl::MessageForDisplay(message);
        };
        if (observer.StartGrid)
            observer.StartGrid(k);
        try {
            solver::StreamComputation(
                s, grid,
                [&s, &last, &observer](const solver::FinishedLayer& layer) {
                    // Measured before AfterLayer runs, while the layer is at hand.
                    if (layer.Layer == s.TimeSteps)
                        last = ComputeLayerError(s, layer);
                    if (observer.AfterLayer)
                        observer.AfterLayer();
                },
                {}, observer.Tick);
        } catch (const solver::ELayerAtRoundingFloor& e) {
            // Rethrown as its own type so that callers can still tell the failures apart and read
            // the numbers carried; the general handler stays last because handlers are tried in
            // order. Rows of finished grids are lost with the throw.
            throw solver::ELayerAtRoundingFloor(onGrid(e.Message()), e.LargestChange(), e.SmallestChange(),
                                                e.LargestValue());
        } catch (const solver::ELayerNotSettled& e) {
            throw solver::ELayerNotSettled(onGrid(e.Message()), e.LargestChange());
        } catch (const rtl::Exception& e) {
            throw rtl::Exception(onGrid(e.Message()));
        }
        StudyRow row{s.SpaceSteps, s.TimeSteps, s.SpaceStep, s.TimeStep, last, {}};
        // The new row is not pushed yet, so rows.back() is still the grid before it.
        if (!rows.empty())
            row.Order = ObservedOrders(rows.back(), row);
        rows.push_back(row);
    }
    return rows;
}

std::optional<double> ObservedOrder(double previousError, double error, double previousH, double h) {
    // Written as a negation so that a NaN error also gives no order.
    if (!(previousError > 0.0 && error > 0.0))
        return std::nullopt;
    // Errors 0.04 then 0.01 with h halved give ln 4 / ln 2 = 2. Equal steps divide by ln 1 = 0,
    // which the finiteness test below turns into no order.
    const double order = std::log(previousError / error) / std::log(previousH / h);
    if (!std::isfinite(order))
        return std::nullopt;
    return order;
}

LayerOrder ObservedOrders(const StudyRow& previous, const StudyRow& row) {
    LayerOrder order;
    // Each norm stands alone: a zero error in one leaves the other orders in place.
    for (const StudyNorm& norm : StudyNorms)
        order.*norm.Order = ObservedOrder(previous.Error.*norm.Error, row.Error.*norm.Error, previous.H, row.H);
    return order;
}

}  // namespace analysis
