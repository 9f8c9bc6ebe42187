#include "solver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include "platform/rtl/checked_math.h"

namespace solver {

using rtl::CheckedAdd;
using rtl::CheckedDivide;
using rtl::CheckedExp;
using rtl::CheckedLn;
using rtl::CheckedMul;
using rtl::CheckedPower;
using rtl::CheckedSub;

void SetUpProblem(SolverState& s, const GridOptions& grid) {
    s.Eps = grid.Eps;
    s.TimeSpan = 1.0;
    // Minus one, minus the front of the self-similar profile at the last time, StartTime + TimeSpan.
    const double front =
        CheckedPower(CheckedAdd(s.TimeSpan, StartTime), CheckedDivide(1.0, CheckedAdd(s.Sigma, 2.0)));
    s.XLeft = CheckedSub(-front, 1.0);
    s.XRight = -s.XLeft;
    // The steps are formed before anything of the grid is stored: just above Sigma + 2 = 1/1024 the
    // ends are finite but the interval's width is not, and that overflow must leave the counts
    // with the arrays they describe, those of the previous run.
    const double timeStep = CheckedDivide(s.TimeSpan, grid.TimeSteps);
    const double spaceStep = CheckedDivide(CheckedSub(s.XRight, s.XLeft), grid.SpaceSteps);
    s.TimeStep = timeStep;
    s.SpaceStep = spaceStep;

    // The counts are stored once every array has its length, so that even a failed allocation
    // leaves no count that promises more than the arrays hold.
    const auto nodes = static_cast<std::size_t>(grid.SpaceSteps) + 1;
    const auto layers = static_cast<std::size_t>(grid.TimeSteps) + 1;
    s.XNodes.resize(nodes);
    s.TLayers.resize(layers);
    for (auto* array : {&s.Iterate, &s.CoefA, &s.CoefB, &s.CoefC, &s.RhsF, &s.Alpha, &s.Beta})
        array->resize(nodes);
    s.U.Resize(nodes, layers);
    s.Y.Resize(nodes, layers);
    s.TimeSteps = grid.TimeSteps;
    s.SpaceSteps = grid.SpaceSteps;

    // The last node comes from the formula too: it equals XRight only to within rounding.
    for (std::size_t j = 0; j < nodes; ++j)
        s.XNodes[j] = CheckedAdd(CheckedMul(static_cast<double>(j), s.SpaceStep), s.XLeft);
    for (std::size_t n = 0; n < layers; ++n)
        s.TLayers[n] = CheckedMul(static_cast<double>(n), s.TimeStep);
}

namespace {

// B = (Sigma/((Sigma+2)*2))^(1/Sigma). The base's logarithm comes before the exponent: a negative
// base is an invalid operation whatever the exponent, also where 1/Sigma would overflow (a
// negative subnormal Sigma). A quotient that underflows keeps the sign of the exact one, so a -0
// here is a negative base rounded away, not the zero base that only Sigma = 0 gives.
double FactorB(double sigma) {
    const double base = CheckedDivide(sigma, CheckedMul(CheckedAdd(sigma, 2.0), 2.0));
    if (base == 0.0 && std::signbit(base) && sigma != 0.0)
        rtl::RaiseInvalidOp();
    const double lnBase = CheckedLn(base);
    return CheckedExp(CheckedMul(CheckedDivide(1.0, sigma), lnBase));
}

// The self-similar profile at one time t. It performs exactly the operations of the formula, in
// its order, so every value and every fault is the one the formula gives cell by cell; it only
// keeps what does not change from one node to the next: P = t^(2/(Sigma+2)) at once (the first
// operation of every node anyway), A = t^(-1/(Sigma+2)) and B = (Sigma/((Sigma+2)*2))^(1/Sigma)
// from the first node inside the front on, where the formula first needs them.
class SelfSimilarLayer {
public:
    // bCache carries B from one layer to the next; it depends on Sigma alone.
    SelfSimilarLayer(double sigma, double t, double* bCache)
        : sigma_(sigma), t_(t), b_(bCache),
          p_(CheckedPower(t, CheckedDivide(2.0, CheckedAdd(sigma, 2.0)))) {}

