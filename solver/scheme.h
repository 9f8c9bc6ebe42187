#pragma once
// The building blocks of the scheme, shared by its two drivers: the window's steps (solver.h),
// which fill whole tables in place, and the layer stream (layer_stream.h), which keeps two layers.
// Each block performs the formula's operations in the formula's order on the arrays it is handed,
// so both drivers store the same values and raise the same faults, bit for bit.
// Private to the solver library.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/rtl/checked_math.h"
#include "platform/rtl/number_chars.h"
#include "solver/solver_state.h"
#include "solver/tridiagonal.h"
#include "solver/vocabulary.h"

namespace solver::scheme {

// SetUpProblem's grid: Eps, the interval, the steps, the work arrays' lengths, XNodes and TLayers.
// withTables gives U and Y their lengths (the window's steps); without, both are emptied (the stream
// keeps its layers elsewhere), and then Picard's coefficient arrays (CoefA, CoefB, CoefC, RhsF) have
// their lengths only where grid.Solver is Picard. Defined in scheme.cpp.
void SetUpGrid(SolverState& s, const GridOptions& grid, bool withTables = false);

// The self-similar profile for sigma at coordinate x and absolute time t (SelfSimilarValue).
double ProfileValue(double sigma, double x, double t);

// The self-similar profile at time t at the nodes 0..N of s, into out[0..N], node by node: a fault
// leaves the nodes before it written. b carries B = (Sigma/((Sigma+2)*2))^(1/Sigma) from one call
// to the next of the same table; it depends on Sigma alone and is formed at the table's first node
// inside the front, where the formula first needs it.
void FillProfile(const SolverState& s, double t, std::optional<double>& b, double* out);

// The two conductivities, with 1/Sigma (or ln 2) kept once it has been needed. Neither quotient is
// evaluated on the zero path, so Sigma = 0 faults only where a + b > 0, as the formula does.
// Both are functions k(s) of s = a + b alone, so dk/da = dk/db = k'(s); LogSlope() is
// s k'(s) / k(s), a constant of the form (1/(2 Sigma) and Sigma), valid once operator() has
// returned for a positive sum. Newton's Jacobian reads k' through it (newton.h).
class SumPower {
public:
    explicit SumPower(double sigma) : sigma_(sigma) {}
    double operator()(double a, double b) {
        const double sum = rtl::CheckedAdd(a, b);
        if (!(sum > 0.0))
            return 0.0;
        const double ln = rtl::CheckedLn(sum);
        if (!inverse_)
            inverse_ = rtl::CheckedDivide(1.0, sigma_);
        return rtl::CheckedExp(rtl::CheckedDivide(rtl::CheckedMul(ln, *inverse_), 2.0));
    }
    double LogSlope() const { return *inverse_ / 2.0; }

private:
    double sigma_;
    std::optional<double> inverse_;  // 1/Sigma, from the first interface with a positive sum on
};

class MeanPower {
public:
    explicit MeanPower(double sigma) : sigma_(sigma) {}
    double operator()(double a, double b) const {
        const double sum = rtl::CheckedAdd(a, b);
        if (!(sum > 0.0))
            return 0.0;
        return rtl::CheckedExp(rtl::CheckedMul(sigma_, rtl::CheckedSub(rtl::CheckedLn(sum), ln2_)));
    }
    double LogSlope() const { return sigma_; }

private:
    double sigma_;
    double ln2_ = std::log(2.0);
};

// Calls solve(conductivity) with the form's conductivity object, so that the layer loop is
// compiled once for each form rather than calling through a pointer at every interface.
template <class Solve>
void WithConductivity(ConductivityForm form, double sigma, Solve&& solve) {
    if (form == ConductivityForm::MeanPower)
        solve(MeanPower(sigma));
    else
        solve(SumPower(sigma));
}

// TimeStep / SpaceStep^2, the factor of every sweep coefficient.
inline double SweepFactor(const SolverState& s) {
    return rtl::CheckedDivide(s.TimeStep, rtl::CheckedMul(s.SpaceStep, s.SpaceStep));
}

// The layer's discrete equations (see SolveLayer) as residuals at the interior nodes j = 1..N-1:
//
//   F_j(U) = U[j] - P[j] - factor (K_j (U[j+1] - U[j]) - K_{j-1} (U[j] - U[j-1])),
//
// P the previous layer, factor = TimeStep / SpaceStep^2 and K_e = k(U[e], U[e+1]) the
// conductivity of interface e, between the nodes e and e + 1: the rows of the sweep's system
// times TimeStep, in the unit of U. Returns max |F_j| (0 when N < 2: no equation). Each
// interface is formed once; where kOut, gOut and fOut are given (each may be), they receive K_e and
// G_e = k'(U[e] + U[e+1]) (U[e+1] - U[e]) for e = 0..N-1 and F_j for j = 1..N-1. G_e is formed as
// LogSlope K_e (U[e+1] - U[e]) / (U[e] + U[e+1]): for values of one sign the quotient lies in
// [-1, 1], so G_e stays finite where k' itself is unbounded (a + b -> 0 with an exponent below 1).
//
// A trial that only needs to know whether max |F_j| stays below a bound gives it as rejectAt: the
// pass stops at the first F_j with |F_j| >= rejectAt and |F_j| > 0 and returns that |F_j| (the
// outputs are then partly formed), since no later node can bring the maximum back below the bound.
template <class Conductivity>
double EvaluateLayer(Conductivity& conductivity, double factor, std::int32_t n, const double* previous, const double* u,
                     double* kOut = nullptr, double* gOut = nullptr, double* fOut = nullptr,
                     double rejectAt = std::numeric_limits<double>::infinity()) {
    using rtl::CheckedAdd;
    using rtl::CheckedDivide;
    using rtl::CheckedMul;
    using rtl::CheckedSub;
    if (n < 2)
        return 0.0;
    double largest = 0.0;
    double fluxLeft = 0.0;
    for (std::int32_t e = 0; e < n; ++e) {
        const double k = conductivity(u[e], u[e + 1]);
        const double difference = CheckedSub(u[e + 1], u[e]);
        const double flux = CheckedMul(k, difference);
        if (kOut)
            kOut[e] = k;
        if (gOut) {
            const double sum = u[e] + u[e + 1];  // exact enough: only its sign and size matter here
            gOut[e] =
                sum > 0.0 ? CheckedMul(CheckedMul(conductivity.LogSlope(), k), CheckedDivide(difference, sum)) : 0.0;
        }
        if (e > 0) {
            const double f = CheckedSub(CheckedSub(u[e], previous[e]), CheckedMul(factor, CheckedSub(flux, fluxLeft)));
            if (fOut)
                fOut[e] = f;
            const double size = std::fabs(f);
            if (size >= rejectAt && size > 0.0)
                return size;
            largest = std::max(largest, size);
        }
        fluxLeft = flux;
    }
    return largest;
}

[[noreturn]] inline void RaiseNotSettled(std::int32_t layer, double largestChange) {
    throw ELayerNotSettled("Layer " + std::to_string(layer) + " did not settle within " +
                               std::to_string(MaxIterationsPerLayer) + " iterations",
                           largestChange);
}

// Iterations in a row without a new smallest largest change after which a layer near the rounding
// of its values is taken to have stalled there.
inline constexpr std::int32_t StallIterations = 8;
// How near: the smallest change at most this many times the machine precision times the layer's
// largest value. The rounding a sweep leaves grows with the grid (tau/h^2): about 450 such units
// on 1000 intervals and 6000 on 100000 at sigma 2, so the bound is generous; a change that still
// falls sets a new smallest at every iteration and is never taken for a stall, however near.
inline constexpr double StallRoundings = 1048576.0;

// Watches a layer's largest changes for the stall at the rounding floor: an iteration whose
// change is not below every earlier one of the layer counts, one that is starts the count again,
// and after StallIterations counted in a row the layer has stalled where its smallest change lies
// within StallRoundings roundings of its largest value. The values are read only then (one pass,
// once a layer), so a layer that converges costs nothing more.
class StallWatch {
public:
    bool Stalled(double change, const double* u, std::int32_t n) {
        if (change < smallest_) {
            smallest_ = change;
            since_ = 0;
            return false;
        }
        if (++since_ < StallIterations)
            return false;
        if (largestValue_ < 0.0) {
            largestValue_ = 0.0;
            for (std::int32_t j = 0; j <= n; ++j)
                largestValue_ = std::max(largestValue_, std::fabs(u[j]));
        }
        return smallest_ <= StallRoundings * std::numeric_limits<double>::epsilon() * largestValue_;
    }
    double Smallest() const { return smallest_; }
    double LargestValue() const { return largestValue_; }

private:
    double smallest_ = std::numeric_limits<double>::infinity();
    std::int32_t since_ = 0;
    double largestValue_ = -1.0;  // not yet read
};

// Two significant digits of x, for a message: 1.3e-14, 0.45.
inline std::string TwoDigitText(double x) { return rtl::GeneralText(x, 2); }

[[noreturn]] inline void RaiseAtRoundingFloor(std::int32_t layer, std::int32_t iterations, double largestChange,
                                              const StallWatch& watch) {
    throw ELayerAtRoundingFloor("Layer " + std::to_string(layer) + " stopped after " + std::to_string(iterations) +
                                    " iterations: its largest change no longer falls (" +
                                    TwoDigitText(watch.Smallest()) + " at its smallest)",
                                largestChange, watch.Smallest(), watch.LargestValue());
}

// Layer i (1..M) of the implicit scheme, for the nodes j = 1..N-1 with U = 0 held at both ends:
//
//   (U[j][i] - U[j][i-1]) / TimeStep = (k+ (U[j+1][i] - U[j][i]) - k- (U[j][i] - U[j-1][i])) / SpaceStep^2
//
// where k- and k+ are the conductivities of the interfaces (j-1, j) and (j, j+1), taken from the
// previous iterate (Picard iteration; the first iterate is the previous layer). Each iteration is
// the tridiagonal system -CoefA[j] U[j-1] + CoefC[j] U[j] - CoefB[j] U[j+1] = RhsF[j], solved by
// the sweep (tridiagonal.h) U[l] = Alpha[l+1] U[l+1] + Beta[l+1]. The coefficients are non-negative and
// CoefC = CoefA + CoefB + 1, so 0 <= Alpha < 1 and every divisor is at least 1 + CoefB: no
// pivoting is needed. A layer is finished at the first iteration whose largest change over all
// nodes, the two ends included, is at most Eps; one whose change has stalled at the rounding of its
// values (StallWatch) raises ELayerAtRoundingFloor, one still changing after MaxIterationsPerLayer
// iterations ELayerNotSettled.
//
// previous holds layer i - 1 at the nodes 0..N and cur receives layer i; both have N + 1 entries
// and N >= 1. The work arrays are those of s. onIteration, if given, is told of each iteration with
// the residual at the new iterate (EvaluateLayer), onTick and onStep of each iteration. Each interface's conductivity is formed
// once per iteration and serves as CoefB of its left node and CoefA of its right node; a + b is commutative, so this is
// the value of either order.
template <class Conductivity>
void SolveLayer(SolverState& s, Conductivity& conductivity, double factor, std::int32_t i, const double* previous,
                double* cur, const IterationObserver& onIteration, const IterationTick& onTick,
                const StepObserver& onStep = {}) {
    using rtl::CheckedAdd;
    using rtl::CheckedMul;
    using rtl::CheckedSub;
    const std::int32_t n = s.SpaceSteps;
    double* const iterate = s.Iterate.data();
    double* const coefA = s.CoefA.data();
    double* const coefB = s.CoefB.data();
    double* const coefC = s.CoefC.data();
    double* const rhsF = s.RhsF.data();
    double* const alpha = s.Alpha.data();
    double* const beta = s.Beta.data();

    cur[0] = 0.0;
    cur[n] = 0.0;
    for (std::int32_t j = 0; j <= n; ++j)
        iterate[j] = previous[j];
    for (std::int32_t j = 1; j < n; ++j)
        rhsF[j] = previous[j];
    double maxChange = 1.0;
    std::int32_t iterations = 0;
    StallWatch stall;
    while (maxChange > s.Eps) {
        if (++iterations > MaxIterationsPerLayer)
            RaiseNotSettled(i, maxChange);
        // Each row formed as the elimination reaches it: the elimination's chain of divisions
        // overlaps the next interfaces' logarithms and exponentials.
        alpha[1] = 0.0;
        beta[1] = 0.0;
        double left = n > 1 ? conductivity(iterate[1], iterate[0]) : 0.0;
        EliminateForward(
            n,
            [&](std::int32_t j) {
                const double a = CheckedMul(factor, left);
                const double right = conductivity(iterate[j], iterate[j + 1]);
                const double b = CheckedMul(factor, right);
                const double c = CheckedAdd(CheckedAdd(a, b), 1.0);
                coefA[j] = a;
                coefB[j] = b;
                coefC[j] = c;
                left = right;
                return TridiagonalRow{a, b, c, rhsF[j]};
            },
            alpha, beta);
        // Back substitution with the largest change taken on the way (the maximum of the same set
        // of changes, whatever the order).
        maxChange = std::fabs(CheckedSub(cur[0], iterate[0]));
        maxChange = std::max(maxChange, std::fabs(CheckedSub(cur[n], iterate[n])));
        SubstituteBack(n, alpha, beta, cur, [&](std::int32_t l) {
            const double change = std::fabs(CheckedSub(cur[l], iterate[l]));
            if (change > maxChange)
                maxChange = change;
        });
        if (onIteration)
            onIteration(i, iterations, maxChange, EvaluateLayer(conductivity, factor, n, previous, cur));
        if (onTick)
            onTick(i, iterations);
        if (onStep)
            onStep(i, iterations, IterationStep::Picard);
        if (maxChange > s.Eps) {
            if (stall.Stalled(maxChange, cur, n))
                RaiseAtRoundingFloor(i, iterations, maxChange, stall);
            for (std::int32_t j = 0; j <= n; ++j)
                iterate[j] = cur[j];
        }
    }
}

}  // namespace solver::scheme
