// Values and exact derivatives of compiled expressions against closed forms worked out by hand,
// against central differences, and the manufactured source formed from nested duals.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "expression/expression.h"

using namespace expression;

namespace {

constexpr std::array<std::string_view, 2> kXU = {"x", "u"};
const Parameters kParameters = {{"sigma", 2.0}, {"alpha", 0.5}};

Program CompileXU(std::string_view text) { return Compile(text, "k", kXU, kParameters); }

double Relative(double got, double expected) { return std::fabs(got - expected) / std::max(1.0, std::fabs(expected)); }

struct Case {
    std::string_view Text;
    double X, U;
    double Value, DU, DX;  // by hand
    bool Smooth = true;    // false at a kink
};

const double E = std::exp(1.0);
const double Ln2 = std::log(2.0);

const Case kCases[] = {
    {"u^2", 0.0, 3.0, 9.0, 6.0, 0.0},
    {"u^sigma", 0.0, 3.0, 9.0, 6.0, 0.0},
    {"u^alpha", 0.0, 4.0, 2.0, 0.25, 0.0},
    {"u^1.5", 0.0, 4.0, 8.0, 3.0, 0.0},
    {"u^-2", 0.0, 2.0, 0.25, -0.25, 0.0},
    {"u^0", 1.0, 2.0, 1.0, 0.0, 0.0},
    {"(1 + u)^3", 0.0, 1.0, 8.0, 12.0, 0.0},
    {"1 + u^2*x", 2.0, 3.0, 19.0, 12.0, 9.0},
    {"-u^2", 0.0, 3.0, -9.0, -6.0, 0.0},  // -(u^2), not (-u)^2
    {"(-u)^3", 0.0, 2.0, -8.0, -12.0, 0.0},
    {"2^3^2 + 0*u", 0.0, 1.0, 512.0, 0.0, 0.0},  // 2^(3^2)
    {"(2^3)^2", 0.0, 1.0, 64.0, 0.0, 0.0},
    {"2^-1*u", 0.0, 3.0, 1.5, 0.5, 0.0},
    {"1 - u - x", 2.0, 3.0, -4.0, -1.0, -1.0},    // (1 - u) - x
    {"12/u/x", 2.0, 3.0, 2.0, -2.0 / 3.0, -1.0},  // (12/u)/x
    {"x/u", 2.0, 4.0, 0.5, -0.125, 0.25},
    {"2/u", 0.0, 4.0, 0.5, -0.125, 0.0},
    {"3 - u", 0.0, 1.0, 2.0, -1.0, 0.0},
    {"u - 3", 0.0, 1.0, -2.0, 1.0, 0.0},
    {"+u", 0.0, 1.5, 1.5, 1.0, 0.0},
    {"x*u*exp(u)", 2.0, 1.0, 2.0 * E, 4.0 * E, E},
    {"exp(x*u)", 0.5, 2.0, E, E / 2.0, 2.0 * E},
    {"log(u)/x", 2.0, 4.0, std::log(4.0) / 2.0, 0.125, -std::log(4.0) / 4.0},
    {"sqrt(u)", 0.0, 4.0, 2.0, 0.25, 0.0},
    {"sin(x)*cos(u)", 0.5, 0.25, std::sin(0.5) * std::cos(0.25), -std::sin(0.5) * std::sin(0.25),
     std::cos(0.5) * std::cos(0.25)},
    {"tan(u)", 0.0, 0.3, std::tan(0.3), 1.0 / (std::cos(0.3) * std::cos(0.3)), 0.0},
    {"tanh(u)", 0.0, 0.3, std::tanh(0.3), 1.0 / (std::cosh(0.3) * std::cosh(0.3)), 0.0},
    {"abs(u - 1)", 0.0, 0.5, 0.5, -1.0, 0.0},
    {"abs(u - 1)", 0.0, 1.0, 0.0, 1.0, 0.0, false},  // the kink: the right-hand slope
    {"min(u, x)", 2.0, 1.0, 1.0, 1.0, 0.0},
    {"min(u, x)", 2.0, 2.0, 2.0, 1.0, 0.0, false},  // a tie follows the first argument
    {"max(u, x)", 2.0, 1.0, 2.0, 0.0, 1.0},
    {"max(u, x)", 2.0, 2.0, 2.0, 1.0, 0.0, false},
    {"pow(u, x)", 3.0, 2.0, 8.0, 12.0, 8.0 * Ln2},
    {"x^u", 2.0, 3.0, 8.0, 8.0 * Ln2, 12.0},
    {"u^x", 0.5, 0.0, 0.0, std::numeric_limits<double>::infinity(), 0.0, false},
    {"pi*e + 0*u", 0.0, 1.0, std::numbers::pi* E, 0.0, 0.0},
    {"1e-3*u + .5e+1 + 2.*x", 1.0, 1.0, 7.001, 1e-3, 2.0},
    {"sigma*exp(-x^2/2)*u", 0.0, 1.5, 3.0, 2.0, 0.0},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.Text << " at x=" << c.X << ", u=" << c.U; }

class Evaluate : public ::testing::TestWithParam<Case> {};
class Differences : public ::testing::TestWithParam<Case> {};

TEST_P(Evaluate, ValueAndExactDerivativesMatchTheClosedForm) {
    const Case& c = GetParam();
    const Program p = CompileXU(c.Text);
    const std::array<double, 2> at = {c.X, c.U};
    const double value = p.Value(at);
    EXPECT_LT(Relative(value, c.Value), 1e-15) << value;

    const Dual<double> du = p.ValueAndDerivative(at, 1);
    const Dual<double> dx = p.ValueAndDerivative(at, 0);
    // The dual's value is the double's, bit for bit.
    EXPECT_EQ(du.Value, value);
    EXPECT_EQ(dx.Value, value);
    if (std::isinf(c.DU))
        EXPECT_EQ(du.Derivative, c.DU);
    else
        EXPECT_LT(Relative(du.Derivative, c.DU), 1e-14) << "d/du " << du.Derivative;
    EXPECT_LT(Relative(dx.Derivative, c.DX), 1e-14) << "d/dx " << dx.Derivative;
}

TEST_P(Differences, AgreeWithTheExactDerivatives) {
    const Case& c = GetParam();
    const Program p = CompileXU(c.Text);
    for (std::size_t v = 0; v < 2; ++v) {
        std::array<double, 2> at = {c.X, c.U};
        const double h = 1e-6 * std::max(1.0, std::fabs(at[v]));
        const double centre = at[v];
        at[v] = centre + h;
        const double above = p.Value(at);
        at[v] = centre - h;
        const double below = p.Value(at);
        at[v] = centre;
        const double difference = (above - below) / (2.0 * h);
        EXPECT_LT(Relative(p.ValueAndDerivative(at, v).Derivative, difference), 1e-7)
            << "variable " << kXU[v] << ": difference " << difference;
    }
}

INSTANTIATE_TEST_SUITE_P(Expressions, Evaluate, ::testing::ValuesIn(kCases));

// A difference quotient straddles a kink, so there the slopes are checked by hand alone.
std::vector<Case> SmoothCases() {
    std::vector<Case> smooth;
    for (const Case& c : kCases)
        if (c.Smooth)
            smooth.push_back(c);
    return smooth;
}

INSTANTIATE_TEST_SUITE_P(SmoothExpressions, Differences, ::testing::ValuesIn(SmoothCases()));

// Second derivatives through Dual<Dual<double>> seeded with x = ((x, 1), (1, 0)).
struct SecondCase {
    std::string_view Text;
    double X, F, F1, F2;
};

const SecondCase kSecondCases[] = {
    {"x^3", 2.0, 8.0, 12.0, 12.0},
    {"exp(2*x)", 0.5, E, 2.0 * E, 4.0 * E},
    {"log(x)", 2.0, Ln2, 0.5, -0.25},
    {"sqrt(x)", 4.0, 2.0, 0.25, -1.0 / 32.0},
    {"1/x", 2.0, 0.5, -0.25, 0.25},
    {"x^-2", 2.0, 0.25, -0.25, 0.375},
    {"x^2.5", 4.0, 32.0, 20.0, 7.5},
    {"sin(x)/x", 1.0, std::sin(1.0), std::cos(1.0) - std::sin(1.0),
     -std::sin(1.0) - 2.0 * (std::cos(1.0) - std::sin(1.0))},
    {"tanh(x)", 0.3, std::tanh(0.3), 1.0 - std::pow(std::tanh(0.3), 2),
     -2.0 * std::tanh(0.3) * (1.0 - std::pow(std::tanh(0.3), 2))},
    {"tan(x)", 0.3, std::tan(0.3), 1.0 + std::pow(std::tan(0.3), 2),
     2.0 * std::tan(0.3) * (1.0 + std::pow(std::tan(0.3), 2))},
    {"cos(x)^2", 0.4, std::pow(std::cos(0.4), 2), -std::sin(0.8), -2.0 * std::cos(0.8)},
    {"x^x", 2.0, 4.0, 4.0 * (Ln2 + 1.0), 4.0 * ((Ln2 + 1.0) * (Ln2 + 1.0) + 0.5)},
    {"pow(2, x)", 3.0, 8.0, 8.0 * Ln2, 8.0 * Ln2* Ln2},
};

TEST(EvaluateNested, SecondDerivativesMatchTheClosedForm) {
    using D2 = Dual<Dual<double>>;
    constexpr std::array<std::string_view, 1> x = {"x"};
    for (const SecondCase& c : kSecondCases) {
        SCOPED_TRACE(std::string(c.Text));
        const Program p = Compile(c.Text, "u0", x);
        const std::array<D2, 1> at = {D2({c.X, 1.0}, {1.0, 0.0})};
        const D2 r = p.Evaluate<D2>(at);
        EXPECT_EQ(r.Value.Value, p.Value(std::array<double, 1>{c.X}));
        EXPECT_LT(Relative(r.Value.Value, c.F), 1e-15);
        EXPECT_LT(Relative(r.Value.Derivative, c.F1), 1e-14);
        EXPECT_EQ(r.Value.Derivative, r.Derivative.Value);  // both are f'
        EXPECT_LT(Relative(r.Derivative.Derivative, c.F2), 1e-14);
        // The same through the helper, and in either place among other variables.
        constexpr std::array<std::string_view, 2> xt = {"x", "t"}, tx = {"t", "x"};
        const auto second = Compile(c.Text, "u0", xt).ValueAndTwoDerivatives(std::array{c.X, 9.0}, 0);
        EXPECT_EQ(second.Value, r.Value.Value);
        EXPECT_EQ(second.First, r.Value.Derivative);
        EXPECT_EQ(second.Second, r.Derivative.Derivative);
        const auto swapped = Compile(c.Text, "u0", tx).ValueAndTwoDerivatives(std::array{9.0, c.X}, 1);
        EXPECT_EQ(swapped.Second, r.Derivative.Derivative);
    }
}

// The manufactured source f = u_t - (k(x, u) u_x)_x of an exact solution u(x, t), formed from
// exact derivatives: u, u_x, u_xx from nested duals in x, u_t from a dual in t, and (k u_x)_x =
// (dk/dx along u(x, t)) u_x + k u_xx with k evaluated on duals in x whose u carries u_x.
TEST(EvaluateNested, ManufacturedSourceOfAnExactSolution) {
    using D1 = Dual<double>;
    using D2 = Dual<Dual<double>>;
    constexpr std::array<std::string_view, 2> xt = {"x", "t"};
    const Program exact = Compile("exp(-t)*sin(x) + x^2*t", "exact", xt);
    const Program k = Compile("1 + u^2 + x*u", "k", kXU);
    for (const auto& [x, t] : {std::pair{0.3, 0.1}, std::pair{1.2, 0.7}, std::pair{-0.4, 2.0}}) {
        const std::array<D2, 2> inX = {D2({x, 1.0}, {1.0, 0.0}), D2(t)};
        const D2 ux2 = exact.Evaluate<D2>(inX);
        const double u = ux2.Value.Value, ux = ux2.Value.Derivative, uxx = ux2.Derivative.Derivative;
        const double ut = exact.ValueAndDerivative(std::array{x, t}, 1).Derivative;
        const std::array<D1, 2> along = {D1(x, 1.0), D1(u, ux)};
        const D1 kx = k.Evaluate<D1>(along);
        const double f = ut - (kx.Derivative * ux + kx.Value * uxx);

        // By hand: u = e^-t sin x + x^2 t, u_x = e^-t cos x + 2xt, u_xx = -e^-t sin x + 2t,
        // u_t = -e^-t sin x + x^2; k = 1 + u^2 + xu, dk/dx along u = (2u + x) u_x + u.
        const double s = std::exp(-t) * std::sin(x), c = std::exp(-t) * std::cos(x);
        const double U = s + x * x * t, Ux = c + 2.0 * x * t, Uxx = -s + 2.0 * t, Ut = -s + x * x;
        const double K = 1.0 + U * U + x * U, Kx = (2.0 * U + x) * Ux + U;
        EXPECT_LT(Relative(f, Ut - (Kx * Ux + K * Uxx)), 1e-14) << x << ", " << t;
    }
}

TEST(EvaluateFaults, NonFiniteValuesAndSlopesReachTheCaller) {
    struct {
        std::string_view Text;
        double U;
        bool ValueFinite;
    } const cases[] = {
        {"log(u)", 0.0, false},
        {"1/u", 0.0, false},
        {"sqrt(u)", -1.0, false},
        {"sqrt(u)", 0.0, true},  // value 0, slope infinite
        {"u^0.5", 0.0, true},
        {"min(log(u), 1)", -1.0, false},  // min and max do not hide a NaN in either place
        {"min(1, log(u))", -1.0, false},
        {"max(log(u), 1)", -1.0, false},
        {"max(1, log(u))", -1.0, false},
        {"exp(u)", 710.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Text));
        const Program p = CompileXU(c.Text);
        const std::array<double, 2> at = {0.0, c.U};
        EXPECT_EQ(IsFinite(p.Value(at)), c.ValueFinite);
        EXPECT_FALSE(IsFinite(p.ValueAndDerivative(at, 1)));
    }
}

