// The benchmark programs' main: runs the figures chosen on the command line as Google
// Benchmark's own main does, and exits with status 1 when a figure failed its own check, so
// that a run whose figures measured nothing is not taken for a good one.
#include <benchmark/benchmark.h>

#include "bench_support.h"

namespace bench {
namespace {

int g_failures = 0;

}  // namespace

void fail(benchmark::State& state, const std::string& message) {
    ++g_failures;
    state.SkipWithError(message.c_str());
}

int failures() {
    return g_failures;
}

}  // namespace bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return bench::failures() == 0 ? 0 : 1;
}
