#pragma once
// Newton's method on the layer's discrete equations, beside Picard's iteration (scheme.h), and the
// choice between the two for the drivers. Private to the solver library.
//
// The equations are Picard's, at the interior nodes j = 1..N-1 with U[0] = U[N] = 0:
//
//   F_j(U) = U[j] - P[j] - factor (K_j (U[j+1] - U[j]) - K_{j-1} (U[j] - U[j-1])) = 0,
//
// K_e = k(U[e] + U[e+1]) the conductivity of interface e (both forms depend on the sum alone),
// P the previous layer and factor = TimeStep / SpaceStep^2. With G_e = k'(U[e] + U[e+1])
// (U[e+1] - U[e]), the derivative of K_e (U[e+1] - U[e]) in either node's value beside K_e, the
// Jacobian is tridiagonal:
//
//   dF_j/dU[j-1] = -A_j,  A_j = factor (K_{j-1} - G_{j-1})
//   dF_j/dU[j+1] = -B_j,  B_j = factor (K_j + G_j)
//   dF_j/dU[j]   =  C_j,  C_j = 1 + factor (K_{j-1} + G_{j-1}) + factor (K_j - G_j)
//
// with k'(s) = LogSlope k(s) / s: LogSlope = 1/(2 Sigma) for (a+b)^(1/(2 Sigma)) and Sigma for
// ((a+b)/2)^Sigma. Each Newton step solves -A_j d[j-1] + C_j d[j] - B_j d[j+1] = -F_j with the end
// changes d[0] = -U[0], d[N] = -U[N] by Picard's sweep, and the next iterate is U + d.
//
// Where the step is safe and where it is not: for values of one sign |G_e| <= LogSlope K_e, so
// while LogSlope <= 1 (sum-power with Sigma >= 1/2, mean-power with Sigma <= 1) A_j, B_j >= 0 and
// C_j >= 1, but C_j - A_j - B_j = 1 + 2 factor (G_{j-1} - G_j) may be below 0 at a steep front: the
// sweep is then not guaranteed against a tiny divisor, and near the moving front, where k' is
// unbounded as a + b -> 0 for an exponent below 1, Newton's local model is poor. The safeguard is
// a Picard step: a Newton step is kept only when its residual max |F_j| is below the current one
// (or 0); when it is not, or when the step or its residual faults (a zero divisor, an overflow),
// the iteration takes Picard's step from the same iterate instead: the window's sweep with the
// conductivities already formed, whose non-negative coefficients and CoefC = CoefA + CoefB + 1
// need no pivoting. So an iteration is never worse than Picard's, and faults that the equations
// themselves raise (in the conductivities at an accepted iterate, in a Picard step) are raised with
// the window's messages.
//
// The stopping rule is Picard's: a layer ends at the first iteration whose largest change over all
// nodes, the two ends included, is at most Eps, and fails after MaxIterationsPerLayer iterations.
// Each iteration forms each interface once, at the new iterate: its K, G and F serve the residual
// test of this iteration and the Jacobian of the next.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/rtl/checked_math.h"
#include "platform/rtl/exception.h"
#include "solver/scheme.h"
#include "solver/solver.h"
#include "solver/solver_state.h"