TEST(EvaluateStack, ADeepExpressionLeavesTheInlineStack) {
    std::string text = "u";
    for (int i = 1; i < 40; ++i)
        text = "u*(1 + " + text + ")";  // u + u^2 + ... + u^40, nested to the right
    const Program p = CompileXU(text);
    const std::array<double, 2> at = {0.0, 0.5};
    double value = 0.0, slope = 0.0;
    for (int n = 40; n >= 1; --n) {
        value += std::pow(0.5, n);
        slope += n * std::pow(0.5, n - 1);
    }
    EXPECT_LT(Relative(p.Value(at), value), 1e-15);
    EXPECT_LT(Relative(p.ValueAndDerivative(at, 1).Derivative, slope), 1e-14);
}

TEST(EvaluateStack, TheNumberOfValuesMustMatchTheVariables) {
    const Program p = CompileXU("x + u");
    EXPECT_THROW(p.Value(std::array<double, 1>{1.0}), std::invalid_argument);
    EXPECT_THROW(p.ValueAndDerivative(std::array<double, 3>{1.0, 2.0, 3.0}, 0), std::invalid_argument);
}

}  // namespace

// Holding t at a layer's time folds what depends on t alone; the plain value must be the very
// double the full program gives, including where a held exponent must stay a general pow (u^t at
// t = 3 is pow(u, 3), which differs from u*u*u at u = 1.01).
TEST(EvaluateHolding, GivesTheFullProgramsValuesWithoutTheHeldVariable) {
    constexpr std::array<std::string_view, 3> kXTU = {"x", "t", "u"};
    struct HoldCase {
        std::string_view Text;
        double T;
    };
    const HoldCase cases[] = {
        {"t^(-1/4) * (2/8)^(1/2) * max(0, 1 - x^2/t^(2/4))^(1/2)", 1.7},
        {"u^t + x", 3.0},
        {"t^u * x", 2.0},
        {"1.01^t * u", 3.0},  // folded whole: pow(1.01, 3), not 1.01^3 by multiplication
        {"exp(-t)*sin(pi*x) + u*(1 - u)/(1 + t^2)", 0.3},
        {"min(t, x) - max(u, t) + (x - t)^3", 0.5},
        {"x^2 + u", 4.0},  // no t at all
    };
    const double xs[] = {-0.9, 0.0, 0.37, 1.01};
    const double us[] = {0.25, 1.01, 2.5};
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(std::string(c.Text));
        const Program full = Compile(c.Text, "f", kXTU);
        const Program held = full.Holding(1, c.T);
        EXPECT_FALSE(held.Uses(1));
        EXPECT_EQ(held.Variables(), full.Variables());
        EXPECT_EQ(held.Text(), full.Text());
        for (const double x : xs)
            for (const double u : us) {
                const std::array<double, 3> at{x, c.T, u};
                const std::array<double, 3> elsewhere{x, c.T + 1.0, u};  // the held value wins
                const double want = full.Value(at);
                EXPECT_EQ(std::bit_cast<std::uint64_t>(held.Value(at)), std::bit_cast<std::uint64_t>(want))
                    << "x = " << x << ", u = " << u;
                EXPECT_EQ(std::bit_cast<std::uint64_t>(held.Value(elsewhere)), std::bit_cast<std::uint64_t>(want));
                // The slope in u stays the full program's to rounding.
                EXPECT_NEAR(held.ValueAndDerivative(at, 2).Derivative, full.ValueAndDerivative(at, 2).Derivative,
                            1e-12 * std::max(1.0, std::fabs(full.ValueAndDerivative(at, 2).Derivative)));
            }
    }
    // The parts in t are gone from the code: the reference profile is a few operations in x.
    const Program profile = Compile(cases[0].Text, "exact", kXTU).Holding(1, 1.7);
    for (const Instruction& in : profile.Code())
        EXPECT_NE(in.Code, Op::RealPower);
    EXPECT_THROW((void)profile.Holding(3, 0.0), std::invalid_argument);
}

