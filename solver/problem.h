#pragma once
// The user's problem, compiled, and the scheme that solves it:
//
//   u_t = (k(x, u) u_x)_x + f(x, t, u),   A <= x <= B,   StartTime <= t <= EndTime,   u(x, StartTime) = u0(x),
//
// with a boundary condition at each end, n the outward normal (-1 at A, +1 at B):
//   value    u = g(t)
//   flux     k du/dn = q(t)             (q > 0: heat flowing in through that end)
//   cooling  k du/dn = h (u_env - u)    (Newton cooling towards the surroundings' u_env)
//
// The scheme is the exercise's (backward Euler, conservative flux differences on N equal intervals),
// on the nodes x_j = A + j h, h = (B - A)/N, tau = (EndTime - StartTime)/M:
//
//   (U_j - P_j)/tau = (K_{j+1/2} (U_{j+1} - U_j) - K_{j-1/2} (U_j - U_{j-1}))/h^2 + f(x_j, t, U_j)
//
// at the new time t of the layer (f implicit too), P the previous layer. The interface conductivity
// K_{j+1/2} is, by InterfaceMean:
//   Midpoint    k(x_{j+1/2}, (U_j + U_{j+1})/2)   (for k = u^sigma the exercise's mean-power form)
//   Arithmetic  (k(x_j, U_j) + k(x_{j+1}, U_{j+1}))/2
//   Harmonic    2 k_j k_{j+1}/(k_j + k_{j+1})
// A flux or cooling end enters by the half cell around its node (second order):
//   h/2 (U_0 - P_0)/tau = K_{1/2} (U_1 - U_0)/h + Q_0 + h/2 f(x_0, t, U_0),   Q_0 = q or h (u_env - U_0)
// and its mirror image at the right end. A value end holds U = g(t).
//
// k may be 0 (degenerate diffusion: k = u^sigma where u = 0, the porous-medium equation, the
// exercise); a negative or non-finite k, and any value that is not finite, stops the run
// (EProblemFault).
//
// Each layer is solved by Picard's iteration (K and f from the previous iterate, f lagged: the
// system is linear in the new iterate) or by Newton's method on the same equations with the exact
// Jacobian (dk/du and df/du from dual numbers), a line search and Picard's step as the fallback.
// Newton's start is the exercise's grid sequencing: the layer solved first on grids with every second
// node (while the intervals stay even and at least 64), the coarser solution interpolated.
// Both stop at the first iteration whose largest change over all nodes is at most Eps, and fail
// after MaxIterationsPerLayer with the exercise's ELayerNotSettled.
//
// With an exact solution u*(x, t) the problem is manufactured: the source solved for is
// f(x, t, u) + s(x, t), s = u*_t - (k(x, u*) u*_x)_x - f(x, t, u*) formed from exact derivatives,
// the start is u*(x, StartTime), and the boundary data come from u*: g = u*, q = k du*/dn,
// u_env = u* + (k du*/dn)/h. An exact solution that is only a reference (Manufactured false) changes
// nothing of the problem: the layers are compared with it, and it gives the start where no u0 is given.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "expression/expression.h"
#include "platform/rtl/exception.h"
#include "solver/layer_stream.h"
#include "solver/solver_state.h"
#include "solver/vocabulary.h"

namespace solver {

enum class InterfaceMean { Midpoint, Arithmetic, Harmonic };
enum class BoundaryKind { Value, Flux, Cooling };

// One end's condition. Data holds the programs in t: value {g}, flux {q}, cooling {h, u_env}; with
// an exact solution: value and flux {}, cooling {h} (the rest comes from the exact solution).
struct Boundary {
    BoundaryKind Kind = BoundaryKind::Value;
    std::vector<expression::Program> Data;
};

// A problem ready to run: every expression compiled (k over x, u; Source over x, t, u; Initial over
// x; boundary data over t; Exact over x, t), the numbers checked (A < B, StartTime < EndTime).
struct Problem {
    expression::Program K;
    expression::Program Source;
    std::optional<expression::Program> Initial;  // absent when Exact gives the start
    Boundary Left, Right;
    double A = 0.0, B = 1.0, StartTime = 0.0, EndTime = 1.0;
    std::optional<expression::Program> Exact;
    // Whether Exact manufactures the problem (the source corrected, the boundary data and, without
    // Initial, the start from it), or is only the reference the layers are compared with (a closed
    // form that solves the problem as given, such as the exercise's self-similar profile).
    bool Manufactured = true;
    InterfaceMean Mean = InterfaceMean::Midpoint;
};

// A fault of the user's problem during a run: the window's message of the fault's kind (a
// negative conductivity is an invalid operation), then a line that says where:
//   Invalid floating point operation
//   k = -1 at x = 0.125, t = 0.25 (u = 1)
class EProblemFault : public rtl::EMathError {
public:
    using EMathError::EMathError;
};

// Runs the problem on grid (SpaceSteps N, TimeSteps M, Eps, Solver; Conductivity is not read),
// passing layers 0..M in order to onLayer, each with U and, where the problem has an exact solution,
// Y = u* at the nodes (else Y is empty). s receives what a writer needs beside the layers: XLeft = A,
// XRight = B, SpaceStep, TimeStep, TimeSpan, the counts, Eps, XNodes, and TLayers counted from the
// problem's StartTime (layer n lies at problem.StartTime + TLayers[n]). Faults: rtl::EMathError
// (EProblemFault for one in the user's expressions) and ELayerNotSettled, as the exercise's stream.
void StreamProblem(const Problem& problem, SolverState& s, const GridOptions& grid, const LayerObserver& onLayer,
                   const IterationObserver& onIteration = {}, const IterationTick& onTick = {});

}  // namespace solver
