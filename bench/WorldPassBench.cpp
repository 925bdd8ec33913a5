// Frames of the world pass at 640 x 480 on three real maps (Debian's
// OpenArena data, textured from its texture archive) and on the stand-in town,
// each seen from its first spawn point, the level drawn from its buffer
// objects and from client memory; and the visibility walk of those frames
// alone. Each frame reports its time, the CPU time of the submission (up to
// the last GL call, before glFinish), the level's draw calls, its batches and
// the texture states among them (the fewest batches the frame could have),
// the GL draw and state-setting calls of the whole pass a frame, and the
// fragments that passed the depth test per pixel of the view (an occlusion
// query over one frame: how often each pixel was shaded and written), and the
// CPU time of all the process's threads a frame (the rasteriser's included).
//
// world_bench draws on an offscreen OSMesa context; world_bench_window the
// same in a real window through GLX (run it under xvfb-run).
//
// The rasteriser's threads are set by LP_NUM_THREADS before the run; freed
// memory is kept as the program keeps it (pf::keepFreedMemory) unless
// --no-keep-freed-memory is given.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/GLCallCounter.h"
#include "core/DRZipFile.h"
#include "core/GLRenderer.h"
#include "core/GLTexture.h"
#include "platform/Headless.h"
#include "platform/Memory.h"
#include "tests/support/Offscreen.h"
#include "tests/support/RendererWindow.h"
#include "tests/world/RealMaps.h"
#include "tests/world/SpawnView.h"
#include "world/GLBsp.h"
#include "world/GLBspBatches.h"
#include "world/GLBspBuffers.h"
#include "world/GLBspLoader.h"
#include "world/GLWorld.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

struct Place {
    const char* label;
    const char* map;
};
// The town last: its archive is the stand-in the build writes.
const Place kPlaces[] = {{"oa_dm1", "maps/oa_dm1.bsp"},
                         {"ctf_inyard", "maps/ctf_inyard.bsp"},
                         {"q3dm6ish", "maps/q3dm6ish.bsp"},
                         {"town", "maps/kob_full_map.bsp"}};
constexpr int kTown = 3;

std::string textureArchive() { return std::string(realmaps::folder()) + "/baseoa/pak4-textures.pk3"; }

// One level loaded into a world as the game sets it up, the renderer's camera
// at its first spawn point.
class Scene {
public:
    explicit Scene(int place) {
        if (!context_.ok()) return;
#ifndef SALLOWMERE_WORLD_BENCH_WINDOW
        pf::headless::setUnscriptedBoxHandler([](const pf::headless::BoxRecord&) {});
#endif
        window_ = std::make_unique<test::RendererWindow>(kWidth, kHeight);
        bench::countExtensionCalls();
        realmaps::Spawn spawn;
        if (place == kTown) {
            DRZipFile zip(SALLOWMERE_STANDIN_ARCHIVE);
            level_ = loadBsp(zip, kPlaces[place].map, 2.5f, nullptr);
            if (!level_ || level_->playerStarts.count == 0) return;
            spawn.origin = level_->playerStarts.data[0];
            dmHold(level_->fallbackTexture,
                   zip.loadTexture("textures/kob_draxo/asphalt.jpg", true, true, GL_TEXTURE_2D));
        } else {
            if (!std::filesystem::exists(textureArchive())) return;
            for (const realmaps::MapEntry& map : realmaps::allMaps()) {
                if (map.name != kPlaces[place].map) continue;
                DRZipFile zip(map.archive.c_str());
                DRZipFile textures(textureArchive().c_str());
                if (!realmaps::readSpawn(zip, map.name.c_str(), spawn)) return;
                level_ = loadBsp(zip, map.name.c_str(), 2.5f, &textures);
                break;
            }
            if (!level_) return;
            const uint8_t grey[12] = {110, 110, 110, 110, 110, 110, 110, 110, 110, 110, 110, 110};
            dmHold(level_->fallbackTexture, new GLTexture(grey, 2, 2, true, false));
        }
        level_->showBareMeshes = level_->showBarePatches = 1;
        level_->visible = 1;
        world_.setScenery(level_);
        setFloat4(world_.ambient, 0.2f, 0.2f, 0.2f, 1);
        camera().setPerspective(60, 3, 12000);
        spawn.placeEye(camera());
        buffers_ = gHasVertexBufferObject;
    }
    ~Scene() {
        gHasVertexBufferObject = buffers_;
        world_.clear();
    }