namespace solver::scheme {

// Newton's arrays beside the state's work arrays, N + 1 entries each: K and G of the interfaces
// e = 0..N-1 (entry N unused), F of the nodes 1..N-1 (entries 0 and N unused); the Next ones hold
// the same at the iterate being tried.
struct NewtonWork {
    std::vector<double> K, G, F, NextK, NextG, NextF;
    std::vector<double> Step;  // Newton's change d at the nodes 0..N
    void Resize(std::int32_t spaceSteps) {
        const auto nodes = static_cast<std::size_t>(spaceSteps) + 1;
        for (auto* array : {&K, &G, &F, &NextK, &NextG, &NextF, &Step})
            array->assign(nodes, 0.0);
    }
};

namespace newton_detail {

// Newton's change d from iterate into w.Step. Raises what its checked operations raise.
inline void NewtonStep(SolverState& s, NewtonWork& w, double factor, const double* iterate) {
    using rtl::CheckedAdd;
    using rtl::CheckedDivide;
    using rtl::CheckedMul;
    using rtl::CheckedSub;
    const std::int32_t n = s.SpaceSteps;
    double* const alpha = s.Alpha.data();
    double* const beta = s.Beta.data();
    // d[0] = alpha[1] d[1] + beta[1] with alpha[1] = 0: the change of the left end.
    alpha[1] = 0.0;
    beta[1] = -iterate[0];
    for (std::int32_t j = 1; j < n; ++j) {
        const double kl = w.K[j - 1], gl = w.G[j - 1], kr = w.K[j], gr = w.G[j];
        const double a = CheckedMul(factor, CheckedSub(kl, gl));
        const double b = CheckedMul(factor, CheckedAdd(kr, gr));
        const double c =
            CheckedAdd(CheckedAdd(CheckedMul(factor, CheckedAdd(kl, gl)), CheckedMul(factor, CheckedSub(kr, gr))), 1.0);
        const double d = CheckedSub(c, CheckedMul(a, alpha[j]));
        alpha[j + 1] = CheckedDivide(b, d);
        beta[j + 1] = CheckedDivide(CheckedSub(CheckedMul(a, beta[j]), w.F[j]), d);
    }
    double* const step = w.Step.data();
    step[0] = -iterate[0];
    step[n] = -iterate[n];
    for (std::int32_t l = n - 1; l >= 1; --l)
        step[l] = CheckedAdd(CheckedMul(alpha[l + 1], step[l + 1]), beta[l + 1]);
}

// iterate + lambda d into cur, no value below 0, both ends 0.
inline void TakeStep(const NewtonWork& w, std::int32_t n, double lambda, const double* iterate, double* cur) {
    cur[0] = 0.0;
    cur[n] = 0.0;
    for (std::int32_t l = 1; l < n; ++l)
        cur[l] = std::max(0.0, rtl::CheckedAdd(iterate[l], lambda * w.Step[l]));
}

// Picard's step from the iterate whose conductivities are k: the operations of SolveLayer's
// sweep, in its order, so the values are the ones Picard would store.
inline void PicardStep(SolverState& s, const double* k, double factor, const double* previous, double* cur) {
    using rtl::CheckedAdd;
    using rtl::CheckedDivide;
    using rtl::CheckedMul;
    using rtl::CheckedSub;
    const std::int32_t n = s.SpaceSteps;
    double* const alpha = s.Alpha.data();
    double* const beta = s.Beta.data();
    alpha[1] = 0.0;
    beta[1] = 0.0;
    for (std::int32_t j = 1; j < n; ++j) {
        const double a = CheckedMul(factor, k[j - 1]);
        const double b = CheckedMul(factor, k[j]);
        const double c = CheckedAdd(CheckedAdd(a, b), 1.0);
        const double d = CheckedSub(c, CheckedMul(a, alpha[j]));
        alpha[j + 1] = CheckedDivide(b, d);
        beta[j + 1] = CheckedDivide(CheckedAdd(CheckedMul(beta[j], a), previous[j]), d);
    }
    cur[0] = 0.0;
    cur[n] = 0.0;
    for (std::int32_t l = n - 1; l >= 1; --l)
        cur[l] = CheckedAdd(CheckedMul(alpha[l + 1], cur[l + 1]), beta[l + 1]);
}

}  // namespace newton_detail

inline constexpr int MaxHalvings = 6;

// Layer i (1..M) by Newton's method, safeguarded as above. previous holds layer i - 1 at the nodes
// 0..N, cur receives layer i; N >= 1; w is sized for N. The observer and the tick as SolveLayer's.
template <class Conductivity>
void SolveLayerNewton(SolverState& s, NewtonWork& w, Conductivity& conductivity, double factor, std::int32_t i,
                      const double* previous, double* cur, const IterationObserver& onIteration,
                      const IterationTick& onTick) {
    const std::int32_t n = s.SpaceSteps;
    double* const iterate = s.Iterate.data();
    std::copy(previous, previous + n + 1, iterate);
    double residual = EvaluateLayer(conductivity, factor, n, previous, iterate, w.K.data(), w.G.data(), w.F.data());
    double maxChange = 1.0;
    std::int32_t iterations = 0;
    while (maxChange > s.Eps) {
        if (++iterations > MaxIterationsPerLayer)
            RaiseNotSettled(i, maxChange);
        double next = 0.0;
        bool newtonKept = false;
        try {
            newton_detail::NewtonStep(s, w, factor, iterate);
            double lambda = 1.0;
            for (int halving = 0; halving <= MaxHalvings && !newtonKept; ++halving, lambda /= 2.0) {
                newton_detail::TakeStep(w, n, lambda, iterate, cur);
                next = EvaluateLayer(conductivity, factor, n, previous, cur, w.NextK.data(), w.NextG.data(),
                                     w.NextF.data());
                newtonKept = next < residual || next == 0.0;
            }
        } catch (const rtl::EMathError&) {
            // A step that faults is a failed step, not a fault of the equations: Picard's step decides.
        }
        if (!newtonKept) {
            newton_detail::PicardStep(s, w.K.data(), factor, previous, cur);
            next =
                EvaluateLayer(conductivity, factor, n, previous, cur, w.NextK.data(), w.NextG.data(), w.NextF.data());
        }
        maxChange = 0.0;
        for (std::int32_t j = 0; j <= n; ++j)
            maxChange = std::max(maxChange, std::fabs(rtl::CheckedSub(cur[j], iterate[j])));
        if (onIteration)
            onIteration(i, iterations, maxChange, next);
        if (onTick)
            onTick(i, iterations);
        if (maxChange > s.Eps) {
            std::copy(cur, cur + n + 1, iterate);
            std::swap(w.K, w.NextK);
            std::swap(w.G, w.NextG);
            std::swap(w.F, w.NextF);
            residual = next;
        }
    }
}

// Layers 1..M, each by the chosen solver: solveLayer(conductivity, factor, i, layer) is handed a
// function layer(previous, cur, onIteration, onTick) that solves layer i from previous into cur.
// Newton's arrays are allocated only for Newton.
template <class Layers>
void SolveLayersWith(SolverState& s, ConductivityForm form, LayerSolver solver, const IterationObserver& onIteration,
                     const IterationTick& onTick, Layers&& layers) {
    NewtonWork work;
    if (solver == LayerSolver::Newton)
        work.Resize(s.SpaceSteps);
    WithConductivity(form, s.Sigma, [&](auto conductivity) {
        const double factor = SweepFactor(s);
        layers([&](std::int32_t i, const double* previous, double* cur) {
            if (solver == LayerSolver::Newton)
                SolveLayerNewton(s, work, conductivity, factor, i, previous, cur, onIteration, onTick);
            else
                SolveLayer(s, conductivity, factor, i, previous, cur, onIteration, onTick);
        });
    });
}

}  // namespace solver::scheme
