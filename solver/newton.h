#pragma once
// Newton's method on a layer's discrete equations, beside Picard's iteration (scheme.h). Private to
// the solver library. In the order of a textbook's outline, one small function a step:
//
//   the residual         F(U), max |F_j|                     Residual
//   the Jacobian         J(U), tridiagonal                    JacobianRow
//   the linear solve     J d = -F by the sweep                NewtonStep
//   the line search      U + lambda d, lambda = 1, 1/2, ...   LineSearch
//   the fallback         Picard's step from the same U        PicardStep
//   the convergence test max |U_new - U| <= eps               LargestChange, Settled
//   the iteration        the steps above, in a loop           Iterate
//   the start            grid sequencing                      SequencedStart
//
// and SolveLayerNewton, one layer from the previous one. The choice between Picard and Newton for
// the drivers is layer_dispatch.h's.
//
// The stopping rule is Picard's: a layer ends at the first iteration whose largest change over all
// nodes, the two ends included, is at most Eps, and fails after MaxIterationsPerLayer iterations.
// Each iteration forms each interface once, at the new iterate: its K, G and F serve the residual
// test of this iteration and the Jacobian of the next.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/rtl/checked_math.h"
#include "platform/rtl/exception.h"
#include "solver/scheme.h"
#include "solver/solver_state.h"
#include "solver/tridiagonal.h"
#include "solver/vocabulary.h"

