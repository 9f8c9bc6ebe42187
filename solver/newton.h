#pragma once
// Newton's method on a layer's discrete equations, beside Picard's iteration (scheme.h). Private to
// the solver library. In the order of a textbook's outline, one small function a step:
//
//   the residual         F(U), max |F_j|                     Residual
//   the Jacobian         J(U), tridiagonal                    JacobianRow
//   the linear solve     J d = -F by the sweep                NewtonStep
//   the line search      U + lambda d, lambda = 1, 1/2, ...   LineSearch
//   the fallback         Picard's step from the same U        PicardStep
//   Picard finishing     Picard's iteration, one pass a step  FusedPicardStep
//   the convergence test max |U_new - U| <= eps               TakeStep's change, Settled
//   the iteration        the steps above, in a loop           Iterate
//   the coarser start    nested iteration on coarser grids    Interpolate, SequencedStart
//
// and SolveLayerNewton, one layer from the previous one, which chooses the start and carries what
// one layer teaches the next (where the front creeps, where Picard's iteration is the better one). The choice between Picard and Newton for
// the drivers is layer_dispatch.h's.
//
// The stopping rule is Picard's: a layer ends at the first iteration whose largest change over all
// nodes, the two ends included, is at most Eps, and fails after MaxIterationsPerLayer iterations.
// Each iteration forms each interface's conductivity once, at the new iterate: its K serves the
// residual test of this iteration and the Jacobian of the next, whose sweep forms G and F from it
// again (a product and a quotient, no logarithm). An iteration never copies an iterate: the
// iterate is read where it lies (the previous layer itself at the start) and the next one is
// written into the other of two buffers, which then trade places; the largest change is taken on
// the pass that writes the new iterate.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/rtl/checked_math.h"
#include "platform/rtl/exception.h"
#include "solver/large_array.h"
#include "solver/scheme.h"
#include "solver/solver_state.h"
#include "solver/tridiagonal.h"
#include "solver/vocabulary.h"

