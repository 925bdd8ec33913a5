// The static-mesh loaders on the archives that cost them most for their bytes
// (tools/mesh/CostlyMeshes.h), read from an archive and built on an offscreen
// OSMesa context with each kind: the time of one load, the peak resident
// memory it reached, whether the file was taken or refused, and the meshes
// and materials it gave. One load each, since the costliest take minutes
// without their bounds; run a case alone (--benchmark_filter) for a clean
// peak.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "core/DRZipFile.h"
#include "core/GLApp.h"
#include "core/GLMesh.h"
#include "core/GLObject.h"
#include "tests/support/Offscreen.h"
#include "tools/mesh/CostlyMeshes.h"
#include "world/GLMeshLoader.h"

GLApp* createApplication(const char*) { return nullptr; }

namespace {

// The peak resident size since the last reset, in megabytes.
double peakMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void load(benchmark::State& state, const meshwriter::CostlyMeshMaker* maker, int kind) {
    static test::OffscreenContext context(64, 64);
    const std::string path = "/tmp/sallowmere-mesh-bench-" + std::to_string(getpid()) + ".pk3";
    std::string entry;
    {
        const meshwriter::CostlyMesh made = maker->make();
        entry = made.entry;
        fixtures::writeFile(path, fixtures::makeZip(made.entries));
    }
    DRZipFile zip(path.c_str());
    size_t meshes = 0, materials = 0;
    bool loaded = false;
    resetPeak();
    const double before = peakMegabytes();
    for (auto _ : state) {
        GLObjects* group = loadMesh(zip, entry.c_str(), kind);
        loaded = group != nullptr;
        std::set<GLBasicMaterial*> distinct;
        if (group) {
            for (GLObject* o = group->children.firstObject(); o; o = group->children.nextObject(), ++meshes)
                if (auto* m = dynamic_cast<GLBasicMesh*>(o)) distinct.insert(m->material);
        }
        materials = distinct.size();
        delete group;
    }
    state.counters["peak_mb"] = peakMegabytes();
    state.counters["rise_mb"] = peakMegabytes() - before;
    state.counters["loaded"] = loaded;
    state.counters["meshes"] = double(meshes);
    state.counters["materials"] = double(materials);
    std::remove(path.c_str());
}

const bool kRegistered = [] {
    static const std::vector<meshwriter::CostlyMeshMaker> all = meshwriter::costlyMeshes();
    for (const meshwriter::CostlyMeshMaker& m : all)
        for (int kind : {0, 1}) {
            std::string name = "MeshLoad/" + m.name + "/kind" + std::to_string(kind);
            for (char& c : name)
                if (c == ' ' || c == ',') c = '_';
            benchmark::RegisterBenchmark(name.c_str(), load, &m, kind)->Iterations(1)->Unit(benchmark::kMillisecond);
        }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
