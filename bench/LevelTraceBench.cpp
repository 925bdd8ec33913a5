// Traces on a real map (Debian's OpenArena data): rays and player-sized boxes
// along random segments between spawn points; and the time to load each map.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/DRZipFile.h"
#include "core/GLApp.h"
#include "platform/Headless.h"
#include "tests/support/Offscreen.h"
#include "tests/world/RealMaps.h"
#include "world/GLBsp.h"
#include "world/GLBspLoader.h"

namespace {
constexpr int kSegments = 4096;

struct Segment {
    M3tVectorf start, end;
};

struct TraceMap {
    std::unique_ptr<GLBsp> level;
    std::vector<Segment> segments;
    std::string name;
};

// One context for the whole run, made by the first call, which is main's check before any map is
// loaded.
test::OffscreenContext& context() {
    static test::OffscreenContext c(16, 16);
    return c;
}

// The first map with at least eight spawn points, and fixed random pairs of them.
TraceMap& traceMap() {
    // Searched for once, on the first trace benchmark, and shared by both. When no map fits, level
    // stays null and BM_Trace reports it.
    static TraceMap map = [] {
        TraceMap m;
        for (const realmaps::MapEntry& entry : realmaps::allMaps()) {
            DRZipFile zip(entry.archive.c_str());
            if (!zip.readEntry(entry.name.c_str())) continue;
            const std::vector<M3tVectorf> spawns = realmaps::spawnPoints(zip.entryData, zip.entrySize);
            // The spawn points are in a vector of their own by now, so the entry can be closed
            // before loadBsp reads it again from the same archive.
            zip.closeEntry(true);
            if (spawns.size() < 8) continue;
            m.level.reset(loadBsp(zip, entry.name.c_str(), 2.5f, nullptr));
            if (!m.level) continue;
            // The fixed seed gives the same segments for the same map in each run. The two ends
            // are drawn independently and may be the same point.
            std::mt19937 random(7);
            std::uniform_int_distribution<size_t> pick(0, spawns.size() - 1);
            for (int i = 0; i < kSegments; ++i) m.segments.push_back({spawns[pick(random)], spawns[pick(random)]});
            m.name = entry.name;
            break;
        }
        return m;
    }();
    return map;
}

// Box is known at compile time, so choosing between the two traces need not cost anything in the
// timed loop.
template <bool Box>
void BM_Trace(benchmark::State& state) {
    TraceMap& map = traceMap();
    if (!map.level) {
        state.SkipWithError("no real map with spawn points");
        return;
    }
    const M3tVectorf player(14, 28, 14);
    size_t i = 0, hits = 0, traces = 0;
    for (auto _ : state) {
        const Segment& s = map.segments[i++ % map.segments.size()];
        if (Box)
            map.level->traceBox(s.start, s.end, player);
        else
            map.level->traceRay(s.start, s.end);
        // Both kinds of trace leave their result in level->trace; a fraction below 1 means that
        // the way was blocked before the end.
        hits += map.level->trace.fraction < 1.0f;
        ++traces;
    }
    state.SetItemsProcessed(int64_t(traces));
    // The divisor falls back to 1, so that no traces give 0 rather than a division by zero.
    state.counters["blocked"] = benchmark::Counter(double(hits) / double(traces ? traces : 1));
    state.SetLabel(map.name);
}
BENCHMARK_TEMPLATE(BM_Trace, false)->Name("TraceRay");
BENCHMARK_TEMPLATE(BM_Trace, true)->Name("TraceBox");

void BM_Load(benchmark::State& state, const realmaps::MapEntry& entry) {
    // Opened outside the loop: an iteration times the loading and the destruction of the level,
    // but not the opening of the archive.
    DRZipFile zip(entry.archive.c_str());
    for (auto _ : state) {
        std::unique_ptr<GLBsp> level(loadBsp(zip, entry.name.c_str(), 2.5f, nullptr));
        if (!level) state.SkipWithError("the map does not load");
    }
}

}  // namespace

int main(int argc, char** argv) {
    pf::headless::setUnscriptedBoxHandler([](const pf::headless::BoxRecord&) {});  // pictures that fail to decode
    if (!context().ok()) return 1;
    static const std::vector<realmaps::MapEntry> maps = realmaps::allMaps();
    // The cases depend on the maps found, so they are registered at run time. An archive
    // x/pak0.pk3 with the entry maps/a.bsp becomes "Load/pak0/maps/a.bsp".
    for (const realmaps::MapEntry& entry : maps)
        benchmark::RegisterBenchmark(
            ("Load/" + std::filesystem::path(entry.archive).stem().string() + "/" + entry.name).c_str(), BM_Load, entry)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
