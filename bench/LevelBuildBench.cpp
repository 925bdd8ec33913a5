// Building a town-sized level: n x n houses of nine brushes on one ground
// slab over 16,700 x 16,800 units. Target: a few thousand brushes in seconds.
#include <benchmark/benchmark.h>

#include "tools/level/LevelBuilder.h"
#include "tools/level/LevelWriter.h"

using namespace level;

namespace {

void describeTown(LevelBuilder& b, int n) {
    b.addLightmap(128, 128, 128);
    const Material m;
    b.addBox({0, -32, -16800}, {16700, 0, 0}, m);
    // With n = 10 a cell is 1670 wide and a house 1370, starting 100 inside its cell. The rest
    // leaves room for the step and the cut box beside the house. Rows run towards negative z, as
    // the slab does.
    const double cell = 16700.0 / n;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double x0 = i * cell + 100, z0 = -(j + 1) * cell + 100, w = cell - 300;
            // Five heights from 200 to 360: i = 1, j = 0 gives 7 % 5 = 2, so 280.
            const double h = 200 + 40 * ((i * 7 + j * 3) % 5);
            b.addBox({x0, 0, z0}, {x0 + 16, h, z0 + w}, m);
            b.addBox({x0 + w - 16, 0, z0}, {x0 + w, h, z0 + w}, m);
            b.addBox({x0 + 16, 0, z0}, {x0 + w - 16, h, z0 + 16}, m);
            // This wall is in three pieces, which leave a doorway 80 wide and 128 high.
            b.addBox({x0 + 16, 0, z0 + w - 16}, {x0 + w / 2 - 40, h, z0 + w}, m);
            b.addBox({x0 + w / 2 + 40, 0, z0 + w - 16}, {x0 + w - 16, h, z0 + w}, m);
            b.addBox({x0 + w / 2 - 40, 128, z0 + w - 16}, {x0 + w / 2 + 40, h, z0 + w}, m);
            b.addBox({x0, h, z0}, {x0 + w, h + 16, z0 + w}, m);
            b.addBox({x0 + w / 2 - 40, 0, z0 + w}, {x0 + w / 2 + 40, 10, z0 + w + 20}, m);
            // The cutting plane passes through the middle of the box's floor.
            b.addCutBox({x0 + w + 20, 0, z0}, {x0 + w + 120, 100, z0 + 100},
                        Plane::through({x0 + w + 70, 0, z0 + 50}, {1, 0, 1}), m);
        }
}

void BM_BuildTown(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        // A new builder each time, so describing the town is timed too.
        LevelBuilder b;
        describeTown(b, n);
        LevelFile file;
        if (!b.build(file)) state.SkipWithError(b.error().c_str());
        benchmark::DoNotOptimize(writeBsp(file).size());
    }
    // The slab and nine brushes a house: 901 for n = 10, 8101 for n = 30.
    state.counters["brushes"] = 1 + 9.0 * n * n;
}
BENCHMARK(BM_BuildTown)->Arg(10)->Arg(20)->Arg(30)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
