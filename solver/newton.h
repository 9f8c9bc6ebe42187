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
// a line search with a Picard step behind it: the Newton step d is tried at lambda = 1, 1/2, ...,
// 1/2^MaxHalvings (values below 0 set to 0) and the first whose residual max |F_j| is below the
// current one (or 0) is kept; when none is, or when the step or its residual faults (a zero
// divisor, an overflow), the iteration takes Picard's step from the same iterate instead: the
// window's sweep with the conductivities already formed, whose non-negative coefficients and
// CoefC = CoefA + CoefB + 1 need no pivoting. So an iteration is never worse than Picard's, and
// faults that the equations themselves raise (in the conductivities at an accepted iterate, in a
// Picard step) are raised with the window's messages.
//
// The stopping rule is Picard's: a layer ends at the first iteration whose largest change over all
// nodes, the two ends included, is at most Eps, and fails after MaxIterationsPerLayer iterations.
// Each iteration forms each interface once, at the new iterate: its K, G and F serve the residual
// test of this iteration and the Jacobian of the next.
//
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
//     prolonged by linear interpolation, U_l[2 j] = U_{l+1}[j] and
//     U_l[2 j + 1] = (U_{l+1}[j] + U_{l+1}[j + 1]) / 2; a coarser level that faults or does not
//     settle hands its finer neighbour that level's previous layer instead, so it never fails the
//     layer.
//
// Each coarser level runs the same safeguarded Newton iteration with a stopping rule of its own,
// largest change <= CoarseEps, whatever Eps is: its solution differs from the layer's by the
// scheme's error on a twice coarser grid, O(SpaceStep^2) and far above CoarseEps on any grid where
// sequencing is used, so settling it further only moves the start by less than interpolation misses
// anyway; settling it less (at a large Eps) stops it while its front still creeps a cell an
// iteration, and level 0 inherits the creeping. Where level 0 has not settled after
// MaxSequencedIterations from the coarser solution (at a front as steep as ((a+b)/2)^50's the
// interpolated profile can lead Newton's steps nowhere), the layer starts again from the previous
// layer with what is left of the bound; the observer hears every iteration, numbered on. Level 0
// then runs the iteration above on the layer's own equations with Eps, so the layer stored solves
// the same equations to the same tolerance as without sequencing. Only level 0's iterations are the
// layer's: the iteration observer, the tick and the bound's message count them alone. The coarser
// levels' arrays are the previous layers and solutions of each (N/2 + N/4 + ... < N nodes each);
// their iterations borrow level 0's work arrays, which are idle until level 0 starts, so Newton
// holds about 2 N more values than without sequencing.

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
    // How level 0's iterations went, over all layers: Newton steps kept after at least one
    // halving, and iterations that took Picard's step instead. A record for tests and
    // measurements; the solver never reads it.
    struct StepCounts {
        std::int64_t Halved = 0;
        std::int64_t Picard = 0;
    } FineSteps;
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

