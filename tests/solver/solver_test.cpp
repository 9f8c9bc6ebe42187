/*
 * Runs the solver for chosen sigmas and holds its stored state to closed-form values, recorded
 * iteration histories and expected faults. Data takes one path: SetUpProblem sizes the grid and
 * arrays, FillInitialLayer writes layer 0 of U, SolveLayers iterates the later layers, and
 * FillReferenceTable writes the self-similar profile into Y. Tests either drive these steps one by
 * one, so that a state can be altered between them, or call RunComputation for the whole sequence.
 * Tables are indexed by node first and layer second, and the default grid of 10 by 10 steps gives
 * 11 of each.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "platform/rtl/exception.h"
#include "solver/solver.h"
#include "tests/support/expect_throw_msg.h"

using namespace solver;

namespace {

// The MaxChange of every iteration, layer by layer, as the solver reports them: trace[i][k] is
// iteration k + 1 of layer i. The observer also checks that the iterations arrive in order.
using Trace = std::vector<std::vector<double>>;

// The observer keeps a reference to the trace, so the trace must outlive the run. Each run needs
// an empty trace: leftover entries would break the iteration numbering check. Layer 0 is given,
// not iterated, so trace[0] stays empty and a run of 10 layers leaves 11 entries.
IterationObserver Recording(Trace& trace) {
    return [&trace](std::int32_t layer, std::int32_t iteration, double maxChange, double) {
        const auto i = static_cast<std::size_t>(layer);
        if (trace.size() <= i)
            trace.resize(i + 1);
        EXPECT_EQ(static_cast<std::size_t>(iteration), trace[i].size() + 1) << "layer " << layer;
        trace[i].push_back(maxChange);
    };
}

// Follows the order the steps depend on: the arrays must be sized before layer 0 is filled, and
// layer 0 must be there before the later layers are solved from it. Without a trace an empty
// observer is passed.
SolverState Computed(double sigma, Trace* trace = nullptr) {
    SolverState s;
    s.Sigma = sigma;
    SetUpProblem(s);
    FillInitialLayer(s);
    SolveLayers(s, ConductivityForm::SumPower, trace ? Recording(*trace) : IterationObserver{});
    FillReferenceTable(s);
    return s;
}

// Copies column n, since a layer runs across the table's rows.
std::vector<double> Layer(const Table& t, int n) {
    std::vector<double> out;
    for (std::size_t j = 0; j < t.Rows(); ++j)
        out.push_back(t[j][n]);
    return out;
}

// The left half of a symmetric layer, nodes 0..5; the right half must mirror it.
void ExpectSymmetricLayer(const std::vector<double>& layer, const std::vector<double>& left, double tolerance) {
    // The size is asserted first because the loop indexes up to node 10. This leaves the helper
    // alone, not the calling test.
    ASSERT_EQ(layer.size(), 11u);
    for (int j = 0; j <= 5; ++j) {
        EXPECT_NEAR(layer[j], left[j], tolerance) << "node " << j;
        EXPECT_NEAR(layer[10 - j], left[j], tolerance) << "node " << 10 - j;
    }
}

// Expected geometry for one sigma: xLeft = -(1 + 2^(1/(sigma+2))), one unit beyond the front at t
// = 2, and spaceStep is a tenth of the full width. For sigma = 2, 2^(1/4) = 1.1892071 gives xLeft
// = -2.1892071 and a step of 4.3784142 / 10 = 0.4378414.
struct SetUpCase {
    double sigma;
    double xLeft;
    double spaceStep;
};

class SetUp : public testing::TestWithParam<SetUpCase> {};

TEST_P(SetUp, SymmetricIntervalOneBeyondTheFrontAtTimeTwo) {
    const SetUpCase c = GetParam();
    SolverState s;
    s.Sigma = c.sigma;
    SetUpProblem(s);
    EXPECT_EQ(s.Eps, 0.01);
    EXPECT_EQ(s.TimeSpan, 1.0);
    EXPECT_EQ(s.TimeStep, 0.1);
    EXPECT_EQ(s.SpaceSteps, 10);
    EXPECT_EQ(s.TimeSteps, 10);
    EXPECT_NEAR(s.XLeft, c.xLeft, 5e-8);
    EXPECT_EQ(s.XRight, -s.XLeft);
    EXPECT_NEAR(s.SpaceStep, c.spaceStep, 5e-8);
    ASSERT_EQ(s.XNodes.size(), 11u);
    EXPECT_EQ(s.XNodes[0], s.XLeft);
    EXPECT_NEAR(s.XNodes[5], 0.0, 1e-15);
    // The last node is formed as 10 steps from XLeft, not copied from XRight, so it may differ
    // from it by rounding; the loop below demands the exact product form.
    EXPECT_NEAR(s.XNodes[10], s.XRight, 1e-15);
    for (int j = 0; j <= 10; ++j)
        EXPECT_EQ(s.XNodes[j], j * s.SpaceStep + s.XLeft);
    for (auto* array : {&s.Iterate, &s.CoefA, &s.CoefB, &s.CoefC, &s.RhsF, &s.Alpha, &s.Beta})
        EXPECT_EQ(array->size(), 11u);
    EXPECT_EQ(s.U.Rows(), 11u);
    EXPECT_EQ(s.U.Cols(), 11u);
    EXPECT_EQ(s.Y.Rows(), 11u);
    EXPECT_EQ(s.Y.Cols(), 11u);
}

INSTANTIATE_TEST_SUITE_P(Sigmas, SetUp,
                         testing::Values(SetUpCase{1.0, -2.2599210, 0.4519842}, SetUpCase{2.0, -2.1892071, 0.4378414},
                                         SetUpCase{0.0, -2.4142136, 0.48284271},
                                         SetUpCase{-4.0, -1.7071068, 0.34142136}));

// Pins n * 0.1 against a running sum: 3 * 0.1 gives 0.30000000000000004, while adding 0.1 eight
// times would give 0.7999999999999999 instead of 0.8. The stored times count from 0, whereas the
// self-similar profile starts at t = 1, so layer 10 is the profile at t = 2.
TEST(SetUpProblem, LayerTimesAreProductsRoundedToDoubles) {
    SolverState s;
    s.Sigma = 2.0;
    SetUpProblem(s);
    const std::vector<double> expected{
        0.0, 0.1, 0.2, 0.30000000000000004, 0.4, 0.5, 0.6000000000000001, 0.7000000000000001, 0.8, 0.9, 1.0};
    EXPECT_EQ(s.TLayers, expected);
}

// One layer of the profile t^(-1/(sigma+2)) * B * q^(1/sigma), with B =
// (sigma/((sigma+2)*2))^(1/sigma) and q = 1 - x^2/t^(2/(sigma+2)), and zero where q is not
// positive. U is compared at layer 0 alone, as its later layers come from the scheme and not from
// this formula.
struct ProfileCase {
    double sigma;
    int layer;
    bool reference;            // Y, else U
    std::vector<double> left;  // nodes 0..5, seven decimals
};

class ReferenceProfile : public testing::TestWithParam<ProfileCase> {};

TEST_P(ReferenceProfile, MatchesTheClosedForm) {
    const ProfileCase c = GetParam();
    const SolverState s = Computed(c.sigma);
    ExpectSymmetricLayer(Layer(c.reference ? s.Y : s.U, c.layer), c.left, 5e-8);
}

// For sigma = 1, layer 0, node 4: x = -0.4519842, q = 0.7957103 and B = 1/6, giving 0.1326184. At
// sigma = -4 the exponent 1/sigma is negative, so the profile rises from the centre towards the
// front, 1 to 1.1699585, before it drops to zero beyond it.
INSTANTIATE_TEST_SUITE_P(Layers, ReferenceProfile,
                         testing::Values(ProfileCase{1.0, 0, false, {0, 0, 0, 0.0304735, 0.1326184, 1.0 / 6.0}},
                                         ProfileCase{1.0, 5, true, {0, 0, 0, 0.0548013, 0.1228979, 0.1455967}},
                                         ProfileCase{1.0, 10, true, {0, 0, 0, 0.0641868, 0.1152593, 0.1322834}},
                                         ProfileCase{2.0, 0, false, {0, 0, 0, 0.2414433, 0.4495261, 0.5}},
                                         ProfileCase{2.0, 10, true, {0, 0, 0, 0.2844717, 0.3909137, 0.4204482}},
                                         ProfileCase{-4.0, 0, false, {0, 0, 0, 1.1699585, 1.0314704, 1.0}},
                                         ProfileCase{-4.0, 10, true, {0, 0, 0, 2.7750246, 1.5112474, 1.4142136}}));

// Both tables must hold bit-equal values at the starting time, hence no tolerance. The sign is
// checked separately because -0.0 compares equal to 0.0.
TEST(SelfSimilar, ReferenceAtLayerZeroIsTheInitialLayerAndEndsAreZero) {
    for (double sigma : {1.0, 2.0, 0.5, -4.0, 7.5}) {
        const SolverState s = Computed(sigma);
        for (int j = 0; j <= 10; ++j)
            EXPECT_EQ(s.Y[j][0], s.U[j][0]) << "sigma " << sigma << " node " << j;
        for (int n = 0; n <= 10; ++n) {
            EXPECT_EQ(s.Y[0][n], 0.0);
            EXPECT_EQ(s.Y[10][n], 0.0);
            EXPECT_FALSE(std::signbit(s.Y[0][n]));
        }
    }
}

// At t = 1 the front is at |x| = 1. The point -1.5 gives q = -1.25, which must yield zero and not
// reach the power, while 0.999 gives q of about 0.002 and a small positive value.
TEST(SelfSimilar, OnAndBeyondTheFrontIsPositiveZero) {
    SolverState s;
    s.Sigma = 2.0;
    EXPECT_EQ(SelfSimilarValue(s, 1.0, 1.0), 0.0);  // q = 0 exactly
    EXPECT_FALSE(std::signbit(SelfSimilarValue(s, -1.5, 1.0)));
    EXPECT_GT(SelfSimilarValue(s, 0.999, 1.0), 0.0);
}

// The base is about 2.5e-5 and the exponent 1/sigma is 10000, so the amplitude is near 1e-46000,
// far below the smallest double. Underflow has to pass as zero, and layers solved from a zero
// layer stay zero.
TEST(SelfSimilar, TinySigmaUnderflowsToZeroWithoutFault) {
    const SolverState s = Computed(0.0001);
    for (int j = 0; j <= 10; ++j)
        for (int n = 0; n <= 10; ++n) {
            EXPECT_EQ(s.U[j][n], 0.0);
            EXPECT_EQ(s.Y[j][n], 0.0);
        }
}

// The expected values follow (a + b)^(1/(2*sigma)): for sigma = 0.25 and a = b = 2 that is 4^2 =
// 16. A sum that is zero or negative gives 0 before sigma is divided by, which is why the row with
// sigma = 0 and two zeros does not fault.
TEST(InterfaceConductivity, CasesOfThePowerOfThePlainSum) {
    struct Case {
        double sigma, a, b, expected, tolerance;
    };
    const Case cases[] = {
        {1.0, 0.0, 0.0, 0.0, 0.0},
        {0.0, 0.0, 0.0, 0.0, 0.0},
        {2.0, 0.3, -0.5, 0.0, 0.0},
        {1.0, 0.25, 0.75, 1.0, 0.0},
        {2.0, 0.4, 0.6, 1.0, 0.0},
        {0.5, 1.0, 0.0, 1.0, 0.0},
        {1.0, 0.25, 0.25, std::sqrt(0.5), 1e-15},
        {2.0, 4.0, 0.0, std::sqrt(2.0), 1e-15},
        {0.25, 2.0, 2.0, 16.0, 1e-13},
    };
    for (const Case& c : cases) {
        SolverState s;
        s.Sigma = c.sigma;
        const double ab = InterfaceConductivity(s, c.a, c.b);
        EXPECT_NEAR(ab, c.expected, c.tolerance) << c.sigma << " " << c.a << " " << c.b;
        // Swapping the two nodes must give the identical double, or the two halves of a symmetric
        // layer would get different coefficients.
        EXPECT_EQ(ab, InterfaceConductivity(s, c.b, c.a));
        EXPECT_FALSE(std::signbit(ab));
    }
}

// With a positive sum the exponent is needed, so sigma = 0 divides by zero. Doubles end just below
// 2^1024: 2^500 passes and 2^5000 overflows, while (1/2)^5000 falls under the smallest double and
// becomes 0 without a fault.
TEST(InterfaceConductivity, Faults) {
    SolverState s;
    s.Sigma = 0.0;
    EXPECT_THROW_MSG(InterfaceConductivity(s, 0.1, 0.0), rtl::EZeroDivide, "Floating point division by zero");
    s.Sigma = 1e-3;  // 2^500: still finite
    EXPECT_GT(InterfaceConductivity(s, 2.0, 0.0), 1e150);
    s.Sigma = 1e-4;  // 2^5000
    EXPECT_THROW_MSG(InterfaceConductivity(s, 2.0, 0.0), rtl::EOverflow, "Floating point overflow");
    s.Sigma = 1e-4;  // (1/2)^5000 underflows quietly
    EXPECT_EQ(InterfaceConductivity(s, 0.25, 0.25), 0.0);
}

TEST(SolveLayers, SigmaTwoIterationsAndLayers) {
    Trace trace;
    const SolverState s = Computed(2.0, &trace);
    ASSERT_EQ(trace.size(), 11u);
    // A layer ends at the first change not above Eps = 0.01: 0.0664 and 0.0124 are still above it,
    // 0.00147 is not, hence three iterations.
    ASSERT_EQ(trace[1].size(), 3u);
    EXPECT_NEAR(trace[1][0], 0.0664, 5e-5);
    EXPECT_NEAR(trace[1][1], 0.0124, 5e-5);
    EXPECT_NEAR(trace[1][2], 0.00147, 5e-6);
    for (int i = 2; i <= 10; ++i)
        EXPECT_EQ(trace[i].size(), 2u) << "layer " << i;
    ExpectSymmetricLayer(Layer(s.U, 1), {0, 0.010964, 0.058638, 0.243462, 0.400817, 0.450358}, 5e-7);
    ExpectSymmetricLayer(Layer(s.U, 10), {0, 0.081438, 0.145701, 0.198889, 0.234945, 0.247763}, 5e-7);
}

// Each layer's iteration starts from the previous layer, so a single iteration means that the
// whole time step moved no node by more than Eps. For sigma = 0.5 the initial peak is (0.5/5)^2 =
// 0.01, so a decaying layer has no room for a larger change.
TEST(SolveLayers, IterationCountsOfOtherSigmas) {
    Trace one;
    const SolverState s = Computed(1.0, &one);
    EXPECT_EQ(one[1].size(), 2u);
    EXPECT_EQ(one[2].size(), 2u);
    for (int i = 3; i <= 10; ++i)
        EXPECT_EQ(one[i].size(), 1u) << "layer " << i;
    EXPECT_NEAR(s.U[5][10], 0.093622, 5e-7);

    Trace half;
    Computed(0.5, &half);
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(half[i].size(), 1u) << "layer " << i;
}

// The ends are fixed values and are compared exactly. Mirror nodes get a tolerance, as rounding in
// the two halves need not match.
TEST(SolveLayers, LayersStayNonNegativeSymmetricAndZeroAtTheEnds) {
    for (double sigma : {0.5, 1.0, 2.0, 3.0, -4.0, 100.0}) {
        const SolverState s = Computed(sigma);
        for (int n = 1; n <= 10; ++n) {
            EXPECT_EQ(s.U[0][n], 0.0);
            EXPECT_EQ(s.U[10][n], 0.0);
            for (int j = 0; j <= 10; ++j) {
                EXPECT_GE(s.U[j][n], 0.0);
                EXPECT_NEAR(s.U[j][n], s.U[10 - j][n], 1e-12) << sigma << " " << j << " " << n;
            }
        }
    }
}

TEST(SolveLayers, ZeroLayerStaysZeroAfterOneIteration) {
    SolverState s;
    s.Sigma = 2.0;
    SetUpProblem(s);  // layer 0 of U is all zero: the initial layer is not filled
    Trace trace;
    SolveLayers(s, ConductivityForm::SumPower, Recording(trace));
    for (int n = 1; n <= 10; ++n) {
        // One iteration is still reported, since a layer has to be solved once before its change,
        // here exactly 0, is known.
        EXPECT_EQ(trace[n], std::vector<double>{0.0});
        for (int j = 0; j <= 10; ++j)
            EXPECT_EQ(s.U[j][n], 0.0);
    }
}

TEST(SolveLayers, BoundaryChangesCountAndEndTheLayerAtExactlyEps) {
    // Nonzero end values in layer 0 become 0 in layer 1 and that change counts in MaxChange.
    SolverState s;
    s.Sigma = 2.0;
    SetUpProblem(s);
    s.U[0][0] = 0.5;
    // Eps must be set after SetUpProblem, which stores 0.01 there.
    s.Eps = 0.5;  // the end node changes by exactly Eps: the layer is finished
    Trace trace;
    SolveLayers(s, ConductivityForm::SumPower, Recording(trace));
    EXPECT_EQ(trace[1], std::vector<double>{0.5});
    EXPECT_EQ(s.U[0][1], 0.0);
}

// A tolerance below the rounding of the values: the layer's largest change stops falling a few
// ulps above zero, and the layer fails after a few tens of iterations instead of running the
// bound's 10000, for either solver; the layers before it settled. The exception names the smallest
// change reached, and an eps of that size is met by the same run.
TEST(SolveLayers, ALayerStalledAtItsRoundingFloorFailsAfterFewIterations) {
    // Each row names the layer expected to stall. For sigma = 0.5 that is layer 2, because layer 1
    // settles even with an eps of 1e-300.
    const struct {
        double Sigma;
        GridOptions Grid;
        std::size_t Layer;  // the first that does not settle
    } cases[] = {{2.0, {20, 40, 1e-17, ConductivityForm::SumPower}, 1},
                 {0.5, {10, 10, 1e-300, ConductivityForm::SumPower}, 2},
                 {50.0, {10, 10, 1e-300, ConductivityForm::SumPower}, 1},
                 {2.0, {100, 10, 1e-17, ConductivityForm::MeanPower}, 1}};
    for (const LayerSolver solver : {LayerSolver::Picard, LayerSolver::Newton}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "sigma " << c.Sigma << (solver == LayerSolver::Newton ? " newton" : ""));
            GridOptions grid = c.Grid;
            grid.Solver = solver;
            SolverState s;
            s.Sigma = c.Sigma;
            Trace trace;
            try {
                RunComputation(s, grid, Recording(trace));
                // Reaching this line means no exception came; the checks below need a stalled
                // layer's changes, so the case is left here.
                ADD_FAILURE() << "the layer settled";
                continue;
            } catch (const ELayerAtRoundingFloor& e) {
                ASSERT_EQ(trace.size(), c.Layer + 1) << "no later layer starts";
                const std::vector<double>& changes = trace[c.Layer];
                EXPECT_TRUE(e.Message().starts_with("Layer " + std::to_string(c.Layer) + " stopped after " +
                                                    std::to_string(changes.size()) + " iterations: "))
                    << e.Message();
                EXPECT_LT(changes.size(), 100u);
                // Had one change been at or below Eps, the layer would have settled there.
                for (const double change : changes)
                    ASSERT_GT(change, grid.Eps);
                // LargestChange belongs to the last iteration, while SmallestChange is the minimum
                // over the layer. They can differ, because at the rounding floor the changes need
                // not fall steadily.
                EXPECT_EQ(e.LargestChange(), changes.back());
                EXPECT_EQ(e.SmallestChange(), *std::min_element(changes.begin(), changes.end()));
                EXPECT_LT(e.SmallestChange(), 1e-12);
                EXPECT_GT(e.LargestValue(), 0.0);
            }
            // The stop test accepts equality, so the smallest change seen serves as an eps that
            // can be met. The empty check keeps min_element's end iterator from being
            // dereferenced.
            grid.Eps = trace[c.Layer].empty() ? 1.0 : *std::min_element(trace[c.Layer].begin(), trace[c.Layer].end());
            SolverState again;
            again.Sigma = c.Sigma;
            EXPECT_NO_THROW(RunComputation(again, {grid.SpaceSteps, grid.TimeSteps, grid.Eps, grid.Conductivity,
                                                   solver}))
                << "eps " << grid.Eps;
        }
    }
}

// One state goes through sigma 2, -4 and 2 again. Exact equality shows that a result depends on
// sigma and not on what the run before left in the arrays.
TEST(Computation, RepeatedRunsGiveIdenticalResults) {
    SolverState s;
    s.Sigma = 2.0;
    RunComputation(s);
    const SolverState first = s;
    s.Sigma = -4.0;
    RunComputation(s);
    s.Sigma = 2.0;
    RunComputation(s);
    EXPECT_EQ(s.XNodes, first.XNodes);
    EXPECT_EQ(s.TLayers, first.TLayers);
    EXPECT_TRUE(s.U == first.U);
    EXPECT_TRUE(s.Y == first.Y);
    EXPECT_EQ(s.XNodes.size(), 11u);
    EXPECT_EQ(s.U.Rows(), 11u);
}

// Sigma + 2 = 1/1023.5: the ends of the interval lie near +-2^1023.5, inside the double range.
double WidthOverflowSigma() { return -2.0 + 1.0 / 1023.5; }

// A fault leaves what was stored before it and the previous run's values after it.
struct FaultCase {
    double sigma;
    const char* message;
    // In running order the steps are set-up, width, initial and reference; the later the failing
    // step, the fewer of the previous run's values must survive.
    const char* step;  // the step that fails
};

class Faults : public testing::TestWithParam<FaultCase> {};

TEST_P(Faults, EndTheCommandAndLeaveThePreviousRunBehindThem) {
    const FaultCase c = GetParam();
    SolverState s;
    s.Sigma = 1.0;
    RunComputation(s);
    // A full copy, taken before the failing run, against which each surviving value is compared.
    const SolverState previous = s;

    s.Sigma = c.sigma;
    EXPECT_THROW_MSG(RunComputation(s), rtl::EMathError, c.message);
    EXPECT_EQ(s.Sigma, c.sigma);
    // Whatever the step, the counts describe the arrays that are there.
    EXPECT_EQ(s.SpaceSteps, 10);
    EXPECT_EQ(s.TimeSteps, 10);
    EXPECT_EQ(s.U.Rows(), 11u);
    EXPECT_EQ(s.Y.Cols(), 11u);
    EXPECT_EQ(s.XNodes.size(), 11u);
    EXPECT_EQ(s.TLayers.size(), 11u);
    const std::string step = c.step;
    // XLeft is stored as soon as 2^(1/(sigma+2)) is known. A set-up fault comes before that store,
    // every other fault after it.
    if (step == "set-up")
        EXPECT_EQ(s.XLeft, previous.XLeft);
    else
        EXPECT_NE(s.XLeft, previous.XLeft);
    if (step == "set-up" || step == "width") {
        EXPECT_EQ(s.SpaceSteps, previous.SpaceSteps);
        EXPECT_EQ(s.TimeSteps, previous.TimeSteps);
        EXPECT_EQ(s.XNodes, previous.XNodes);
        EXPECT_TRUE(s.U == previous.U);
    }
    // Layer 0 is left out of the comparison because a fault in the initial step may come after
    // some of its nodes were written. When the reference step fails, the layers have already been
    // solved anew, so the old U is gone.
    if (step != "reference") {
        EXPECT_TRUE(s.Y == previous.Y);
        for (int n = 1; n <= 10; ++n)
            for (int j = 0; j <= 10; ++j)
                EXPECT_EQ(s.U[j][n], previous.U[j][n]);
    }
}

// Traced examples: -1 gives the base -1/2, invalid under a real power. -1.9995 asks for 2^2000,
// which overflows. Just below -2 the front's t^(2/(sigma+2)) shrinks so fast that dividing x^2 by
// it faults: for -2.0001 it is 1.1^-20000, which is zero, and for -2.0005 it is about 1e-317 at t
// = 1.2, whose reciprocal exceeds the double range.
INSTANTIATE_TEST_SUITE_P(
    Sigmas, Faults,
    testing::Values(FaultCase{0.0, "Floating point division by zero", "initial"},
                    FaultCase{-1.0, "Invalid floating point operation", "initial"},
                    FaultCase{-2.0, "Floating point division by zero", "set-up"},
                    FaultCase{-1.9995, "Floating point overflow", "set-up"},
                    FaultCase{-2.0005, "Floating point overflow", "reference"},
                    FaultCase{-2.0001, "Floating point division by zero", "reference"},
                    // B = (Sigma/((Sigma+2)*2))^(1/Sigma): ln of the base times 1e307 leaves the range
                    // towards minus infinity; the power would be 0, the product is the overflow.
                    FaultCase{1e-307, "Floating point overflow", "initial"},
                    // A negative base is invalid whatever the exponent, also where 1/Sigma overflows
                    // and where the base itself underflows to -0.
                    FaultCase{-1e-310, "Invalid floating point operation", "initial"},
                    FaultCase{-5.56e-309, "Invalid floating point operation", "initial"},
                    FaultCase{-DBL_TRUE_MIN, "Invalid floating point operation", "initial"},
                    // 2^(1/(Sigma+2)) is finite, twice it is not: the interval's width overflows
                    // after XLeft has been stored.
                    FaultCase{WidthOverflowSigma(), "Floating point overflow", "width"}));

TEST(Faults, WidthOverflowOnAFirstRunLeavesNoCountWithoutItsArrays) {
    const double sigma = WidthOverflowSigma();
    // Guards the input itself: sigma is rounded near -2, and the test needs the exponent to stay
    // between 1023 and 1024. Then 2^1023.5, about 1.27e308, fits in a double whose limit is about
    // 1.80e308, and twice it does not.
    ASSERT_GT(1.0 / (sigma + 2.0), 1023.0);
    ASSERT_LT(1.0 / (sigma + 2.0), 1024.0);
    SolverState s;
    s.Sigma = sigma;
    EXPECT_THROW_MSG(RunComputation(s), rtl::EOverflow, "Floating point overflow");
    EXPECT_LT(s.XLeft, -1e307);  // the end was stored; the width is what overflowed
    // The counts must stay 0 with the arrays empty, so that code looping by the counts finds no
    // missing elements.
    EXPECT_EQ(s.SpaceSteps, 0);
    EXPECT_EQ(s.TimeSteps, 0);
    EXPECT_TRUE(s.XNodes.empty());
    EXPECT_TRUE(s.U.Empty());
    EXPECT_TRUE(s.Y.Empty());
}

TEST(Faults, InitialLayerStopsAtTheFirstNodeInsideTheFront) {
    SolverState s;
    s.Sigma = 1.0;
    RunComputation(s);
    // The mark is 7 and not 0 because nodes beyond the front are written as 0; a surviving 7 shows
    // that the cell was not stored to.
    s.U[0][0] = s.U[1][0] = s.U[2][0] = s.U[3][0] = s.U[4][0] = 7.0;  // marks: which cells get written
    s.Sigma = -1.0;  // nodes -3, -2.4, -1.8, -1.2 lie beyond the front; -0.6 faults
    EXPECT_THROW_MSG(RunComputation(s), rtl::EInvalidOp, "Invalid floating point operation");
    EXPECT_EQ(s.XNodes[4], -0.6000000000000001);
    // For sigma = -1 the interval starts at -(1 + 2) with a step of 0.6. The four nodes beyond |x|
    // = 1 get zero without using the base, and node 4 faults before its value is stored.
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(s.U[j][0], 0.0);
    EXPECT_EQ(s.U[4][0], 7.0);

    s.Sigma = 0.0;  // nodes 0..2 beyond the front, node 3 at about -0.9657 faults
    // The mark is set again since the run above overwrote this cell with 0.
    s.U[3][0] = 7.0;
    EXPECT_THROW_MSG(RunComputation(s), rtl::EZeroDivide, "Floating point division by zero");
    EXPECT_EQ(s.U[2][0], 0.0);
    EXPECT_EQ(s.U[3][0], 7.0);
}

TEST(Faults, FirstRunStoppedAtTheSetUpLeavesEverythingEmpty) {
    SolverState s;
    s.Sigma = -2.0;
    s.AuxValue = 3.0;
    EXPECT_THROW_MSG(RunComputation(s), rtl::EZeroDivide, "Floating point division by zero");
    // Eps and TimeSpan are stored before the division that fails, so they hold their values while
    // the counts, XLeft and the arrays keep their initial state.
    EXPECT_EQ(s.Eps, 0.01);
    EXPECT_EQ(s.TimeSpan, 1.0);
    EXPECT_EQ(s.SpaceSteps, 0);
    EXPECT_EQ(s.TimeSteps, 0);
    EXPECT_EQ(s.XLeft, 0.0);
    EXPECT_TRUE(s.XNodes.empty());
    EXPECT_TRUE(s.U.Empty());
    EXPECT_EQ(s.AuxValue, 3.0);
}

TEST(Faults, JustBelowMinusTwoTheReferenceStopsAtNodeZeroOfALaterLayer) {
    SolverState s;
    s.Sigma = -2.0005;
    EXPECT_THROW_MSG(RunComputation(s), rtl::EOverflow, "Floating point overflow");
    EXPECT_EQ(s.XLeft, -1.0);    // 2^(1/(Sigma+2)) underflowed to zero
    // Node 5 is x = 0, inside the front at every time, so a zero there means the cell was not
    // filled. This is a first run, so no older value can stand in it.
    EXPECT_GT(s.Y[5][0], 0.0);   // layer 0 was written whole
    EXPECT_EQ(s.Y[5][10], 0.0);  // the last layer never was
}

TEST(Grid, OtherSizesAndTheMeanPowerConductivity) {
    SolverState s;
    s.Sigma = 2.0;
    RunComputation(s, GridOptions{40, 160, 1e-9, ConductivityForm::MeanPower});
    EXPECT_EQ(s.U.Rows(), 41u);
    EXPECT_EQ(s.U.Cols(), 161u);
    // Written as the same product the set-up forms, so that exact equality holds.
    EXPECT_EQ(s.TLayers.back(), 160 * (1.0 / 160));
    // mean-power follows the reference closely; sum-power does not
    EXPECT_NEAR(s.U[20][160], s.Y[20][160], 0.02);
    SolverState w;
    w.Sigma = 2.0;
    RunComputation(w, GridOptions{40, 160, 1e-9, ConductivityForm::SumPower});
    EXPECT_GT(std::fabs(w.U[20][160] - w.Y[20][160]), 0.1);
}

}  // namespace
