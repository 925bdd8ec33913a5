// Compiling the whole town level: the plan, the tree, the visibility and the
// light. Target: a few seconds on a desktop machine.
#include <benchmark/benchmark.h>

#include "tools/town/TownLevel.h"

namespace {

void BM_CompileTown(benchmark::State& state) {
    town::TownLevelOptions options;
    options.threads = int(state.range(0));
    for (auto _ : state) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!town::compileTown(bytes, error, options)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(bytes.size());
    }
}
BENCHMARK(BM_CompileTown)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
