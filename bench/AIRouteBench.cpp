// The characters' searches and sight: routes between random places of the town
// graph, the most records and the longest time one search takes, and sight
// rays through the town level. Goal: 20,000 routes a second or more, no search
// over 1 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIHuman.h"
#include "ai/Routes.h"
#include "core/DRZipFile.h"
#include "platform/Random.h"
#include "tests/support/Offscreen.h"
#include "tests/support/TempFolder.h"
#include "tools/fixtures/ZipFixture.h"
#include "tools/town/TownLevel.h"
#include "town/TownGraph.h"
#include "world/GLBsp.h"
#include "world/GLBspLoader.h"

namespace {

struct Pair {
    Place* from;
    Place* goal;
};

// The graph is built inside the static's initializer, so once per run however many benchmarks ask;
// later calls hand out the same vector.
std::vector<Place*>& places() {
    static std::vector<Place*> all = [] {
        buildTownGraph();
        std::vector<Place*> out;
        for (Place* p = gPlaceList.first; p; p = p->next) out.push_back(p);
        return out;
    }();
    return all;
}

std::vector<Pair> randomPairs(int count) {
    const std::vector<Place*>& all = places();
    // Seeded after places() has built the graph, so that nothing the build draws can shift the
    // pairs. The fixed seed gives each run the same ones.
    pf::srand(17);
    std::vector<Pair> pairs;
    for (int i = 0; i < count; ++i) {
        // Two draws are joined to reach further than one: 2 and 5 give 2 * 32768 + 5 = 65541, then
        // the remainder picks a place. With draws below 32768 the sum stays under 2^30 and fits an
        // int. Both ends may turn out to be the same place.
        const size_t a = size_t(pf::rand() * 32768 + pf::rand()) % all.size();
        const size_t b = size_t(pf::rand() * 32768 + pf::rand()) % all.size();
        pairs.push_back({all[a], all[b]});
    }
    return pairs;
}

void BM_Routes(benchmark::State& state) {
    const std::vector<Pair> pairs = randomPairs(20000);
    PlaceRoute route;
    size_t i = 0;
    for (auto _ : state) {
        // Wraps to the first pair after the last; route is reused, since planRoute empties it.
        const Pair& p = pairs[i++ % pairs.size()];
        benchmark::DoNotOptimize(planRoute(p.from, p.goal, route));
    }
    state.counters["routes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Routes);

// Every pair once: the worst search by records and by time.
void BM_WorstSearch(benchmark::State& state) {
    const std::vector<Pair> pairs = randomPairs(20000);
    PlaceRoute route;
    for (auto _ : state) {
        int mostRecords = 0, unreached = 0;
        double longest = 0;
        for (const Pair& p : pairs) {
            // Made anew for each pair, so that its fields start from zero, and outside the two
            // clock readings, which enclose only the search.
            RouteSearch search;
            const auto start = std::chrono::steady_clock::now();
            planRoute(p.from, p.goal, route, &search);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (ms > longest) longest = ms;
            if (search.records > mostRecords) mostRecords = search.records;
            if (!search.reached) ++unreached;
        }
        state.counters["most records"] = mostRecords;
        state.counters["longest ms"] = longest;
        state.counters["unreached"] = unreached;
        state.counters["places"] = double(places().size());
    }
}
// One iteration is already a pass over all 20,000 pairs.
BENCHMARK(BM_WorstSearch)->Iterations(1)->Unit(benchmark::kMillisecond);

// Members are destroyed in reverse order: the level goes first, then the archive and its folder,
// and the GL context last.
struct Town {
    test::OffscreenContext context{16, 16};
    test::TempFolder folder;
    std::unique_ptr<DRZipFile> zip;
    std::unique_ptr<GLBsp> level;
    std::string error;
};

Town& town() {
    // Made before loaded, whose initializer fills it. That runs once; when a step fails, level
    // stays null and error holds the reason if the step gave one.
    static Town t;
    static bool loaded = [] {
        std::vector<uint8_t> bytes;
        if (!town::compileTown(bytes, t.error)) return false;
        const std::string path = t.folder.file("town.pk3");
        if (!fixtures::writeFile(path, fixtures::makeZip({{town::kTownMapName, bytes, false}}))) return false;
        t.zip = std::make_unique<DRZipFile>(path.c_str());
        GLBspLoader loader(*t.zip, 2.5f, nullptr);
        t.level.reset(loader.load(town::kTownMapName));
        if (!t.level && loader.failure()) t.error = loader.failure();
        return t.level != nullptr;
    }();
    (void)loaded;
    return t;
}

// Rays between random street places, at a character's height.
void BM_SightRays(benchmark::State& state) {
    Town& t = town();
    if (!t.level) {
        // A failed write of the archive leaves error empty, hence the general text.
        state.SkipWithError(t.error.empty() ? "no town level" : t.error.c_str());
        return;
    }
    const std::vector<Pair> pairs = randomPairs(4096);
    AIHuman eye;
    eye.level = t.level.get();
    size_t i = 0;
    int clear = 0;
    for (auto _ : state) {
        const Pair& p = pairs[i++ % pairs.size()];
        clear += eye.hasLineOfSightBetween(p.from->x, 30, p.from->z, p.goal->x, 30, p.goal->z);
    }
    state.counters["rays/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // The average result per ray: 1 would mean that no ray was blocked.
    state.counters["clear"] = double(clear) / double(state.iterations());
}
BENCHMARK(BM_SightRays);

}  // namespace

BENCHMARK_MAIN();
