/*
 * Estimates discretisation error from numerical solutions alone. VerifySolution takes the grids
 * from coarse to fine, interpolates the last three at each requested point and hands them to
 * EstimateThreeGrids, finest first. It then measures each pair of neighbouring grids in three
 * norms, and OrderFromDifferences turns consecutive differences into observed orders. An order
 * that cannot be computed stays an empty optional.
 */
#include "analysis/verification.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace analysis {
namespace {

// The value at x of grid values on [a, b], linear between the two nodes around x.
double ValueAt(const std::vector<double>& u, double a, double b, double x) {
    const auto n = static_cast<std::int32_t>(u.size()) - 1;
    const double h = (b - a) / n;
    // The clamp keeps j + 1 a valid index at the right end. On [0, 1] with n = 4, x = 1 gives
    // floor 4, clamped to 3, and w = (1 - 0.75) / 0.25 = 1, which selects the last node. u must
    // hold at least two values.
    const auto j = std::clamp(static_cast<std::int32_t>(std::floor((x - a) / h)), 0, n - 1);
    const double w = (x - (a + j * h)) / h;
    return (1.0 - w) * u[static_cast<std::size_t>(j)] + w * u[static_cast<std::size_t>(j) + 1];
}

}  // namespace

ThreeGridEstimate EstimateThreeGrids(double fine, double medium, double coarse, double ratio) {
    ThreeGridEstimate e;
    e.Fine = fine;
    e.Medium = medium;
    e.Coarse = coarse;
    const double e21 = medium - fine;    // f2 - f1
    const double e32 = coarse - medium;  // f3 - f2
    if (e21 == 0.0 || e32 == 0.0)
        return e;  // no power of h fits a difference of 0
    const double quotient = e32 / e21;
    if (quotient < 0.0) {
        e.Oscillating = true;
        return e;
    }
    // For 1.01, 1.04, 1.16 and ratio 2 the differences are 0.03 and 0.12, so the quotient is 4 and
    // p = 2. The denominator is then 3 and the extrapolated value 1.01 - 0.03 / 3 = 1.00.
    const double p = std::log(quotient) / std::log(ratio);
    // A ratio of 1 has logarithm 0, and the division then gives an infinity or NaN.
    if (!std::isfinite(p))
        return e;
    e.Order = p;
    const double denominator = std::pow(ratio, p) - 1.0;
    if (denominator == 0.0)
        return e;  // p = 0: the differences do not shrink
    e.Extrapolated = fine + (fine - medium) / denominator;
    if (fine != 0.0)
        e.Gci = 1.25 * std::fabs((fine - medium) / fine) / denominator;
    return e;
}

std::optional<double> OrderFromDifferences(double d32, double d21, double ratio) {
    // Written as a negation so that NaN is rejected along with zero and negative differences.
    if (!(d32 > 0.0 && d21 > 0.0))
        return std::nullopt;
    const double p = std::log(d32 / d21) / std::log(ratio);
    if (!std::isfinite(p))
        return std::nullopt;
    return p;
}

SolutionVerification VerifySolution(std::span<const std::vector<double>> grids, double a, double b,
                                    std::int32_t ratio, std::span<const double> points) {
    SolutionVerification v;
    const std::size_t count = grids.size();
    if (count >= 3)
        for (double x : points)
            v.Points.push_back({x, EstimateThreeGrids(ValueAt(grids[count - 1], a, b, x),
                                                      ValueAt(grids[count - 2], a, b, x),
                                                      ValueAt(grids[count - 3], a, b, x), ratio)});
    NormVerification max{"max", {}, {}}, l1{"l1", {}, {}}, l2{"l2", {}, {}};
    // Two grids are enough here, though the points above need three. Comparing k + 1 avoids the
    // unsigned wrap of count - 1 when there are no grids.
    for (std::size_t k = 0; k + 1 < count; ++k) {
        const std::vector<double>& coarse = grids[k];
        const std::vector<double>& fine = grids[k + 1];
        const double h = (b - a) / static_cast<double>(coarse.size() - 1);
        double largest = 0.0, sum = 0.0, squares = 0.0;
        for (std::size_t j = 0; j < coarse.size(); ++j) {
            // Both values belong to the same x: with ratio 2, node 4 of a coarse grid of 5 nodes
            // is node 8 of the fine grid of 9.
            const double d = std::fabs(fine[j * static_cast<std::size_t>(ratio)] - coarse[j]);
            largest = std::max(largest, d);
            sum += d;
            squares += d * d;
        }
        max.Differences.push_back(largest);
        l1.Differences.push_back(h * sum);
        l2.Differences.push_back(std::sqrt(h * squares));
    }
    for (NormVerification* norm : {&max, &l1, &l2}) {
        // The first difference has no predecessor, so this empty entry keeps Orders[k] beside
        // Differences[k].
        norm->Orders.push_back(std::nullopt);
        for (std::size_t k = 1; k < norm->Differences.size(); ++k)
            norm->Orders.push_back(OrderFromDifferences(norm->Differences[k - 1], norm->Differences[k], ratio));
        v.Norms.push_back(std::move(*norm));
    }
    return v;
}

}  // namespace analysis
