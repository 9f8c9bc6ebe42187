#pragma once
// The compute command's computation, step by step, on one SolverState:
//
//   SetUpProblem        the space interval from Sigma, the steps, the array lengths, XNodes, TLayers
//   FillInitialLayer    layer 0 of U from the self-similar profile at StartTime
//   SolveLayers         layers 1..M of U: Picard iterations, each a tridiagonal sweep (the window's);
//                       RunComputation may take Newton's method on the same equations instead
//   FillReferenceTable  every cell of Y from the self-similar profile at the layer's own time
//
// Every step raises the floating-point faults of the checked operations at the operation that
// causes them; what was stored before the fault stays, nothing after it is written.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/rtl/exception.h"
#include "solver/solver_state.h"

namespace solver {

// How the layer solver forms the conductivity between two neighbouring nodes holding a and b.
enum class ConductivityForm {
    SumPower,   // (a + b)^(1/(2 Sigma)): the window's formula, InterfaceConductivity
    MeanPower,  // ((a + b)/2)^Sigma: the one that matches u_t = (u^Sigma u_x)_x
};

// How each layer's discrete equations are solved. Both stop at the first iteration whose largest
// change is at most Eps, and both give up after MaxIterationsPerLayer.
enum class LayerSolver {
    Picard,  // the conductivities from the previous iterate, one linear sweep: the window's, bit for bit
    Newton,  // the exact tridiagonal Jacobian, safeguarded by a Picard step (solver/newton.h)
};

// The grid and tolerance that SetUpProblem builds. The window always uses the defaults.
struct GridOptions {
    std::int32_t SpaceSteps = 10;
    std::int32_t TimeSteps = 10;
    double Eps = 0.01;
    ConductivityForm Conductivity = ConductivityForm::SumPower;
    LayerSolver Solver = LayerSolver::Picard;
};

// A layer that still changes by more than Eps after this many iterations raises an Exception,
// so that no input can keep the command running for ever. The window's grid needs one to four.
inline constexpr std::int32_t MaxIterationsPerLayer = 10000;

// A layer that has not settled within MaxIterationsPerLayer. The message is the window's; the
// largest change of the last iteration comes with it, for a caller that can say what to try.
class ELayerNotSettled : public rtl::Exception {
public:
    ELayerNotSettled(std::string message, double largestChange)
        : rtl::Exception(std::move(message)), largestChange_(largestChange) {}
    double LargestChange() const { return largestChange_; }

private:
    double largestChange_;
};

// Told of every iteration as the layer solver finishes it: the layer (1..M), the iteration
// within it (from 1), its MaxChange, the largest change over the nodes 0..N, and its Residual,
// the largest |F_j| of the layer's equations at the new iterate (scheme.h). The last iteration
// of a layer is the first whose MaxChange is at most Eps. The residual is computed only for an
// attached observer: without one, Picard costs what the window's scheme costs.
using IterationObserver =
    std::function<void(std::int32_t layer, std::int32_t iteration, double maxChange, double residual)>;

// Told of every iteration as it ends, with nothing computed for it: what a progress display needs.
using IterationTick = std::function<void(std::int32_t layer, std::int32_t iteration)>;

void SetUpProblem(SolverState& s, const GridOptions& grid = {});

// The self-similar profile for Sigma at coordinate x and absolute time t:
// (t^(-1/(Sigma+2)) * (Sigma/((Sigma+2)*2))^(1/Sigma)) * q^(1/Sigma) inside the front, where
// q = 1 - x*x/t^(2/(Sigma+2)) > 0, and exactly 0 on and beyond it.
double SelfSimilarValue(const SolverState& s, double x, double t);
void FillInitialLayer(SolverState& s);
void FillReferenceTable(SolverState& s);

// The conductivity between two nodes holding a and b: (a + b)^(1/(2 Sigma)) computed as
// exp(ln(a + b) * (1/Sigma) / 2) where a + b > 0, exactly 0 otherwise.
double InterfaceConductivity(const SolverState& s, double a, double b);

// Layers 1..M of U, each from the one before, in place.
void SolveLayers(SolverState& s, ConductivityForm form = ConductivityForm::SumPower,
                 const IterationObserver& onIteration = {});

// The four steps in their order, the layers by grid.Solver; a fault in one ends the run before the next.
void RunComputation(SolverState& s, const GridOptions& grid = {}, const IterationObserver& onIteration = {},
                    const IterationTick& onTick = {});

}  // namespace solver
