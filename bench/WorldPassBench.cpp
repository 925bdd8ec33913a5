// Frames of the world pass at 640 x 480 on three real maps (Debian's
// OpenArena data), each seen from its first spawn point, and the visibility
// walk of those frames alone: what is left of a frame is the GL calls.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/DRZipFile.h"
#include "core/GLTexture.h"
#include "platform/Headless.h"
#include "tests/support/Offscreen.h"
#include "tests/support/RendererWindow.h"
#include "tests/world/RealMaps.h"
#include "tests/world/SpawnView.h"
#include "world/GLBsp.h"
#include "world/GLBspLoader.h"
#include "world/GLWorld.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
const char* const kMaps[] = {"maps/oa_dm1.bsp", "maps/ctf_inyard.bsp", "maps/q3dm6ish.bsp"};

// One map loaded into a world, the renderer's camera at its first spawn point.
class Scene {
public:
    explicit Scene(const char* mapName) {
        if (!context_.ok()) return;
        pf::headless::setUnscriptedBoxHandler([](const pf::headless::BoxRecord&) {});
        window_ = std::make_unique<test::RendererWindow>(kWidth, kHeight);
        for (const realmaps::MapEntry& map : realmaps::allMaps()) {
            if (map.name != mapName) continue;
            DRZipFile zip(map.archive.c_str());
            realmaps::Spawn spawn;
            if (!realmaps::readSpawn(zip, map.name.c_str(), spawn)) return;
            GLBspLoader loader(zip, 2.5f, nullptr);
            level_ = loader.load(map.name.c_str());
            if (!level_) return;
            level_->showBareMeshes = level_->showBarePatches = 1;
            level_->visible = 1;
            const uint8_t grey[12] = {110, 110, 110, 110, 110, 110, 110, 110, 110, 110, 110, 110};
            dmHold(level_->fallbackTexture, new GLTexture(grey, 2, 2, true, false));
            world_.setScenery(level_);
            setFloat4(world_.ambient, 0.2f, 0.2f, 0.2f, 1);
            camera().setPerspective(60, 3, 12000);
            spawn.placeEye(camera());
            return;
        }
    }
    ~Scene() { world_.clear(); }

    bool ok() const { return level_ != nullptr; }
    GLCamera& camera() { return *window_->camera; }
    void frame() {
        world_.render(window_->camera);
        glFinish();
    }
    void visibilityWalk() { level_->findVisibleLeaves(window_->camera); }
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
};

void worldPass(benchmark::State& state) {
    Scene scene(kMaps[state.range(0)]);
    if (!scene.ok()) {
        state.SkipWithError("map not installed");
        return;
    }
    scene.frame();
    for (auto _ : state) scene.frame();
    state.SetLabel(kMaps[state.range(0)]);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["leaves"] = scene.visibleLeaves();
}

void visibilityWalk(benchmark::State& state) {
    Scene scene(kMaps[state.range(0)]);
    if (!scene.ok()) {
        state.SkipWithError("map not installed");
        return;
    }
    scene.frame();  // the frustum of the spawn view
    for (auto _ : state) scene.visibilityWalk();
    state.SetLabel(kMaps[state.range(0)]);
}

BENCHMARK(worldPass)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(visibilityWalk)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