namespace solver::scheme {

// The fewest intervals of a coarser level.
inline constexpr std::int32_t MinCoarseIntervals = 64;
// The stopping rule's floor on the coarser levels, relative to the solution's largest value: they
// settle to the larger of it times that value and Eps.
inline constexpr double CoarseEps = 1e-4;
// Trials of the line search, lambda = 1, 1/2, ..., before Picard's step is taken instead.
inline constexpr int MaxTrials = 2;
// Picard steps taken in place of Newton's within a layer after which Picard's iteration finishes it.
inline constexpr int StallFallbacks = 2;
// Iterations in a row from the previous layer that heat a cell beyond the iterate's support by more
// than Eps, after which the layer turns to the coarser grids: the front creeps a cell an iteration.
inline constexpr int CreepIterations = 2;
// A layer whose front (the outermost nodes above Eps) moved more cells than this starts the next
// layer on the coarser grids at once.
inline constexpr std::int32_t CreepCells = 6;
// Level 0's iterations from the coarser solution before the layer starts again from the previous
// layer; a start that works needs a handful.
inline constexpr std::int32_t MaxSequencedIterations = 50;

// Newton's arrays beside the state's work arrays. Level 0's have N + 1 entries each: K of the
// interfaces e = 0..N-1 at the iterate (entry N unused); NextK the same at the iterate being tried;
// Step is Newton's change d at the nodes 0..N. None is zeroed: every entry is written before it is
// read, and at a million nodes zeroing them costs as much as an iteration.
// Coarse[l] is level l + 1 of the grid sequence: its count of intervals (about half the finer
// level's, any count), its previous layer and its solution at its nodes 0..Intervals.
// What one layer teaches the next: StartCoarse, set where the last layer's front moved more than
// CreepCells, and PicardFirst, set where Picard's iteration finished the last layer.

struct NewtonWork {
    struct CoarseLevel {
        std::int32_t Intervals = 0;
        std::unique_ptr<double[]> Previous, Solution;
    };
    std::unique_ptr<double[]> K, NextK, Step;
    std::vector<CoarseLevel> Coarse;
    bool StartCoarse = false;
    bool PicardFirst = false;
    void Resize(std::int32_t spaceSteps) {
        const auto nodes = static_cast<std::size_t>(spaceSteps) + 1;
        for (auto* array : {&K, &NextK, &Step})
            *array = UninitializedArray(nodes);
        Coarse.clear();
        for (std::int32_t n = (spaceSteps + 1) / 2; n >= MinCoarseIntervals; n = (n + 1) / 2) {
            CoarseLevel& level = Coarse.emplace_back();
            level.Intervals = n;
            level.Previous = UninitializedArray(static_cast<std::size_t>(n) + 1);
            level.Solution = UninitializedArray(static_cast<std::size_t>(n) + 1);
        }
        StartCoarse = false;
        PicardFirst = false;
    }
};

namespace newton_detail {

// One level's problem and the arrays its iteration works in, N + 1 entries each at least: the
// iteration starts from Iterate (whose K is formed), which it never writes, and writes each next
// iterate into Cur; Cur and Spare are the two buffers that take turns, and Iterate is never Cur.
struct Level {
    std::int32_t N;
    double Factor;
    const double* Previous;
    const double* Iterate;
    double* Cur;
    double* Spare;
    double* Alpha;
    double* Beta;
    double *K, *NextK;
    double* Step;
};

// The residual at u, into the Next arrays, or into the current ones (atIterate):
//
//   F_j(U) = U[j] - P[j] - factor (K_j (U[j+1] - U[j]) - K_{j-1} (U[j] - U[j-1])),  j = 1..N-1,
//
// K_e = k(U[e] + U[e+1]) the conductivity of interface e (both forms depend on the sum alone),
// P the previous layer and factor = TimeStep / SpaceStep^2; each K_e is kept for the Jacobian.
// Returns max |F_j|.
template <class Conductivity>
double Residual(Conductivity& conductivity, const Level& l, const double* u, bool atIterate = false) {
    return EvaluateLayer(conductivity, l.Factor, l.N, l.Previous, u, atIterate ? l.K : l.NextK);
}

// Row j of the Jacobian, with -F_j as its right-hand side, where
// G_e = k'(U[e] + U[e+1]) (U[e+1] - U[e]). K_e (U[e+1] - U[e]) has the derivative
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
// the front, where both interfaces have K = 0 (and so G = 0), the row is the identity's. f is F_j.
template <class A = CheckedArithmetic>
TridiagonalRow JacobianRow(double factor, double kl, double gl, double kr, double gr, double f) {
    if (kl == 0.0 && kr == 0.0)
        return {0.0, 0.0, 1.0, -f};
    const double a = A::Mul(factor, A::Sub(kl, gl));
    const double b = A::Mul(factor, A::Add(kr, gr));
    const double c = A::Add(A::Add(A::Mul(factor, A::Add(kl, gl)), A::Mul(factor, A::Sub(kr, gr))), 1.0);
    return {a, b, c, -f};
}

// G_e from K_e, the difference U[e+1] - U[e] and the sum U[e] + U[e+1], formed as EvaluateLayer
// forms it (scheme.h): LogSlope K_e (U[e+1] - U[e]) / (U[e] + U[e+1]), finite where k' is not. An
// interface with K_e = 0 has G_e = 0 without LogSlope, which is valid only once a positive sum
// has been seen.
template <class A = CheckedArithmetic, class Conductivity>
double InterfaceG(const Conductivity& conductivity, double k, double difference, double sum) {
    if (!(sum > 0.0) || k == 0.0)
        return 0.0;
    return A::Mul(A::Mul(conductivity.LogSlope(), k), A::Divide(difference, sum));
}

// Newton's change d from Iterate into Step, the solution of
//
//   J(U) d = -F(U),  d[0] = -U[0],  d[N] = -U[N]   (the ends return to their boundary value 0),
//
// by the sweep; identity rows are taken without their division. Each row's F_j and G_j are formed
// from K as the elimination reaches it, with the operations of the residual's pass (EvaluateLayer),
// so they are the values that pass formed. Returns max |d|. The operations are unchecked
// (PlainArithmetic) and the change checked once: a step with a value that is not finite (an
// overflow, a zero divisor anywhere in the sweep, which the operations carry into d) raises
// EOverflow, a failed step for the caller.
template <class Conductivity>
double NewtonStep(const Conductivity& conductivity, const Level& l) {
    using A = PlainArithmetic;
    const std::int32_t n = l.N;
    const double* const u = l.Iterate;
    const double* const k = l.K;
    const double factor = l.Factor;
    l.Alpha[1] = 0.0;  // d[0] = Alpha[1] d[1] + Beta[1]: the left end's change
    l.Beta[1] = -u[0];
    if (n >= 2) {
        double difference = A::Sub(u[1], u[0]);
        double fluxLeft = A::Mul(k[0], difference);
        double gLeft = InterfaceG<A>(conductivity, k[0], difference, u[0] + u[1]);
        EliminateForward<IdentityRows::Skip, A>(
            n,
            [&](std::int32_t j) {
                difference = A::Sub(u[j + 1], u[j]);
                const double flux = A::Mul(k[j], difference);
                const double f = A::Sub(A::Sub(u[j], l.Previous[j]), A::Mul(factor, A::Sub(flux, fluxLeft)));
                fluxLeft = flux;
                const double gl = gLeft;
                gLeft = InterfaceG<A>(conductivity, k[j], difference, u[j] + u[j + 1]);
                return JacobianRow<A>(factor, k[j - 1], gl, k[j], gLeft, f);
            },
            l.Alpha, l.Beta);
    }
    double* const step = l.Step;
    step[0] = -l.Iterate[0];
    step[n] = -l.Iterate[n];
    double largest = std::max(std::fabs(step[0]), std::fabs(step[n]));
    bool finite = std::isfinite(largest);
    SubstituteBack<A>(n, l.Alpha, l.Beta, step, [&](std::int32_t j) {
        largest = std::max(largest, std::fabs(step[j]));
        finite = finite && std::isfinite(step[j]);
    });
    if (!finite)
        rtl::RaiseOverflow();
    return largest;
}

// The trial iterate into Cur:  U_new[j] = max(0, U[j] + lambda d[j]) at j = 1..N-1, U_new[0] = U_new[N] = 0.
// Returns the convergence test's largest change, max_j |U_new[j] - U[j]| over the nodes 0..N, the two
// ends included, taken on the same pass.
inline double TakeStep(const Level& l, double lambda) {
    using rtl::CheckedSub;
    const std::int32_t n = l.N;
    const double* const u = l.Iterate;
    double* const cur = l.Cur;
    cur[0] = 0.0;
    cur[n] = 0.0;
    double largest = std::max(std::fabs(CheckedSub(cur[0], u[0])), std::fabs(CheckedSub(cur[n], u[n])));
    for (std::int32_t j = 1; j < n; ++j) {
        cur[j] = std::max(0.0, rtl::CheckedAdd(u[j], lambda * l.Step[j]));
        largest = std::max(largest, std::fabs(CheckedSub(cur[j], u[j])));
    }
    return largest;
}

// A Newton step kept: its lambda, the residual at the new iterate where the search formed it, and
// the step's largest change.
struct Trial {
    double Lambda;
    std::optional<double> Residual;
    double Change;
};

// The line search (backtracking on the residual's largest entry):
//
//   lambda = 1, 1/2, ..., 1/2^(MaxTrials-1):  keep U + lambda d at the first lambda where
//   max |F(U + lambda d)| < max |F(U)|, or = 0.
//
// The kept iterate is in Cur with its K in NextK; none when no lambda lowers the
// residual. residual is max |F(U)|. A trial's pass stops at the first node that rejects it, so a
// rejected trial seldom costs a whole pass. A trial that faults raises (the caller's fallback
// decides). Few trials: where the full step and its half both fail, the model is poor at this
// iterate and Picard's step, which needs no residual to be tried, is the cheaper way on.
template <class Conductivity>
std::optional<Trial> LineSearch(Conductivity& conductivity, const Level& l, double residual) {
    double lambda = 1.0;
    for (int trial = 0; trial < MaxTrials; ++trial, lambda /= 2.0) {
        const double change = TakeStep(l, lambda);
        const double next = EvaluateLayer(conductivity, l.Factor, l.N, l.Previous, l.Cur, l.NextK, nullptr, nullptr,
                                          residual);
        if (next < residual || next == 0.0)
            return Trial{lambda, next, change};
    }
    return std::nullopt;
}

// Picard's back substitution into Cur, with U_new[0] = U_new[N] = 0, and the largest change over the
// nodes 0..N taken on the way.
inline double SubstituteWithChange(const Level& l) {
    using rtl::CheckedSub;
    const std::int32_t n = l.N;
    const double* const iterate = l.Iterate;
    double* const cur = l.Cur;
    cur[0] = 0.0;
    cur[n] = 0.0;
    double largest = std::max(std::fabs(CheckedSub(cur[0], iterate[0])), std::fabs(CheckedSub(cur[n], iterate[n])));
    SubstituteBack(n, l.Alpha, l.Beta, cur,
                   [&](std::int32_t j) { largest = std::max(largest, std::fabs(CheckedSub(cur[j], iterate[j]))); });
    return largest;
}

// The fallback, Picard's step from Iterate, whose conductivities are in K, into Cur:
//
//   -factor K_{j-1} U_new[j-1] + (1 + factor (K_{j-1} + K_j)) U_new[j] - factor K_j U_new[j+1] = P[j],
//
// with U_new[0] = U_new[N] = 0: the operations of SolveLayer's sweep, in its order, so the values
// are the ones Picard would store. Its coefficients are non-negative with C = A + B + 1: no pivoting.
// Returns the largest change over the nodes 0..N, taken on the back substitution.
inline double PicardStep(const Level& l) {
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
    return SubstituteWithChange(l);
}

// Picard's iteration on its own, for the layer's last iterations where Picard's step is the better
// one: from Iterate into Cur, each interface's conductivity formed as the elimination reaches it
// (SolveLayer's single pass, without the window's stored coefficients). Returns the largest change
// over the nodes 0..N.
template <class Conductivity>
double FusedPicardStep(Conductivity& conductivity, const Level& l) {
    using rtl::CheckedAdd;
    using rtl::CheckedMul;
    using rtl::CheckedSub;
    const std::int32_t n = l.N;
    const double factor = l.Factor;
    const double* const iterate = l.Iterate;
    l.Alpha[1] = 0.0;
    l.Beta[1] = 0.0;
    double left = n > 1 ? conductivity(iterate[1], iterate[0]) : 0.0;
    EliminateForward(
        n,
        [&](std::int32_t j) {
            const double a = CheckedMul(factor, left);
            const double right = conductivity(iterate[j], iterate[j + 1]);
            const double b = CheckedMul(factor, right);
            const double c = CheckedAdd(CheckedAdd(a, b), 1.0);
            left = right;
            return TridiagonalRow{a, b, c, l.Previous[j]};
        },
        l.Alpha, l.Beta);
    return SubstituteWithChange(l);
}

// The convergence test: the largest change over the nodes 0..N, the two ends included,
//
//   max_j |U_new[j] - U[j]|,
//
// taken on the pass that writes U_new (TakeStep, SubstituteWithChange); a layer has settled when it
// is at most eps.
inline bool Settled(double largestChange, double eps) { return !(largestChange > eps); }

// The outermost nodes of u[0..n] above a threshold; First > Last where there is none.
struct Support {
    std::int32_t First, Last;
};
inline Support SupportAbove(const double* u, std::int32_t n, double threshold) {
    Support s{0, n};
    while (s.First <= n && !(u[s.First] > threshold))
        ++s.First;
    while (s.Last >= s.First && !(u[s.Last] > threshold))
        --s.Last;
    return s;
}

// How an iteration on one level went.
struct Outcome {
    enum class End {
        Settled,   // the convergence test passed
        Bound,     // maxIterations iterations did not settle it
        Creeping,  // the front crept a cell an iteration CreepIterations times in a row
        Floor,     // the largest change stalled at the rounding of the values (StallWatch)
    } How;
    double LastChange;         // the largest change of the last iteration
    std::int32_t Iterations;   // the iterations performed
    bool PicardFinished;       // Picard's iteration took over after StallFallbacks fallbacks
    const double* Result;      // where the settled iterate lies: the level's Cur or Spare
    StallWatch Stall;          // what the stall watch saw (Floor's smallest change and largest value)
};

// What an iteration is asked to do beside its equations.
struct IterateOptions {
    double Eps;
    std::int32_t MaxIterations;
    bool WantsResidual;        // the residual at every iterate, for an observer
    bool WatchCreeping;        // stop with Creeping where the front creeps (a start from the previous layer)
    bool PicardFirst;          // Picard's iteration from the start
};

// The safeguarded iteration on level l from Iterate, whose residual is residual and whose K is
// formed, until the convergence test passes, maxIterations iterations have not settled it or
// (where watched) the front creeps, or its largest change stalls at the rounding of its values
// (StallWatch, scheme.h: then no eps below it can be met). Result tells where the settled iterate lies. told(iteration, largestChange,
// residual, step) hears of each iteration, with the residual at the new iterate where
// WantsResidual, else with 0 where none was formed.
//
// An iteration solves for Newton's step and searches along it; where the search keeps nothing, or
// the step or a trial faults (a zero divisor, an overflow: a failed step, not a fault of the
// equations), Picard's step from the same iterate is taken. After StallFallbacks such steps in a
// layer Newton's model has shown itself poor here, and Picard's iteration finishes the layer in its
// own single pass an iteration: an iteration is never worse than Picard's, and a stalled layer costs
// about what Picard's costs. Faults that the equations themselves raise (in the conductivities at an
// accepted iterate, in a Picard step) are raised with the window's messages.
//
// A Newton step no larger than eps at any node ends the layer whichever step is taken, and is kept
// without the search: there the residual is at the level of its rounding (about factor times the
// rounding of a flux), where a lower one cannot be told from a higher one. So the last iteration
// forms no residual unless one is wanted.
//
// Creeping: from the previous layer, each iteration can heat only the one node beyond the
// iterate's support (ahead of the front the rows are the identity's); where it heats it by more
// than eps CreepIterations times in a row, the front has far to go and the coarser grids start the
// layer better.
template <class Conductivity, class Told>
Outcome Iterate(Level l, Conductivity& conductivity, double residual, const IterateOptions& o, Told&& told) {
    const std::int32_t n = l.N;
    const double eps = o.Eps;
    double maxChange = 1.0;
    std::int32_t iterations = 0;
    int fallbacks = 0;
    bool picardOnly = o.PicardFirst;
    int creeping = 0;
    StallWatch stall;
    Support support{0, -1};
    if (o.WatchCreeping)
        support = SupportAbove(l.Iterate, n, 0.0);
    while (!Settled(maxChange, eps)) {
        if (++iterations > o.MaxIterations)
            return {Outcome::End::Bound, maxChange, iterations - 1, picardOnly, l.Iterate, stall};
        IterationStep step = IterationStep::Picard;
        double next = 0.0;
        bool haveNext = false;
        bool deferred = false;  // the residual at a fallback's iterate, when the layer goes on
        if (picardOnly) {
            maxChange = FusedPicardStep(conductivity, l);
        } else {
            std::optional<Trial> kept;
            try {
                if (NewtonStep(conductivity, l) <= eps) {
                    kept = Trial{1.0, std::nullopt, TakeStep(l, 1.0)};
                } else {
                    kept = LineSearch(conductivity, l, residual);
                }
            } catch (const rtl::EMathError&) {
                kept.reset();
            }
            if (kept) {
                step = kept->Lambda < 1.0 ? IterationStep::NewtonDamped : IterationStep::Newton;
                if (kept->Residual) {
                    next = *kept->Residual;
                    haveNext = true;
                }
                maxChange = kept->Change;
            } else {
                maxChange = PicardStep(l);
                ++fallbacks;
                // Newton's next iteration needs K at the new iterate and its residual; formed now
                // only for an observer, else once the layer is known to go on from here.
                if (fallbacks < StallFallbacks && o.WantsResidual) {
                    next = Residual(conductivity, l, l.Cur);
                    haveNext = true;
                }
                deferred = fallbacks < StallFallbacks && !o.WantsResidual;
            }
        }
        if (!haveNext && o.WantsResidual)
            next = EvaluateLayer(conductivity, l.Factor, n, l.Previous, l.Cur);
        told(iterations, maxChange, next, step);
        if (Settled(maxChange, eps))
            break;
        if (o.WatchCreeping && support.First <= support.Last) {
            const bool left = support.First > 0 && l.Cur[support.First - 1] > 0.0;
            const bool right = support.Last < n && l.Cur[support.Last + 1] > 0.0;
            const bool crept = (left && l.Cur[support.First - 1] > eps) || (right && l.Cur[support.Last + 1] > eps);
            support.First -= left ? 1 : 0;
            support.Last += right ? 1 : 0;
            creeping = crept ? creeping + 1 : 0;
            if (creeping >= CreepIterations)
                return {Outcome::End::Creeping, maxChange, iterations, picardOnly, l.Cur, stall};
        }
        if (stall.Stalled(maxChange, l.Cur, n))
            return {Outcome::End::Floor, maxChange, iterations, picardOnly, l.Cur, stall};
        if (deferred)
            next = Residual(conductivity, l, l.Cur);
        // The new iterate becomes the iterate where it lies; the next one goes into the other buffer.
        std::swap(l.Cur, l.Spare);
        l.Iterate = l.Spare;
        if (!picardOnly && fallbacks >= StallFallbacks) {
            picardOnly = true;  // Picard's iteration forms its conductivities itself
        } else if (!picardOnly) {
            std::swap(l.K, l.NextK);
            residual = next;
        }
    }
    return {Outcome::End::Settled, maxChange, iterations, picardOnly, l.Cur, stall};
}

// Linear interpolation of a profile from the nodes 0..from of a grid to the nodes 0..to of another
// grid over the same interval: node j of the target lies at j from / to in the source's nodes,
// between its nodes i = floor(j from / to) and i + 1 with the weight w of the fraction,
//
//   out[j] = (1 - w) in[i] + w in[i + 1],
//
// exactly in[i] where the nodes coincide. Serves both ways: a previous layer onto a coarser grid,
// a coarser solution onto a finer one. The position is carried as an integer quotient and
// remainder, so no node drifts by rounding.
inline void Interpolate(const double* in, std::int32_t from, double* out, std::int32_t to) {
    const std::int64_t whole = from / to, part = from % to;
    std::int64_t i = 0, remainder = 0;
    const double scale = 1.0 / static_cast<double>(to);
    for (std::int32_t j = 0; j <= to; ++j) {
        if (remainder == 0) {
            out[j] = in[i];
        } else {
            const double w = static_cast<double>(remainder) * scale;
            out[j] = (1.0 - w) * in[i] + w * in[i + 1];
        }
        i += whole;
        remainder += part;
        if (remainder >= to) {
            remainder -= to;
            ++i;
        }
    }
}

// The start on the coarser grids (nested iteration): ahead of the moving front every value is
// exactly 0, so from the previous layer an iteration can heat only the one cell just ahead of the
// front, and a layer whose front moves many cells needs as many iterations. On a coarser grid the
// front moves fewer cells, and each finer grid starts from the coarser solution interpolated, with
// the front already within a cell or two of its place:
//
//   - level 0 is the layer itself (N intervals); level l + 1 is the same scheme on about half as
//     many intervals, ceil(N_l / 2), of the same [XLeft, XRight] (the same TimeStep, conductivity
//     form and boundary values 0), down to MinCoarseIntervals;
//   - the previous layer of every coarser level is level 0's interpolated (Interpolate);
//   - the coarsest level starts from its previous layer; every finer one from the coarser solution
//     interpolated; a coarser level that faults or does not settle hands its finer neighbour that
//     level's previous layer instead, so it never fails the layer.
//
// Each coarser level runs the same safeguarded iteration to max(Eps, CoarseEps |u|), |u| the
// previous layer's largest value: its solution differs from the layer's by the scheme's error on a
// coarser grid, far above CoarseEps |u| where the front moves far, so settling it further only moves
// the start by less than interpolation misses; and no coarser level settles further than the layer
// itself. The floor is relative because an absolute one is 1 % of a solution of size 0.01 (sigma
// 0.5), whose fine grid then creeps from that start for hundreds of iterations. Where the coarser solution
// interpolated already settles a level in its first iteration to the layer's own Eps, the finer
// levels stop there and the layer starts from that level's solution: the solution no longer moves
// by Eps from one halving of the cells to the next, and at a loose Eps on a million nodes this
// leaves the start a few hundred intervals' work in place of a million's. The coarser levels' iterations
// borrow level 0's work arrays, which are idle until level 0 starts, Spare among them.
//
// The start for level 0 (fine) goes into start, with its K formed: fine.Spare, holding the coarser
// solution interpolated, or fine.Previous itself where level 1 found no solution or the start's
// own residual faults (the previous layer's faults are the equations' own and are raised). Returns
// the start's residual.
template <class Conductivity>
double SequencedStart(SolverState& s, NewtonWork& w, Conductivity& conductivity, const Level& fine, bool& sequenced,
                      const double*& start) {
    sequenced = false;
    auto& coarse = w.Coarse;
    bool solved = false;  // whether the level just coarser than the one being solved has its solution
    std::size_t last = coarse.size();  // the level solved last, whose solution starts the next finer one
    double size = 0.0;  // the previous layer's largest value
    for (std::int32_t j = 0; j <= fine.N; ++j)
        size = std::max(size, std::abs(fine.Previous[j]));
    const IterateOptions options{std::max(s.Eps, CoarseEps * size), MaxIterationsPerLayer, false, false, false};
    for (std::size_t k = coarse.size(); k-- > 0;) {
        NewtonWork::CoarseLevel& level = coarse[k];
        Level l = fine;
        l.N = level.Intervals;
        l.Previous = level.Previous.get();
        l.Cur = level.Solution.get();
        const bool fromCoarser = solved;
        solved = false;
        try {
            Interpolate(fine.Previous, fine.N, level.Previous.get(), l.N);
            const double spaceStep = rtl::CheckedDivide(rtl::CheckedSub(s.XRight, s.XLeft), l.N);
            l.Factor = rtl::CheckedDivide(s.TimeStep, rtl::CheckedMul(spaceStep, spaceStep));
            if (fromCoarser) {
                Interpolate(coarse[k + 1].Solution.get(), coarse[k + 1].Intervals, l.Spare, l.N);
                l.Iterate = l.Spare;
            } else {
                l.Iterate = l.Previous;
            }
            const Outcome o = Iterate(l, conductivity, Residual(conductivity, l, l.Iterate, true), options,
                                      [](auto...) {});
            solved = o.How == Outcome::End::Settled;
            last = k;
            if (solved && o.Result != l.Cur)
                std::copy(o.Result, o.Result + l.N + 1, l.Cur);
            // The coarser solution interpolated already solved this level to the layer's own Eps:
            // halving the cells no longer moves the solution by Eps, and the levels between this one
            // and the layer, which would each settle in the one step that shows it, are skipped.
            if (solved && fromCoarser && o.Iterations <= 1 && Settled(o.LastChange, s.Eps))
                break;
        } catch (const rtl::EMathError&) {
            // The finer level starts from its previous layer instead.
        }
    }
    if (solved) {
        try {
            Interpolate(coarse[last].Solution.get(), coarse[last].Intervals, fine.Spare, fine.N);
            const double residual = Residual(conductivity, fine, fine.Spare, true);
            sequenced = true;
            start = fine.Spare;
            return residual;
        } catch (const rtl::EMathError&) {}
    }
    start = fine.Previous;
    return Residual(conductivity, fine, fine.Previous, true);
}

}  // namespace newton_detail

// Layer i (1..M) by Newton's method, safeguarded, from the previous layer or the coarser grids'
// start. previous holds layer i - 1 at the nodes 0..N, cur receives layer i; N >= 1; w is sized for
// N. The observer, the tick and onStep as SolveLayer's, for level 0's iterations alone: the coarser
// levels' iterations are the start's, not the layer's.
//
// The start: the previous layer, where the front moves a cell or two a layer (then a start from the
// coarser grids costs more than it saves); the coarser grids where the last layer's front moved
// more than CreepCells, or where the iteration from the previous layer creeps (it then goes on,
// numbered on, from the coarser solution). Where level 0 has not settled after
// MaxSequencedIterations from the coarser solution (at a front as steep as ((a+b)/2)^50's the
// interpolated profile can lead Newton's steps nowhere), the layer starts again from the previous
// layer with what is left of the bound; the observer hears every iteration, numbered on. The layer
// stored solves the layer's own equations to Eps whatever the start.
template <class Conductivity>
void SolveLayerNewton(SolverState& s, NewtonWork& w, Conductivity& conductivity, double factor, std::int32_t i,
                      const double* previous, double* cur, const IterationObserver& onIteration,
                      const IterationTick& onTick, const StepObserver& onStep = {}) {
    using newton_detail::Outcome;
    // The layer's iterations take turns between cur and the state's Iterate, from the previous layer
    // where it lies or from the coarser grids' start in Iterate.
    newton_detail::Level fine{s.SpaceSteps,   factor,        previous,   previous,      cur,        s.Iterate.data(),
                              s.Alpha.data(), s.Beta.data(), w.K.get(), w.NextK.get(), w.Step.get()};
    const std::int32_t n = s.SpaceSteps;
    std::int32_t used = 0;  // iterations of starts given up on
    const auto told = [&](std::int32_t iteration, double change, double r, IterationStep step) {
        if (onIteration)
            onIteration(i, used + iteration, change, r);
        if (onTick)
            onTick(i, used + iteration);
        if (onStep)
            onStep(i, used + iteration, step);
    };
    newton_detail::IterateOptions options{s.Eps, MaxIterationsPerLayer, static_cast<bool>(onIteration), false,
                                          w.PicardFirst};
    const bool canSequence = !w.Coarse.empty();
    Outcome outcome{Outcome::End::Bound, 1.0, 0, false, cur, {}};
    bool sequenced = false;
    const auto fromPrevious = [&](bool watchCreeping) {
        fine.Iterate = previous;
        fine.Cur = cur;
        fine.Spare = s.Iterate.data();
        options.WatchCreeping = watchCreeping;
        options.MaxIterations = MaxIterationsPerLayer - used;
        // Picard's iteration needs no residual at its start.
        const double residual =
            options.PicardFirst ? 0.0 : newton_detail::Residual(conductivity, fine, fine.Iterate, true);
        outcome = newton_detail::Iterate(fine, conductivity, residual, options, told);
    };
    const auto fromCoarser = [&] {
        fine.Cur = cur;
        fine.Spare = s.Iterate.data();
        const double* start = previous;
        const double residual = newton_detail::SequencedStart(s, w, conductivity, fine, sequenced, start);
        fine.Iterate = start;
        options.WatchCreeping = false;
        options.MaxIterations = std::min(MaxIterationsPerLayer - used, sequenced ? MaxSequencedIterations
                                                                                 : MaxIterationsPerLayer);
        outcome = newton_detail::Iterate(fine, conductivity, residual, options, told);
    };
    if (canSequence && w.StartCoarse && !w.PicardFirst) {
        fromCoarser();
    } else {
        fromPrevious(canSequence && !w.PicardFirst);
        if (outcome.How == Outcome::End::Creeping) {
            used += outcome.Iterations;
            fromCoarser();
        }
    }
    if (outcome.How == Outcome::End::Bound && sequenced) {
        used += outcome.Iterations;
        fromPrevious(false);
    }
    if (outcome.How == Outcome::End::Floor)
        RaiseAtRoundingFloor(i, used + outcome.Iterations, outcome.LastChange, outcome.Stall);
    if (outcome.How != Outcome::End::Settled)
        RaiseNotSettled(i, outcome.LastChange);
    if (outcome.Result != cur)
        std::copy(outcome.Result, outcome.Result + n + 1, cur);
    // What this layer teaches the next.
    w.PicardFirst = outcome.PicardFinished;
    if (canSequence) {
        const newton_detail::Support before = newton_detail::SupportAbove(previous, n, s.Eps);
        const newton_detail::Support after = newton_detail::SupportAbove(cur, n, s.Eps);
        const std::int32_t moved = before.First > before.Last
                                       ? (after.First > after.Last ? 0 : after.Last - after.First + 1)
                                       : std::max(before.First - after.First, after.Last - before.Last);
        w.StartCoarse = moved > CreepCells;
    }
}

}  // namespace solver::scheme