namespace solver::scheme {

// The fewest intervals of a coarser level.
inline constexpr std::int32_t MinCoarseIntervals = 64;
// The stopping rule's floor on the coarser levels.
inline constexpr double CoarseEps = 1e-4;
// Halvings of a Newton step before Picard's step is taken instead.
inline constexpr int MaxHalvings = 6;
// Level 0's iterations from the coarser solution before the layer starts again from the previous
// layer; a start that works needs a handful.
inline constexpr std::int32_t MaxSequencedIterations = 50;

// Newton's arrays beside the state's work arrays. Level 0's have N + 1 entries each: K and G of
// the interfaces e = 0..N-1 (entry N unused), F of the nodes 1..N-1 (entries 0 and N unused); the
// Next ones hold the same at the iterate being tried; Step is Newton's change d at the nodes 0..N.
// Coarse[l] is level l + 1 of the grid sequence: its count of intervals, its previous layer and
// its solution at its nodes 0..Intervals.
struct NewtonWork {
    struct CoarseLevel {
        std::int32_t Intervals = 0;
        std::vector<double> Previous, Solution;
    };
    std::vector<double> K, G, F, NextK, NextG, NextF;
    std::vector<double> Step;
    std::vector<CoarseLevel> Coarse;
    void Resize(std::int32_t spaceSteps) {
        const auto nodes = static_cast<std::size_t>(spaceSteps) + 1;
        for (auto* array : {&K, &G, &F, &NextK, &NextG, &NextF, &Step})
            array->assign(nodes, 0.0);
        Coarse.clear();
        for (std::int32_t n = spaceSteps; n % 2 == 0 && n / 2 >= MinCoarseIntervals; n /= 2) {
            CoarseLevel& level = Coarse.emplace_back();
            level.Intervals = n / 2;
            level.Previous.assign(static_cast<std::size_t>(n / 2) + 1, 0.0);
            level.Solution.assign(static_cast<std::size_t>(n / 2) + 1, 0.0);
        }
    }
};

// How level 0's iterations went, over the layers of one call: Newton steps kept after at least one
// halving, and iterations that took Picard's step instead. Kept by a test or a measurement that
// hands one in; the solver never reads it.
struct NewtonStepCounts {
    std::int64_t Halved = 0;
    std::int64_t Picard = 0;
};

namespace newton_detail {

// One level's problem and the arrays its iteration works in, N + 1 entries each at least: the
// iteration starts from Iterate (whose K, G and F are formed) and leaves its result in Cur.
struct Level {
    std::int32_t N;
    double Factor;
    const double* Previous;
    double* Iterate;
    double* Cur;
    double* Alpha;
    double* Beta;
    double *K, *G, *F, *NextK, *NextG, *NextF;
    double* Step;
};

// The residual at u, into the Next arrays, or into the current ones (atIterate):
//
//   F_j(U) = U[j] - P[j] - factor (K_j (U[j+1] - U[j]) - K_{j-1} (U[j] - U[j-1])),  j = 1..N-1,
//
// K_e = k(U[e] + U[e+1]) the conductivity of interface e (both forms depend on the sum alone),
// P the previous layer and factor = TimeStep / SpaceStep^2; with each K_e also
// G_e = k'(U[e] + U[e+1]) (U[e+1] - U[e]), the Jacobian's other half. Returns max |F_j|.
template <class Conductivity>
double Residual(Conductivity& conductivity, const Level& l, const double* u, bool atIterate = false) {
    return atIterate ? EvaluateLayer(conductivity, l.Factor, l.N, l.Previous, u, l.K, l.G, l.F)
                     : EvaluateLayer(conductivity, l.Factor, l.N, l.Previous, u, l.NextK, l.NextG, l.NextF);
}

// Row j of the Jacobian, with -F_j as its right-hand side. K_e (U[e+1] - U[e]) has the derivative
// -K_e + G_e in U[e] and K_e + G_e in U[e+1], so
//
//   dF_j/dU[j-1] = -A_j,  A_j = factor (K_{j-1} - G_{j-1})
//   dF_j/dU[j+1] = -B_j,  B_j = factor (K_j + G_j)
//   dF_j/dU[j]   =  C_j,  C_j = 1 + factor (K_{j-1} + G_{j-1}) + factor (K_j - G_j)
//
// with k'(s) = LogSlope k(s) / s (scheme.h). For values of one sign |G_e| <= LogSlope K_e, so while
// LogSlope <= 1 (sum-power with Sigma >= 1/2, mean-power with Sigma <= 1) A_j, B_j >= 0 and C_j >= 1,
// but C_j - A_j - B_j = 1 + 2 factor (G_{j-1} - G_j) may be below 0 at a steep front: the sweep is
// not guaranteed against a tiny divisor there, which the line search's fallback answers. Ahead of
// the front, where both interfaces have K = 0 (and so G = 0), the row is the identity's.
inline TridiagonalRow JacobianRow(const Level& l, std::int32_t j) {
    using rtl::CheckedAdd;
    using rtl::CheckedMul;
    using rtl::CheckedSub;
    const double factor = l.Factor;
    const double kl = l.K[j - 1], gl = l.G[j - 1], kr = l.K[j], gr = l.G[j];
    if (kl == 0.0 && kr == 0.0)
        return {0.0, 0.0, 1.0, -l.F[j]};
    const double a = CheckedMul(factor, CheckedSub(kl, gl));
    const double b = CheckedMul(factor, CheckedAdd(kr, gr));
    const double c =
        CheckedAdd(CheckedAdd(CheckedMul(factor, CheckedAdd(kl, gl)), CheckedMul(factor, CheckedSub(kr, gr))), 1.0);
    return {a, b, c, -l.F[j]};
}

// Newton's change d from Iterate into Step, the solution of
//
//   J(U) d = -F(U),  d[0] = -U[0],  d[N] = -U[N]   (the ends return to their boundary value 0),
//
// by the sweep; identity rows are taken without their division. Returns max |d|. Raises what its
// checked operations raise.
inline double NewtonStep(const Level& l) {
    const std::int32_t n = l.N;
    l.Alpha[1] = 0.0;  // d[0] = Alpha[1] d[1] + Beta[1]: the left end's change
    l.Beta[1] = -l.Iterate[0];
    EliminateForward<IdentityRows::Skip>(n, [&l](std::int32_t j) { return JacobianRow(l, j); }, l.Alpha, l.Beta);
    double* const step = l.Step;
    step[0] = -l.Iterate[0];
    step[n] = -l.Iterate[n];
    double largest = std::max(std::fabs(step[0]), std::fabs(step[n]));
    SubstituteBack(n, l.Alpha, l.Beta, step, [&](std::int32_t j) { largest = std::max(largest, std::fabs(step[j])); });
    return largest;
}

// The trial iterate into Cur:  U_new[j] = max(0, U[j] + lambda d[j]) at j = 1..N-1, U_new[0] = U_new[N] = 0.
inline void TakeStep(const Level& l, double lambda) {
    const std::int32_t n = l.N;
    l.Cur[0] = 0.0;
    l.Cur[n] = 0.0;
    for (std::int32_t j = 1; j < n; ++j)
        l.Cur[j] = std::max(0.0, rtl::CheckedAdd(l.Iterate[j], lambda * l.Step[j]));
}

// A Newton step kept: its lambda, and the residual at the new iterate where the search formed it.
struct Trial {
    double Lambda;
    std::optional<double> Residual;
};

// The line search (backtracking on the residual's largest entry):
//
//   lambda = 1, 1/2, ..., 1/2^MaxHalvings:  keep U + lambda d at the first lambda where
//   max |F(U + lambda d)| < max |F(U)|, or = 0.
//
// The kept iterate is in Cur with its K, G and F in the Next arrays; none when no lambda lowers the
// residual. residual is max |F(U)|. A trial that faults raises (the caller's fallback decides).
template <class Conductivity>
std::optional<Trial> LineSearch(Conductivity& conductivity, const Level& l, double residual) {
    double lambda = 1.0;
    for (int halving = 0; halving <= MaxHalvings; ++halving, lambda /= 2.0) {
        TakeStep(l, lambda);
        const double next = Residual(conductivity, l, l.Cur);
        if (next < residual || next == 0.0)
            return Trial{lambda, next};
    }
    return std::nullopt;
}

// The fallback, Picard's step from Iterate, whose conductivities are in K, into Cur:
//
//   -factor K_{j-1} U_new[j-1] + (1 + factor (K_{j-1} + K_j)) U_new[j] - factor K_j U_new[j+1] = P[j],
//
// with U_new[0] = U_new[N] = 0: the operations of SolveLayer's sweep, in its order, so the values
// are the ones Picard would store. Its coefficients are non-negative with C = A + B + 1: no pivoting.
inline void PicardStep(const Level& l) {
    using rtl::CheckedAdd;
    using rtl::CheckedMul;
    const std::int32_t n = l.N;
    const double factor = l.Factor;
    l.Alpha[1] = 0.0;
    l.Beta[1] = 0.0;
    EliminateForward(
        n,
        [&](std::int32_t j) {
            const double a = CheckedMul(factor, l.K[j - 1]);
            const double b = CheckedMul(factor, l.K[j]);
            const double c = CheckedAdd(CheckedAdd(a, b), 1.0);
            return TridiagonalRow{a, b, c, l.Previous[j]};
        },
        l.Alpha, l.Beta);
    l.Cur[0] = 0.0;
    l.Cur[n] = 0.0;
    SubstituteBack(n, l.Alpha, l.Beta, l.Cur, [](std::int32_t) {});
}

// The convergence test: the largest change over the nodes 0..N, the two ends included,
//
//   max_j |U_new[j] - U[j]|,
//
// and a layer has settled when it is at most eps.
inline double LargestChange(const Level& l) {
    double largest = 0.0;
    for (std::int32_t j = 0; j <= l.N; ++j)
        largest = std::max(largest, std::fabs(rtl::CheckedSub(l.Cur[j], l.Iterate[j])));
    return largest;
}
inline bool Settled(double largestChange, double eps) { return !(largestChange > eps); }

struct Outcome {
    bool Settled;
    double LastChange;  // the largest change of the last iteration
};

// The safeguarded iteration on level l from Iterate, whose residual is residual and whose K, G and
// F are formed, until the convergence test passes or maxIterations iterations have not settled it.
// Cur holds the last iterate. told(iteration, largestChange, residual) hears of each iteration, with
// the residual at the new iterate where wantsResidual, else with 0 at the last one.
//
// An iteration solves for Newton's step and searches along it; where the search keeps nothing, or
// the step or a trial faults (a zero divisor, an overflow: a failed step, not a fault of the
// equations), Picard's step from the same iterate is taken. So an iteration is never worse than
// Picard's, and faults that the equations themselves raise (in the conductivities at an accepted
// iterate, in a Picard step) are raised with the window's messages.
//
// A Newton step no larger than eps at any node ends the layer whichever step is taken, and is kept
// without the search: there the residual is at the level of its rounding (about factor times the
// rounding of a flux), where a lower one cannot be told from a higher one, and the search would
// reject it seven times and take Picard's step of the same size instead. So the last iteration
// forms no residual unless one is wanted.
template <class Conductivity, class Told>
Outcome Iterate(Level l, Conductivity& conductivity, double residual, double eps, std::int32_t maxIterations,
                bool wantsResidual, NewtonStepCounts* counts, Told&& told) {
    double maxChange = 1.0;
    std::int32_t iterations = 0;
    while (!Settled(maxChange, eps)) {
        if (++iterations > maxIterations)
            return {false, maxChange};
        std::optional<Trial> kept;
        try {
            if (NewtonStep(l) <= eps) {
                TakeStep(l, 1.0);
                kept = Trial{1.0, std::nullopt};
            } else {
                kept = LineSearch(conductivity, l, residual);
            }
        } catch (const rtl::EMathError&) {
            kept.reset();
        }
        double next = 0.0;
        if (kept) {
            if (kept->Lambda < 1.0 && counts)
                ++counts->Halved;
            if (kept->Residual)
                next = *kept->Residual;
        } else {
            if (counts)
                ++counts->Picard;
            PicardStep(l);
            next = Residual(conductivity, l, l.Cur);
        }
        maxChange = LargestChange(l);
        const bool evaluated = !kept || kept->Residual;
        if (!evaluated && wantsResidual)
            next = EvaluateLayer(conductivity, l.Factor, l.N, l.Previous, l.Cur);
        told(iterations, maxChange, next);
        if (!Settled(maxChange, eps)) {
            std::copy(l.Cur, l.Cur + l.N + 1, l.Iterate);
            std::swap(l.K, l.NextK);
            std::swap(l.G, l.NextG);
            std::swap(l.F, l.NextF);
            residual = next;
        }
    }
    return {true, maxChange};
}

// Linear interpolation from the coarse nodes 0..coarseIntervals to the twice finer grid:
// fine[2 j] = coarse[j], fine[2 j + 1] the mean of its two neighbours.
inline void Prolong(const double* coarse, std::int32_t coarseIntervals, double* fine) {
    for (std::int32_t j = 0; j < coarseIntervals; ++j) {
        fine[2 * j] = coarse[j];
        fine[2 * j + 1] = (coarse[j] + coarse[j + 1]) / 2.0;
    }
    fine[2 * coarseIntervals] = coarse[coarseIntervals];
}

// The starting iterate: grid sequencing (nested iteration). Ahead of the moving front every value
// is exactly 0, so K and G vanish there and the Jacobian's rows are the identity's: from the
// previous layer as the start, an iteration (Newton's or Picard's) can heat only the one cell just
// ahead of the front, and a layer needs as many iterations as cells the front moves in a time
// step, which grows with N. So the layer is first solved on coarser grids, where the front moves
// fewer cells, and each finer grid starts from the coarser solution interpolated, with the front
// already within a cell or two of its place:
//
//   - level 0 is the layer itself (N intervals); level l + 1 is the same scheme on half as many
//     intervals of the same [XLeft, XRight] (space step 2^(l+1) SpaceStep, the same TimeStep,
//     conductivity form and boundary values 0), while the finer count is even and the coarser one
//     is at least MinCoarseIntervals: the window's grid and the study's default grids have no
//     coarser level and run plain Newton;
//   - the previous layer of level l + 1 is that of level l at its even nodes (injection):
//     P_{l+1}[j] = P_l[2 j];
//   - the coarsest level starts from its previous layer; every finer one from the coarser solution
//     prolonged by linear interpolation (Prolong); a coarser level that faults or does not settle
//     hands its finer neighbour that level's previous layer instead, so it never fails the layer.
//
// Each coarser level runs the same safeguarded iteration with a stopping rule of its own, largest
// change <= CoarseEps, whatever Eps is: its solution differs from the layer's by the scheme's error
// on a twice coarser grid, O(SpaceStep^2) and far above CoarseEps on any grid where sequencing is
// used, so settling it further only moves the start by less than interpolation misses anyway;
// settling it less (at a large Eps) stops it while its front still creeps a cell an iteration, and
// level 0 inherits the creeping. The coarser levels' iterations borrow level 0's work arrays, which
// are idle until level 0 starts.
//
// The start for level 0 (fine) goes into fine.Iterate, with its K, G and F formed; returns its
// residual. Without a coarser level, or where level 1 found no solution or the start's own residual
// faults, the start is the previous layer, whose faults are the equations' own and are raised.
template <class Conductivity>
double SequencedStart(SolverState& s, NewtonWork& w, Conductivity& conductivity, const Level& fine, bool& sequenced) {
    sequenced = false;
    auto& coarse = w.Coarse;
    bool solved = false;  // whether the level just finer than the one being solved has its solution
    const double* finerPrevious = fine.Previous;
    for (auto& level : coarse) {
        for (std::int32_t j = 0; j <= level.Intervals; ++j)
            level.Previous[static_cast<std::size_t>(j)] = finerPrevious[2 * j];
        finerPrevious = level.Previous.data();
    }
    for (std::size_t k = coarse.size(); k-- > 0;) {
        NewtonWork::CoarseLevel& level = coarse[k];
        Level l = fine;
        l.N = level.Intervals;
        l.Previous = level.Previous.data();
        l.Cur = level.Solution.data();
        const bool fromCoarser = solved;
        solved = false;
        try {
            const double spaceStep = rtl::CheckedMul(s.SpaceStep, std::ldexp(1.0, static_cast<int>(k) + 1));
            l.Factor = rtl::CheckedDivide(s.TimeStep, rtl::CheckedMul(spaceStep, spaceStep));
            if (fromCoarser)
                Prolong(coarse[k + 1].Solution.data(), coarse[k + 1].Intervals, l.Iterate);
            else
                std::copy(l.Previous, l.Previous + l.N + 1, l.Iterate);
            solved = Iterate(l, conductivity, Residual(conductivity, l, l.Iterate, true), CoarseEps,
                             MaxIterationsPerLayer, false, nullptr, [](auto...) {})
                         .Settled;
        } catch (const rtl::EMathError&) {
            // The finer level starts from its previous layer instead.
        }
    }
    if (solved) {
        try {
            Prolong(coarse.front().Solution.data(), coarse.front().Intervals, fine.Iterate);
            const double residual = Residual(conductivity, fine, fine.Iterate, true);
            sequenced = true;
            return residual;
        } catch (const rtl::EMathError&) {}
    }
    std::copy(fine.Previous, fine.Previous + fine.N + 1, fine.Iterate);
    return Residual(conductivity, fine, fine.Iterate, true);
}

}  // namespace newton_detail

// Layer i (1..M) by Newton's method, safeguarded and started by grid sequencing as above.
// previous holds layer i - 1 at the nodes 0..N, cur receives layer i; N >= 1; w is sized for N.
// The observer and the tick as SolveLayer's, for level 0's iterations alone: the coarser levels'
// iterations are the start's, not the layer's. counts, where given, tallies level 0's steps.
//
// Where level 0 has not settled after MaxSequencedIterations from the coarser solution (at a front
// as steep as ((a+b)/2)^50's the interpolated profile can lead Newton's steps nowhere), the layer
// starts again from the previous layer with what is left of the bound; the observer hears every
// iteration, numbered on. The layer stored solves the layer's own equations to Eps, as without
// sequencing.
template <class Conductivity>
void SolveLayerNewton(SolverState& s, NewtonWork& w, Conductivity& conductivity, double factor, std::int32_t i,
                      const double* previous, double* cur, const IterationObserver& onIteration,
                      const IterationTick& onTick, NewtonStepCounts* counts = nullptr) {
    const newton_detail::Level fine{s.SpaceSteps,   factor,         previous,       s.Iterate.data(), cur,
                                    s.Alpha.data(), s.Beta.data(),  w.K.data(),     w.G.data(),       w.F.data(),
                                    w.NextK.data(), w.NextG.data(), w.NextF.data(), w.Step.data()};
    bool sequenced = false;
    const double residual = newton_detail::SequencedStart(s, w, conductivity, fine, sequenced);
    std::int32_t used = 0;  // iterations of a start given up on
    const auto told = [&](std::int32_t iteration, double change, double r) {
        if (onIteration)
            onIteration(i, used + iteration, change, r);
        if (onTick)
            onTick(i, used + iteration);
    };
    const bool wantsResidual = static_cast<bool>(onIteration);
    newton_detail::Outcome outcome =
        newton_detail::Iterate(fine, conductivity, residual, s.Eps,
                               sequenced ? MaxSequencedIterations : MaxIterationsPerLayer, wantsResidual, counts, told);
    if (!outcome.Settled && sequenced) {
        used = MaxSequencedIterations;
        std::copy(previous, previous + s.SpaceSteps + 1, fine.Iterate);
        outcome = newton_detail::Iterate(fine, conductivity,
                                         newton_detail::Residual(conductivity, fine, fine.Iterate, true), s.Eps,
                                         MaxIterationsPerLayer - used, wantsResidual, counts, told);
    }
    if (!outcome.Settled)
        RaiseNotSettled(i, outcome.LastChange);
}

}  // namespace solver::scheme
