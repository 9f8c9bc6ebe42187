// Every sigma a user can enter either completes with finite values everywhere or stops with one of
// the three floating-point faults; none hangs and none leaves a NaN or an infinity in the state.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/rtl/exception.h"
#include "solver/solver.h"

namespace {

std::vector<double> SweepOfSigmas() {
    std::vector<double> sigmas{0.0, -0.0, DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN, DBL_TRUE_MIN, -DBL_TRUE_MIN};
    // Magnitudes across the whole range, both signs.
    for (int e = -324; e <= 308; e += 1)
        for (double m : {1.0, 2.5, 7.0})
            for (double sign : {1.0, -1.0}) {
                const double v = sign * m * std::pow(10.0, e);
                if (std::isfinite(v))
                    sigmas.push_back(v);
            }
    // Near -2 from both sides: halving distances, then single ulps.
    for (int k = 1; k <= 60; ++k)
        for (double sign : {1.0, -1.0})
            sigmas.push_back(-2.0 + sign * std::ldexp(1.0, -k));
    double up = -2.0, down = -2.0;
    for (int k = 0; k < 50; ++k) {
        up = std::nextafter(up, 0.0);
        down = std::nextafter(down, -4.0);
        sigmas.push_back(up);
        sigmas.push_back(down);
    }
    // Near 0 from both sides and the ordinary range in small steps.
    for (int k = 1; k <= 60; ++k)
        for (double sign : {1.0, -1.0})
            sigmas.push_back(sign * std::ldexp(1.0, -k));
    for (double v = -10.0; v <= 10.0; v += 0.0625)
        sigmas.push_back(v);
    return sigmas;
}

bool AllFinite(const solver::SolverState& s) {
    for (double v : {s.Eps, s.Sigma, s.TimeSpan, s.TimeStep, s.SpaceStep, s.XRight, s.XLeft, s.AuxValue})
        if (!std::isfinite(v))
            return false;
    for (const auto* array :
         {&s.XNodes, &s.TLayers, &s.Iterate, &s.CoefA, &s.CoefB, &s.CoefC, &s.RhsF, &s.Alpha, &s.Beta})
        for (double v : *array)
            if (!std::isfinite(v))
                return false;
    for (const auto* table : {&s.U, &s.Y})
        for (std::size_t j = 0; j < table->Rows(); ++j)
            for (std::size_t n = 0; n < table->Cols(); ++n)
                if (!std::isfinite((*table)[j][n]))
                    return false;
    return true;
}

TEST(SigmaSweep, EveryComputeCompletesFiniteOrRaisesAFloatingPointFault) {
    const std::set<std::string> faults{"Floating point division by zero", "Invalid floating point operation",
                                       "Floating point overflow"};
    solver::SolverState s;  // one state through the whole sweep, as in the window
    int completed = 0, failed = 0;
    for (double sigma : SweepOfSigmas()) {
        s.Sigma = sigma;
        try {
            solver::RunComputation(s);
            ++completed;
            EXPECT_EQ(s.U[0][10], 0.0) << sigma;
        } catch (const rtl::EMathError& e) {
            ++failed;
            EXPECT_EQ(faults.count(e.what()), 1u) << sigma << ": " << e.what();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "sigma " << sigma << " raised " << e.what();
        }
        ASSERT_TRUE(AllFinite(s)) << "sigma " << sigma;
    }
    EXPECT_GT(completed, 500);
    EXPECT_GT(failed, 500);
}

}  // namespace
