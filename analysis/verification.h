#pragma once
// Verification without an exact solution: the same quantity f on three grids refined by a constant
// ratio r (f1 on the finest, f3 on the coarsest), Richardson's extrapolation and Roache's grid
// convergence index as Celik et al. (2008) state them:
//
//   p     = ln((f3 - f2)/(f2 - f1)) / ln r        the observed order
//   f_ext = f1 + (f1 - f2)/(r^p - 1)              the extrapolated value
//   GCI   = 1.25 |(f1 - f2)/f1| / (r^p - 1)       the relative error band of f1, safety factor 1.25
//
// Where (f3 - f2)/(f2 - f1) < 0 the differences change sign: the sequence oscillates and no order
// exists (nor an extrapolation or a GCI). Where f2 - f1 = 0 no order exists either. None of these is
// the true error: f1 - f2 is a difference between two grids, and the GCI an estimate with a margin.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace analysis {

struct ThreeGridEstimate {
    double Fine = 0.0, Medium = 0.0, Coarse = 0.0;  // f1, f2, f3
    bool Oscillating = false;                       // (f3 - f2)/(f2 - f1) < 0
    std::optional<double> Order;                    // p
    std::optional<double> Extrapolated;             // f_ext
    std::optional<double> Gci;                      // relative; none also where f1 = 0
};

ThreeGridEstimate EstimateThreeGrids(double fine, double medium, double coarse, double ratio);

// The order from the norms of the differences between successive grids: d21 = ||u1 - u2||,
// d32 = ||u2 - u3|| (each at the coarser grid's nodes), p = ln(d32/d21)/ln r. None where either
// is 0.
std::optional<double> OrderFromDifferences(double d32, double d21, double ratio);

// A solution's verification from its last layer on three or more grids, each with ratio times the
// intervals of the one before (the nodes of a coarser grid are every ratio-th node of the finer one).
struct PointVerification {
    double X = 0.0;
    ThreeGridEstimate Estimate;  // from the three finest grids, values interpolated linearly at X
};
struct NormVerification {
    std::string Name;                   // "max", "l1", "l2"
    std::vector<double> Differences;    // ||u_k - u_{k+1}|| at grid k's nodes, k = 0.. (coarse to fine)
    std::vector<std::optional<double>> Orders;  // entry k from differences k - 1 and k; none at 0
};
struct SolutionVerification {
    std::vector<PointVerification> Points;
    std::vector<NormVerification> Norms;
};

// grids[k] holds grid k's values at its nodes 0..N_k on [a, b], N_{k+1} = ratio N_k.
SolutionVerification VerifySolution(std::span<const std::vector<double>> grids, double a, double b,
                                    std::int32_t ratio, std::span<const double> points);

}  // namespace analysis
