#pragma once
// The words every part of the solver and every caller shares: how the conductivity is formed, which
// method solves a layer, the grid a run asks for, the iteration bound and its exception, and the two
// ways of being told of the iterations. Nothing here computes: the steps that use these words are in
// solver.h (the window's steps), layer_stream.h (layer by layer) and the scheme's blocks (scheme.h).

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/rtl/exception.h"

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

// A layer stopped before MaxIterationsPerLayer because its largest change no longer falls: it has
// reached the rounding of the layer's values, below which no Eps can be met (scheme.h, StallWatch).
// SmallestChange is the smallest largest change the layer reached, about the smallest Eps that
// can be met; LargestValue the layer's largest value, the size its rounding is relative to.
class ELayerAtRoundingFloor : public ELayerNotSettled {
public:
    ELayerAtRoundingFloor(std::string message, double largestChange, double smallestChange, double largestValue)
        : ELayerNotSettled(std::move(message), largestChange), smallestChange_(smallestChange),
          largestValue_(largestValue) {}
    double SmallestChange() const { return smallestChange_; }
    double LargestValue() const { return largestValue_; }

private:
    double smallestChange_;
    double largestValue_;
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

// Which step an iteration took. Picard's solver takes Picard's step always; Newton's solver takes
// Newton's step, a damped one where the full step does not lower the residual, and Picard's where
// neither does or where Picard's iteration finishes the layer (solver/newton.h).
enum class IterationStep {
    Picard,       // the linear sweep with the conductivities of the iterate
    Newton,       // the full Newton step
    NewtonDamped, // a fraction of the Newton step, kept by the line search
};

// Told of every iteration's step, beside the IterationObserver and the IterationTick, with the same
// layer and iteration numbers.
using StepObserver = std::function<void(std::int32_t layer, std::int32_t iteration, IterationStep step)>;

}  // namespace solver