    bool ok() const { return level_ != nullptr; }
    bool hasBuffers() const { return level_->buffers != nullptr; }
    void useBuffers(bool on) { gHasVertexBufferObject = on && buffers_; }
    GLCamera& camera() { return *window_->camera; }
    // The frame; returns the seconds up to the last GL call of the pass.
    double frame() {
        const auto start = std::chrono::steady_clock::now();
        world_.render(window_->camera);
        const auto submitted = std::chrono::steady_clock::now();
        glFinish();
        return std::chrono::duration<double>(submitted - start).count();
    }
    void visibilityWalk() { level_->findVisibleLeaves(window_->camera); }
    int drawCalls() const { return level_->drawCalls; }
    // The states of the last frame's batches (one-pass frames from the buffers).
    int batchStates() const {
        if (!level_->buffers || !gHasVertexBufferObject) return 0;
        const GLBspBatches& b = level_->buffers->batches();
        int n = 0;
        for (int i = 0; i < b.batchCount(); ++i) {
            bool seen = false;
            for (int j = 0; j < i && !seen; ++j) seen = b.batch(j).state == b.batch(i).state;
            n += !seen;
        }
        return n;
    }
    // The batches of the last frame (one-pass frames from the buffers).
    int batches() const {
        return level_->buffers && gHasVertexBufferObject ? level_->buffers->batches().batchCount() : 0;
    }
    // The fragments one frame wrote, per pixel of the view; 0 without occlusion queries.
    double writtenPerPixel() {
        return double(test::fragmentsWritten([this] { frame(); })) / (double(kWidth) * kHeight);
    }
    int visibleLeaves() const {
        int n = 0;
        for (int s = 0; s < level_->leafOrder.count; ++s) n += level_->leafOrder[s] > 0;
        return n;
    }

private:
    test::OffscreenContext context_{kWidth, kHeight};
    std::unique_ptr<test::RendererWindow> window_;
    GLWorld world_;
    GLBsp* level_ = nullptr;  // the world's
    bool buffers_ = false;
};

// The CPU time of every thread of the process, the rasteriser's with the rest:
// steadier than the frame's time on a busy machine.
double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Arguments: the place, then 1 to draw from the buffers, 0 from client memory.
void worldPass(benchmark::State& state) {
    const int place = int(state.range(0));
    const bool buffers = state.range(1) != 0;
    Scene scene(place);
    if (!scene.ok()) {
        state.SkipWithError("level not found");
        return;
    }
    if (buffers && !scene.hasBuffers()) {
        state.SkipWithError("no buffer objects");
        return;
    }
    scene.useBuffers(buffers);
    scene.frame();
    double submit = 0;
    const double cpuStart = processSeconds();
    const bench::GLCallCounts callsStart = bench::glCallCounts();
    for (auto _ : state) submit += scene.frame();
    const bench::GLCallCounts calls = bench::glCallCounts() - callsStart;
    const double cpu = processSeconds() - cpuStart;
    state.SetLabel(std::string(kPlaces[place].label) + (buffers ? " buffers" : " client"));
    const double frames = double(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["submit_ms"] = submit * 1000 / frames;
    state.counters["cpu_ms"] = cpu * 1000 / frames;
    state.counters["draws"] = scene.drawCalls();
    state.counters["gl_draws"] = double(calls.draws) / frames;
    state.counters["state_calls"] = double(calls.states) / frames;
    state.counters["leaves"] = scene.visibleLeaves();
    if (buffers) state.counters["states"] = scene.batchStates();
    if (buffers) state.counters["batches"] = scene.batches();
    state.counters["written"] = scene.writtenPerPixel();
}

void visibilityWalk(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    if (!scene.ok()) {
        state.SkipWithError("level not found");
        return;
    }
    scene.frame();  // the frustum of the spawn view
    for (auto _ : state) scene.visibilityWalk();
    state.SetLabel(kPlaces[state.range(0)].label);
}

BENCHMARK(worldPass)
    ->ArgsProduct({{0, 1, 2, kTown}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(visibilityWalk)->DenseRange(0, kTown)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    bool keep = true;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-keep-freed-memory") == 0)
            keep = false;
        else
            args.push_back(argv[i]);
    }
    if (keep) pf::keepFreedMemory();
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::AddCustomContext("freed memory", keep ? "kept" : "returned");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