namespace newton_detail {

// One level's problem and the arrays its iteration works in, N + 1 entries each at least: the
// iteration starts from Iterate and leaves its result in Cur.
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

// Newton's change d from l.Iterate into l.Step; returns max |d|. Raises what its checked
// operations raise. Ahead of the front, where both interfaces of a node have K = 0 (and so G = 0),
// the row is the identity's and the sweep's values are alpha = 0 and beta = -F, taken without the
// division: the elimination is a chain of divisions, and such rows are often half the grid.
inline double NewtonStep(const Level& l) {
    using rtl::CheckedAdd;
    using rtl::CheckedDivide;
    using rtl::CheckedMul;
    using rtl::CheckedSub;
    const std::int32_t n = l.N;
    const double factor = l.Factor;
    double* const alpha = l.Alpha;
    double* const beta = l.Beta;
    // d[0] = alpha[1] d[1] + beta[1] with alpha[1] = 0: the change of the left end.
    alpha[1] = 0.0;
    beta[1] = -l.Iterate[0];
    for (std::int32_t j = 1; j < n; ++j) {
        const double kl = l.K[j - 1], gl = l.G[j - 1], kr = l.K[j], gr = l.G[j];
        if (kl == 0.0 && kr == 0.0) {
            alpha[j + 1] = 0.0;
            beta[j + 1] = -l.F[j];
            continue;
        }
        const double a = CheckedMul(factor, CheckedSub(kl, gl));
        const double b = CheckedMul(factor, CheckedAdd(kr, gr));
        const double c =
            CheckedAdd(CheckedAdd(CheckedMul(factor, CheckedAdd(kl, gl)), CheckedMul(factor, CheckedSub(kr, gr))), 1.0);
        const double d = CheckedSub(c, CheckedMul(a, alpha[j]));
        alpha[j + 1] = CheckedDivide(b, d);
        beta[j + 1] = CheckedDivide(CheckedSub(CheckedMul(a, beta[j]), l.F[j]), d);
    }
    double* const step = l.Step;
    step[0] = -l.Iterate[0];
    step[n] = -l.Iterate[n];
    double largest = std::max(std::fabs(step[0]), std::fabs(step[n]));
    for (std::int32_t j = n - 1; j >= 1; --j) {
        step[j] = CheckedAdd(CheckedMul(alpha[j + 1], step[j + 1]), beta[j + 1]);
        largest = std::max(largest, std::fabs(step[j]));
    }
    return largest;
}

// Iterate + lambda d into Cur, no value below 0, both ends 0.
inline void TakeStep(const Level& l, double lambda) {
    const std::int32_t n = l.N;
    l.Cur[0] = 0.0;
    l.Cur[n] = 0.0;
    for (std::int32_t j = 1; j < n; ++j)
        l.Cur[j] = std::max(0.0, rtl::CheckedAdd(l.Iterate[j], lambda * l.Step[j]));
}

// Picard's step from Iterate, whose conductivities are in K, into Cur: the operations of
// SolveLayer's sweep, in its order, so the values are the ones Picard would store.
inline void PicardStep(const Level& l) {
    using rtl::CheckedAdd;
    using rtl::CheckedDivide;
    using rtl::CheckedMul;
    using rtl::CheckedSub;
    const std::int32_t n = l.N;
    const double factor = l.Factor;
    double* const alpha = l.Alpha;
    double* const beta = l.Beta;
    alpha[1] = 0.0;
    beta[1] = 0.0;
    for (std::int32_t j = 1; j < n; ++j) {
        const double a = CheckedMul(factor, l.K[j - 1]);
        const double b = CheckedMul(factor, l.K[j]);
        const double c = CheckedAdd(CheckedAdd(a, b), 1.0);
        const double d = CheckedSub(c, CheckedMul(a, alpha[j]));
        alpha[j + 1] = CheckedDivide(b, d);
        beta[j + 1] = CheckedDivide(CheckedAdd(CheckedMul(beta[j], a), l.Previous[j]), d);
    }
    l.Cur[0] = 0.0;
    l.Cur[n] = 0.0;
    for (std::int32_t j = n - 1; j >= 1; --j)
        l.Cur[j] = CheckedAdd(CheckedMul(alpha[j + 1], l.Cur[j + 1]), beta[j + 1]);
}

// The residual max |F_j| at Iterate, with K, G and F formed there.
template <class Conductivity>
double EvaluateStart(Conductivity& conductivity, const Level& l) {
    return EvaluateLayer(conductivity, l.Factor, l.N, l.Previous, l.Iterate, l.K, l.G, l.F);
}

struct Outcome {
    bool Settled;
    double LastChange;  // the largest change of the last iteration
};

// The safeguarded iteration on level l from Iterate, whose residual is residual and whose K, G and
// F are formed, until the largest change is at most eps or MaxIterationsPerLayer iterations have
// not settled it. Cur holds the last iterate. told(iteration, largestChange, residual) hears of
// each iteration, with the residual at the new iterate where wantsResidual, else with 0 at the
// last one. Raises the equations' faults (see above).
//
// A Newton step no larger than eps at any node ends the layer whichever step is taken, and is
// kept without the residual test: there the residual is at the level of its rounding (about
// factor times the rounding of a flux), where a lower one cannot be told from a higher one, and
// the test would reject it seven times and take Picard's step of the same size instead. So the
// last iteration forms no residual unless one is wanted.
template <class Conductivity, class Told>
Outcome Iterate(Level l, Conductivity& conductivity, double residual, double eps, std::int32_t maxIterations,
                bool wantsResidual, NewtonWork::StepCounts* counts, Told&& told) {
    const std::int32_t n = l.N;
    double maxChange = 1.0;
    std::int32_t iterations = 0;
    while (maxChange > eps) {

        if (++iterations > maxIterations)
            return {false, maxChange};
        double next = 0.0;
        bool newtonKept = false;
        bool evaluated = false;
        try {
            if (NewtonStep(l) <= eps) {
                TakeStep(l, 1.0);
                newtonKept = true;
            }
            double lambda = 1.0;
            for (int halving = 0; halving <= MaxHalvings && !newtonKept; ++halving, lambda /= 2.0) {
                TakeStep(l, lambda);
                next = EvaluateLayer(conductivity, l.Factor, n, l.Previous, l.Cur, l.NextK, l.NextG, l.NextF);
                evaluated = true;
                newtonKept = next < residual || next == 0.0;
                if (newtonKept && halving > 0 && counts)
                    ++counts->Halved;
            }
        } catch (const rtl::EMathError&) {
            // A step that faults is a failed step, not a fault of the equations: Picard's step decides.
        }
        if (!newtonKept) {
            if (counts)
                ++counts->Picard;
            PicardStep(l);
            next = EvaluateLayer(conductivity, l.Factor, n, l.Previous, l.Cur, l.NextK, l.NextG, l.NextF);
            evaluated = true;
        }
        maxChange = 0.0;
        for (std::int32_t j = 0; j <= n; ++j)
            maxChange = std::max(maxChange, std::fabs(rtl::CheckedSub(l.Cur[j], l.Iterate[j])));
        if (!evaluated && wantsResidual)
            next = EvaluateLayer(conductivity, l.Factor, n, l.Previous, l.Cur);
        told(iterations, maxChange, next);
        if (maxChange > eps) {
            std::copy(l.Cur, l.Cur + n + 1, l.Iterate);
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

// The grid sequence's start for level 0 (fine) into fine.Iterate, with its K, G and F formed;
// returns its residual. The coarser levels work in fine's arrays. Without a coarser level, or
// where level 1 found no solution or the start's own residual faults, the start is the previous
// layer, whose faults are the equations' own and are raised.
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
    const double eps = CoarseEps;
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
            solved = Iterate(l, conductivity, EvaluateStart(conductivity, l), eps, MaxIterationsPerLayer, false,
                             nullptr, [](auto...) {})
                         .Settled;
        } catch (const rtl::EMathError&) {
            // The finer level starts from its previous layer instead.
        }
    }
    if (solved) {
        try {
            Prolong(coarse.front().Solution.data(), coarse.front().Intervals, fine.Iterate);
            const double residual = EvaluateStart(conductivity, fine);
            sequenced = true;
            return residual;
        } catch (const rtl::EMathError&) {}
    }
    std::copy(fine.Previous, fine.Previous + fine.N + 1, fine.Iterate);
    return EvaluateStart(conductivity, fine);
}

}  // namespace newton_detail

