// The benchmark programs' main: runs the figures chosen on the command line as Google
// Benchmark's own main does, and exits with status 1 when a figure failed its own check, so
// that a run whose figures measured nothing is not taken for a good one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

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
    // A peer library missing when the program was built leaves its comparisons out; the
    // run says so, on the terminal and in its context for bench/run's report.
    const char* left_out = TARVELIX_BENCH_PEERS_LEFT_OUT;
    if (std::strlen(left_out) > 0) {
        std::fprintf(stderr, "%s: built without, and so not compared with: %s\n", argv[0],
                     left_out);
        benchmark::AddCustomContext("peers_left_out", left_out);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return bench::failures() == 0 ? 0 : 1;
}
