// Text to double: the inputs a user types, a long mantissa, and the two failures.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/rtl/exception.h"
#include "platform/rtl/text_to_float.h"

namespace {

void Convert(benchmark::State& state, const std::string& text, char separator) {
    for (auto _ : state)
        benchmark::DoNotOptimize(rtl::TextToFloat(text, separator));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Short(benchmark::State& state) { Convert(state, "2", '.'); }
BENCHMARK(BM_Short);

void BM_CommaFraction(benchmark::State& state) { Convert(state, "0,5", ','); }
BENCHMARK(BM_CommaFraction);

void BM_BlanksAndExponent(benchmark::State& state) { Convert(state, "  -1.2345678901234567e-3  ", '.'); }
BENCHMARK(BM_BlanksAndExponent);

void BM_Subnormal(benchmark::State& state) { Convert(state, "4.9406564584124654e-324", '.'); }
BENCHMARK(BM_Subnormal);

// More digits than any double needs: cut to the kept digits plus a sticky one.
void BM_ThousandDigits(benchmark::State& state) { Convert(state, "0." + std::string(999, '3') + "1", '.'); }
BENCHMARK(BM_ThousandDigits);

template <typename E>
void Failing(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(rtl::TextToFloat(text, '.'));
        } catch (const E& e) {
            benchmark::DoNotOptimize(e.what());
        }
    }
}

void BM_NotANumber(benchmark::State& state) { Failing<rtl::EConvertError>(state, "abc"); }
BENCHMARK(BM_NotANumber);

void BM_Overflow(benchmark::State& state) { Failing<rtl::EOverflow>(state, "1e400"); }
BENCHMARK(BM_Overflow);

}  // namespace