// a^(1/2) is the correctly rounded square root, with pow's values where sqrt's differ.
TEST(EvaluateHalfPower, IsTheSquareRootWithPowsSignedZeroAndInfinity) {
    constexpr std::array<std::string_view, 1> kU = {"u"};
    const double inf = std::numeric_limits<double>::infinity();
    const double awkward = 0x1.4db97669723b7p-900;  // pow(., 0.5) is one unit above sqrt here
    struct HalfCase {
        double U, Value;
    };
    const HalfCase cases[] = {{4.0, 2.0}, {awkward, std::sqrt(awkward)}, {-0.0, 0.0}, {-inf, inf}, {inf, inf}};
    for (const std::string_view text : {"u^(1/2)", "u^0.5", "(4*u)^(1/2)/2"})
        for (const HalfCase& c : cases) {
            SCOPED_TRACE(std::string(text) + " at " + std::to_string(c.U));
            const double got = Compile(text, "g", kU).Value(std::array{c.U});
            EXPECT_EQ(got, c.Value);
            EXPECT_FALSE(std::signbit(got));
        }
    EXPECT_TRUE(std::isnan(Compile("u^0.5", "g", kU).Value(std::array{-1.0})));
    // Folded at compile time the same way, and the slope is pow's rule: 1/(2 sqrt u).
    EXPECT_EQ(Compile("u*0 + awkward^0.5", "g", kU, {{"awkward", awkward}}).Value(std::array{1.0}),
              std::sqrt(awkward));
    const Dual<double> d = Compile("u^0.5", "g", kU).ValueAndDerivative(std::array{9.0}, 0);
    EXPECT_EQ(d.Value, 3.0);
    EXPECT_DOUBLE_EQ(d.Derivative, 1.0 / 6.0);
}
