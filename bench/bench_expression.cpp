// The user's expressions at the rate the scheme asks for them: one evaluation per interface and
// Newton iteration. Each iteration of a benchmark is one evaluation (the time per iteration is the
// time per evaluation), at values that change from one to the next so that nothing is hoisted.
// The yardstick is the built-in mean-power conductivity's own work at an interface,
// exp(sigma (ln(a + b) - ln 2)) through the checked operations, and its slope.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <vector>

#include "expression/expression.h"
#include "platform/rtl/checked_math.h"

namespace {

using expression::Dual;

constexpr std::array<std::string_view, 2> kXU = {"x", "u"};
constexpr std::array<std::string_view, 2> kXT = {"x", "t"};
constexpr std::size_t kSamples = 1024;  // a power of two: the index wraps with a mask

std::vector<double> Samples() {
    std::vector<double> u(kSamples);
    for (std::size_t i = 0; i < kSamples; ++i)
        u[i] = 0.05 + 0.9 * static_cast<double>(i) / kSamples;
    return u;
}

void BM_BuiltInMeanPower(benchmark::State& state) {
    const std::vector<double> u = Samples();
    const double sigma = 2.0, ln2 = std::log(2.0);
    std::size_t i = 0;
    for (auto _ : state) {
        const double a = u[i], b = u[(i + 1) & (kSamples - 1)];
        const double sum = rtl::CheckedAdd(a, b);
        const double k = rtl::CheckedExp(rtl::CheckedMul(sigma, rtl::CheckedSub(rtl::CheckedLn(sum), ln2)));
        benchmark::DoNotOptimize(k);
        benchmark::DoNotOptimize(sigma * k / sum);  // Newton's slope
        i = (i + 1) & (kSamples - 1);
    }
}
BENCHMARK(BM_BuiltInMeanPower);

void ValueOf(benchmark::State& state, std::string_view text) {
    const expression::Program k = expression::Compile(text, "k", kXU, {{"sigma", 1.5}});
    const std::vector<double> u = Samples();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::array<double, 2> at = {0.5, u[i]};
        benchmark::DoNotOptimize(k.Value(at));
        i = (i + 1) & (kSamples - 1);
    }
}

void ValueAndSlopeOf(benchmark::State& state, std::string_view text) {
    const expression::Program k = expression::Compile(text, "k", kXU, {{"sigma", 1.5}});
    const std::vector<double> u = Samples();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::array<double, 2> at = {0.5, u[i]};
        const Dual<double> r = k.ValueAndDerivative(at, 1);
        benchmark::DoNotOptimize(r.Value);
        benchmark::DoNotOptimize(r.Derivative);
        i = (i + 1) & (kSamples - 1);
    }
}

BENCHMARK_CAPTURE(ValueOf, square, "u^2");
BENCHMARK_CAPTURE(ValueAndSlopeOf, square, "u^2");
BENCHMARK_CAPTURE(ValueOf, power_sigma, "u^sigma");
BENCHMARK_CAPTURE(ValueAndSlopeOf, power_sigma, "u^sigma");
BENCHMARK_CAPTURE(ValueOf, heterogeneous, "(1 + x^2)*exp(-u) + 0.1");
BENCHMARK_CAPTURE(ValueAndSlopeOf, heterogeneous, "(1 + x^2)*exp(-u) + 0.1");
BENCHMARK_CAPTURE(ValueAndSlopeOf, fisher_source, "u*(1 - u)");

// The manufactured source f = u_t - (k u_x)_x of u = exp(-t) sin(pi x) + x^2 t with k = 1 + u^2:
// the exact solution on second-order duals in x and first-order in t, k on duals along u(x, t).
void BM_ManufacturedSource(benchmark::State& state) {
    using D1 = Dual<double>;
    const expression::Program exact = expression::Compile("exp(-t)*sin(pi*x) + x^2*t", "exact", kXT);
    const expression::Program k = expression::Compile("1 + u^2", "k", kXU);
    const std::vector<double> x = Samples();
    const double t = 0.3;
    std::size_t i = 0;
    for (auto _ : state) {
        const std::array<double, 2> at = {x[i], t};
        const auto u = exact.ValueAndTwoDerivatives(at, 0);
        const double ut = exact.ValueAndDerivative(at, 1).Derivative;
        const std::array<D1, 2> along = {D1(x[i], 1.0), D1(u.Value, u.First)};
        const D1 kx = k.Evaluate<D1>(along);
        benchmark::DoNotOptimize(ut - (kx.Derivative * u.First + kx.Value * u.Second));
        i = (i + 1) & (kSamples - 1);
    }
}
BENCHMARK(BM_ManufacturedSource);

void BM_Compile(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(expression::Compile("sigma*exp(-x^2/2)*u^2 + min(u, 1)", "k", kXU, {{"sigma", 2.0}}));
}
BENCHMARK(BM_Compile);

}  // namespace
