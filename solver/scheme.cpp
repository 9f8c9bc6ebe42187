#include "solver/scheme.h"

#include <cmath>
#include <cstddef>
#include <optional>

#include "platform/rtl/checked_math.h"
#include "solver/large_array.h"

namespace solver::scheme {

using rtl::CheckedAdd;
using rtl::CheckedDivide;
using rtl::CheckedExp;
using rtl::CheckedLn;
using rtl::CheckedMul;
using rtl::CheckedPower;
using rtl::CheckedSub;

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
// operation of every node anyway), A = t^(-1/(Sigma+2)) and B from the first node inside the
// front on, where the formula first needs them.
class SelfSimilarLayer {
public:
    SelfSimilarLayer(double sigma, double t, std::optional<double>& b)
        : sigma_(sigma), t_(t), b_(b), p_(CheckedPower(t, CheckedDivide(2.0, CheckedAdd(sigma, 2.0)))) {}

    double At(double x) {
        const double q = CheckedSub(1.0, CheckedDivide(CheckedMul(x, x), p_));
        if (!(q > 0.0))
            return 0.0;
        if (!haveA_) {
            a_ = CheckedPower(t_, CheckedDivide(-1.0, CheckedAdd(sigma_, 2.0)));
            haveA_ = true;
        }
        if (!b_)
            b_ = FactorB(sigma_);
        const double c = CheckedPower(q, CheckedDivide(1.0, sigma_));
        return CheckedMul(CheckedMul(a_, *b_), c);
    }

private:
    double sigma_;
    double t_;
    std::optional<double>& b_;  // shared by the layers of one table
    double p_;
    double a_ = 0.0;
    bool haveA_ = false;
};

}  // namespace

void SetUpGrid(SolverState& s, const GridOptions& grid, bool withTables) {
    s.Eps = grid.Eps;
    s.TimeSpan = 1.0;
    // Minus one, minus the front of the self-similar profile at the last time, StartTime + TimeSpan.
    const double front = CheckedPower(CheckedAdd(s.TimeSpan, StartTime), CheckedDivide(1.0, CheckedAdd(s.Sigma, 2.0)));
    s.XLeft = CheckedSub(-front, 1.0);
    s.XRight = -s.XLeft;
    // The steps are formed before anything of the grid is stored: from Sigma + 2 = 1/1024 up to
    // about 1/1023 the ends are finite but the interval's width is not, and that overflow must
    // leave the counts with the arrays they describe, those of the previous run.
    const double timeStep = CheckedDivide(s.TimeSpan, grid.TimeSteps);
    const double spaceStep = CheckedDivide(CheckedSub(s.XRight, s.XLeft), grid.SpaceSteps);
    s.TimeStep = timeStep;
    s.SpaceStep = spaceStep;

    // The counts are stored once every array has its length, so that even a failed allocation
    // leaves no count that promises more than the arrays hold.
    const auto nodes = static_cast<std::size_t>(grid.SpaceSteps) + 1;
    const auto layers = static_cast<std::size_t>(grid.TimeSteps) + 1;
    ResizeLarge(s.XNodes, nodes);
    s.TLayers.resize(layers);
    for (auto* array : {&s.Iterate, &s.Alpha, &s.Beta})
        ResizeLarge(*array, nodes);
    // Picard's stored coefficients: Newton's stream never reads them, and at a million nodes four
    // arrays it never touches cost their allocation and their pages.
    for (auto* array : {&s.CoefA, &s.CoefB, &s.CoefC, &s.RhsF}) {
        if (withTables || grid.Solver == LayerSolver::Picard) {
            ResizeLarge(*array, nodes);
        } else {
            array->clear();
            array->shrink_to_fit();
        }
    }
    if (withTables) {
        s.U.Resize(nodes, layers);
        s.Y.Resize(nodes, layers);
    } else {
        s.U.Clear();
        s.Y.Clear();
    }
    s.TimeSteps = grid.TimeSteps;
    s.SpaceSteps = grid.SpaceSteps;

    // The last node comes from the formula too: it equals XRight only to within rounding.
    for (std::size_t j = 0; j < nodes; ++j)
        s.XNodes[j] = CheckedAdd(CheckedMul(static_cast<double>(j), s.SpaceStep), s.XLeft);
    for (std::size_t n = 0; n < layers; ++n)
        s.TLayers[n] = CheckedMul(static_cast<double>(n), s.TimeStep);
}

void FillProfile(const SolverState& s, double t, std::optional<double>& b, double* out) {
    SelfSimilarLayer layer(s.Sigma, t, b);
    for (std::int32_t j = 0; j <= s.SpaceSteps; ++j)
        out[j] = layer.At(s.XNodes[static_cast<std::size_t>(j)]);
}

double ProfileValue(double sigma, double x, double t) {
    std::optional<double> b;
    return SelfSimilarLayer(sigma, t, b).At(x);
}

}  // namespace solver::scheme