// Layer i (1..M) by Newton's method, safeguarded and started by grid sequencing as above.
// previous holds layer i - 1 at the nodes 0..N, cur receives layer i; N >= 1; w is sized for N.
// The observer and the tick as SolveLayer's, for level 0's iterations.
template <class Conductivity>
void SolveLayerNewton(SolverState& s, NewtonWork& w, Conductivity& conductivity, double factor, std::int32_t i,
                      const double* previous, double* cur, const IterationObserver& onIteration,
                      const IterationTick& onTick) {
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
    newton_detail::Outcome outcome = newton_detail::Iterate(fine, conductivity, residual, s.Eps,
                                                            sequenced ? MaxSequencedIterations : MaxIterationsPerLayer,
                                                            wantsResidual, &w.FineSteps, told);
    if (!outcome.Settled && sequenced) {
        // The coarser solution led nowhere (at a front as steep as ((a+b)/2)^50's it can): the
        // layer starts again from the previous layer, with what is left of the bound.
        used = MaxSequencedIterations;
        std::copy(previous, previous + s.SpaceSteps + 1, fine.Iterate);
        outcome = newton_detail::Iterate(fine, conductivity, newton_detail::EvaluateStart(conductivity, fine), s.Eps,
                                         MaxIterationsPerLayer - used, wantsResidual, &w.FineSteps, told);
    }
    if (!outcome.Settled)
        RaiseNotSettled(i, outcome.LastChange);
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