    double At(double x) {
        const double q = CheckedSub(1.0, CheckedDivide(CheckedMul(x, x), p_));
        if (!(q > 0.0))
            return 0.0;
        if (!haveA_) {
            a_ = CheckedPower(t_, CheckedDivide(-1.0, CheckedAdd(sigma_, 2.0)));
            haveA_ = true;
        }
        if (std::isnan(*b_))
            *b_ = FactorB(sigma_);
        const double c = CheckedPower(q, CheckedDivide(1.0, sigma_));
        return CheckedMul(CheckedMul(a_, *b_), c);
    }

private:
    double sigma_;
    double t_;
    double* b_;  // NaN until the first node inside the front computes it
    double p_;
    double a_ = 0.0;
    bool haveA_ = false;
};

constexpr double NotYet = std::numeric_limits<double>::quiet_NaN();

}  // namespace

double SelfSimilarValue(const SolverState& s, double x, double t) {
    double b = NotYet;
    return SelfSimilarLayer(s.Sigma, t, &b).At(x);
}

void FillInitialLayer(SolverState& s) {
    double b = NotYet;
    SelfSimilarLayer layer(s.Sigma, StartTime, &b);
    for (std::int32_t j = 0; j <= s.SpaceSteps; ++j)
        s.U[j][0] = layer.At(s.XNodes[j]);
}

void FillReferenceTable(SolverState& s) {
    double b = NotYet;
    for (std::int32_t n = 0; n <= s.TimeSteps; ++n) {
        SelfSimilarLayer layer(s.Sigma, StartTime + s.TLayers[n], &b);
        for (std::int32_t j = 0; j <= s.SpaceSteps; ++j)
            s.Y[j][n] = layer.At(s.XNodes[j]);
    }
}

namespace {

// The two conductivities, with 1/Sigma (or ln 2) kept once it has been needed. Neither quotient
// is evaluated on the zero path, so Sigma = 0 faults only where a + b > 0, as the formula does.
class SumPower {
public:
    explicit SumPower(double sigma) : sigma_(sigma) {}
    double operator()(double a, double b) {
        const double sum = CheckedAdd(a, b);
        if (!(sum > 0.0))
            return 0.0;
        const double ln = CheckedLn(sum);
        if (std::isnan(inverse_))
            inverse_ = CheckedDivide(1.0, sigma_);
        return CheckedExp(CheckedDivide(CheckedMul(ln, inverse_), 2.0));
    }

private:
    double sigma_;
    double inverse_ = NotYet;
};

class MeanPower {
public:
    explicit MeanPower(double sigma) : sigma_(sigma) {}
    double operator()(double a, double b) const {
        const double sum = CheckedAdd(a, b);
        if (!(sum > 0.0))
            return 0.0;
        return CheckedExp(CheckedMul(sigma_, CheckedSub(CheckedLn(sum), ln2_)));
    }

private:
    double sigma_;
    double ln2_ = std::log(2.0);
};

// One implicit step per layer i = 1..M, for the nodes j = 1..N-1 with U = 0 held at both ends:
//
//   (U[j][i] - U[j][i-1]) / TimeStep = (k+ (U[j+1][i] - U[j][i]) - k- (U[j][i] - U[j-1][i])) / SpaceStep^2
//
// where k- and k+ are the conductivities of the interfaces (j-1, j) and (j, j+1), taken from the
// previous iterate (Picard iteration; the first iterate is the previous layer). Each iteration is
// the tridiagonal system -CoefA[j] U[j-1] + CoefC[j] U[j] - CoefB[j] U[j+1] = RhsF[j], solved by
// the sweep U[l] = Alpha[l+1] U[l+1] + Beta[l+1]. The coefficients are non-negative and
// CoefC = CoefA + CoefB + 1, so 0 <= Alpha < 1 and every divisor is at least 1 + CoefB: no
// pivoting is needed. A layer is finished at the first iteration whose largest change over all
// nodes, the two ends included, is at most Eps.
//
// Each interface's conductivity is formed once per iteration and serves as CoefB of its left node
// and CoefA of its right node; a + b is commutative, so this is the value of either order.
template <class Conductivity>
void SolveLayersWith(SolverState& s, Conductivity conductivity, IterationTrace* trace) {
    const std::int32_t n = s.SpaceSteps;
    if (trace)
        trace->assign(static_cast<std::size_t>(std::max(s.TimeSteps, 0)) + 1, {});
    if (n < 1)
        return;
    const double factor = CheckedDivide(s.TimeStep, CheckedMul(s.SpaceStep, s.SpaceStep));
    double* const iterate = s.Iterate.data();
    double* const coefA = s.CoefA.data();
    double* const coefB = s.CoefB.data();
    double* const coefC = s.CoefC.data();
    double* const rhsF = s.RhsF.data();
    double* const alpha = s.Alpha.data();
    double* const beta = s.Beta.data();

    for (std::int32_t i = 1; i <= s.TimeSteps; ++i) {
        double* const cur = s.U.Column(static_cast<std::size_t>(i));  // layer i, node by node
        const double* const previous = s.U.Column(static_cast<std::size_t>(i) - 1);
        cur[0] = 0.0;
        cur[n] = 0.0;
        for (std::int32_t j = 0; j <= n; ++j)
            iterate[j] = previous[j];
        for (std::int32_t j = 1; j < n; ++j)
            rhsF[j] = previous[j];
        double maxChange = 1.0;
        int iterations = 0;
        while (maxChange > s.Eps) {
            if (++iterations > MaxIterationsPerLayer)
                throw rtl::Exception("Layer " + std::to_string(i) + " did not settle within " +
                                     std::to_string(MaxIterationsPerLayer) + " iterations");
            // Coefficients and forward elimination in one pass: the elimination's chain of
            // divisions overlaps the next interfaces' logarithms and exponentials.
            alpha[1] = 0.0;
            beta[1] = 0.0;
            double left = n > 1 ? conductivity(iterate[1], iterate[0]) : 0.0;
            for (std::int32_t j = 1; j < n; ++j) {
                const double a = CheckedMul(factor, left);
                const double right = conductivity(iterate[j], iterate[j + 1]);
                const double b = CheckedMul(factor, right);
                const double c = CheckedAdd(CheckedAdd(a, b), 1.0);
                coefA[j] = a;
                coefB[j] = b;
                coefC[j] = c;
                left = right;
                const double d = CheckedSub(c, CheckedMul(a, alpha[j]));
                alpha[j + 1] = CheckedDivide(b, d);
                beta[j + 1] = CheckedDivide(CheckedAdd(CheckedMul(beta[j], a), rhsF[j]), d);
            }
            // Back substitution with the largest change taken on the way (the maximum of the
            // same set of changes, whatever the order).
            maxChange = std::fabs(CheckedSub(cur[0], iterate[0]));
            maxChange = std::max(maxChange, std::fabs(CheckedSub(cur[n], iterate[n])));
            for (std::int32_t l = n - 1; l >= 1; --l) {
                cur[l] = CheckedAdd(CheckedMul(alpha[l + 1], cur[l + 1]), beta[l + 1]);
                const double change = std::fabs(CheckedSub(cur[l], iterate[l]));
                if (change > maxChange)
                    maxChange = change;
            }
            if (trace)
                (*trace)[i].push_back(maxChange);
            if (maxChange > s.Eps)
                for (std::int32_t j = 0; j <= n; ++j)
                    iterate[j] = cur[j];
        }
    }
}

}  // namespace

double InterfaceConductivity(const SolverState& s, double a, double b) { return SumPower(s.Sigma)(a, b); }

double MeanPowerConductivity(const SolverState& s, double a, double b) { return MeanPower(s.Sigma)(a, b); }

void SolveLayers(SolverState& s, ConductivityForm form, IterationTrace* trace) {
    if (form == ConductivityForm::MeanPower)
        SolveLayersWith(s, MeanPower(s.Sigma), trace);
    else
        SolveLayersWith(s, SumPower(s.Sigma), trace);
}

void RunComputation(SolverState& s, const GridOptions& grid) {
    SetUpProblem(s, grid);
    FillInitialLayer(s);
    SolveLayers(s, grid.Conductivity);
    FillReferenceTable(s);
}

}  // namespace solver
