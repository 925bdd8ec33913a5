// The strip generator on a 100 x 100 grid and, when Debian's Irrlicht media are
// installed, on the triangle lists of two MD2 models: strips, real faces a
// strip, stitched indices a triangle, the miss ratio of a first-in first-out
// vertex cache of 16 and 24 entries, and the time. With meshoptimizer
// installed, its strips of the same lists are measured beside ours.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/StripGenerator.h"
#include "tests/support/Triangles.h"
#ifdef SALLOWMERE_MESHOPT
#include <meshoptimizer.h>
#endif

namespace {

// A triangle list, three indices a triangle. The vertex count is needed only by the meshoptimizer
// calls; our generator takes the indices alone.
struct Mesh {
    std::string name;
    std::vector<uint16_t> indices;
    uint32_t vertices = 0;
};

// Numbers the vertices row by row and splits each cell into two triangles with the same winding.
// With w = 100 the first cell has a = 0, b = 1, d = 100, e = 101 and gives 0 100 1 and 1 100 101.
// Indices are 16 bits wide, so w * h may not exceed 65536.
std::vector<uint16_t> grid(int w, int h) {
    std::vector<uint16_t> t;
    for (int r = 0; r + 1 < h; ++r)
        for (int c = 0; c + 1 < w; ++c) {
            const uint16_t a = uint16_t(r * w + c), b = uint16_t(a + 1), d = uint16_t(a + w), e = uint16_t(d + 1);
            t.insert(t.end(), {a, d, b, b, d, e});
        }
    return t;
}

// The position indices of a gzipped MD2 file's triangles; empty when the file
// is missing or its triangle table does not fit it.
std::vector<uint16_t> md2Triangles(const char* path, uint32_t& vertices) {
    std::vector<uint8_t> bytes;
    if (gzFile f = gzopen(path, "rb")) {
        uint8_t block[1 << 16];
        // gzread gives 0 at the end and -1 on an error, and both end the loop. A file cut short is
        // left to the size checks below.
        for (int n; (n = gzread(f, block, sizeof block)) > 0;) bytes.insert(bytes.end(), block, block + n);
        gzclose(f);
    }
    int32_t header[17];
    if (bytes.size() < sizeof header) return {};
    std::memcpy(header, bytes.data(), sizeof header);
    const int32_t xyz = header[6], tris = header[8], ofsTris = header[13];
    // The sum is made in 64 bits, since a large triangle count times 12 would wrap in 32 and pass
    // the test. A triangle takes 12 bytes: three 16-bit position indices, then three texture
    // coordinate indices, which are skipped.
    if (std::memcmp(bytes.data(), "IDP2", 4) != 0 || tris < 0 || ofsTris < 0 || xyz < 0 ||
        uint64_t(ofsTris) + uint64_t(tris) * 12 > bytes.size())
        return {};
    std::vector<uint16_t> out;
    for (int32_t t = 0; t < tris; ++t)
        for (int c = 0; c < 3; ++c) {
            uint16_t v;
            std::memcpy(&v, bytes.data() + ofsTris + 12 * t + 2 * c, 2);
            // One index out of range rejects the whole model. The caller's vertex count is written
            // only once the list is complete.
            if (v >= xyz) return {};
            out.push_back(v);
        }
    vertices = uint32_t(xyz);
    return out;
}

// Built on the first call and unchanged after, so the registered benchmarks can hold pointers to
// its elements.
const std::vector<Mesh>& meshes() {
    static const std::vector<Mesh> all = [] {
        std::vector<Mesh> m;
        m.push_back({"grid100x100", grid(100, 100), 100 * 100});
        for (const char* name : {"sydney", "faerie"}) {
            Mesh model{name, {}, 0};
            const std::string path = std::string("/usr/share/doc/libirrlicht-dev/media/") + name + ".md2.gz";
            model.indices = md2Triangles(path.c_str(), model.vertices);
            // An empty list would also make the per-triangle figures divide by zero.
            if (!model.indices.empty()) m.push_back(model);
        }
        return m;
    }();
    return all;
}

size_t distinctTriangles(const Mesh& m) { return test::distinctTriangles(m.indices.data(), m.indices.size()).size(); }

// The triangle count must not be zero; only the strip count is guarded. The groups are read here
// and stay the caller's.
void report(benchmark::State& state, size_t strips, size_t indices, size_t triangles, const StripGroup* groups,
            int count, int32_t restart = -1) {
    state.counters["strips"] = double(strips);
    state.counters["faces_per_strip"] = strips ? double(triangles) / double(strips) : 0.0;
    state.counters["indices_per_tri"] = double(indices) / double(triangles);
    state.counters["acmr16"] = test::fifoMissRatio(groups, count, 16, triangles, restart);
    state.counters["acmr24"] = test::fifoMissRatio(groups, count, 24, triangles, restart);
}

// Ours, as a shape stripifies: cache 24, stitched.
void ours(benchmark::State& state, const Mesh* mesh, uint32_t cache) {
    setStripCacheSize(cache);
    StripGroup* groups = nullptr;
    int count = 0;
    for (auto _ : state) {
        // Drops the previous round's groups, none in the first round, so the last round's are
        // still there to be counted after the loop. This release is part of the measured time.
        deleteStripGroups(groups, count);
        buildStrips(mesh->indices.data(), uint32_t(mesh->indices.size()), groups, count, false);
        benchmark::DoNotOptimize(groups);
    }
    size_t indices = 0;
    for (int g = 0; g < count; ++g) indices += groups[g].indexCount;
    // The same run unstitched shows how many strips there are.
    StripGroup* apart = nullptr;
    int pieces = 0;
    // Stitching is a setting outside this function, so it is turned on again straight after the
    // build, before another benchmark runs.
    setStitchStrips(false);
    buildStrips(mesh->indices.data(), uint32_t(mesh->indices.size()), apart, pieces, false);
    setStitchStrips(true);
    size_t strips = 0;
    for (int g = 0; g < pieces; ++g) strips += apart[g].kind == StripGroup::STRIP;
    deleteStripGroups(apart, pieces);
    report(state, strips, indices, distinctTriangles(*mesh), groups, count);
    deleteStripGroups(groups, count);
    setStripCacheSize(16);
}

#ifdef SALLOWMERE_MESHOPT
void anchor(benchmark::State& state, const Mesh* mesh) {
    // Widened to meshoptimizer's index type before the loop, which keeps the conversion out of the
    // time.
    const std::vector<unsigned> list(mesh->indices.begin(), mesh->indices.end());
    std::vector<unsigned> ordered(list.size()), strip(meshopt_stripifyBound(list.size())),
        restarted(meshopt_stripifyBound(list.size()));
    size_t length = 0;
    for (auto _ : state) {
        meshopt_optimizeVertexCacheStrip(ordered.data(), list.data(), list.size(), mesh->vertices);
        length = meshopt_stripify(strip.data(), ordered.data(), ordered.size(), mesh->vertices, 0);
        benchmark::DoNotOptimize(strip.data());
    }
    // Restart index 0 in the timed call joins the strips with degenerate triangles; ~0u here puts
    // a marker between them instead. Two markers mean three strips, hence the count from 1.
    const size_t withRestarts = meshopt_stripify(restarted.data(), ordered.data(), ordered.size(), mesh->vertices, ~0u);
    size_t strips = 1;
    for (size_t i = 0; i < withRestarts; ++i) strips += restarted[i] == ~0u;
    // Only the first length entries were written; the rest of the buffer is spare room up to the
    // bound. The values came from 16-bit indices, so narrowing loses nothing. The group points
    // into this vector, which must outlive the report.
    std::vector<uint16_t> narrow(strip.begin(), strip.begin() + long(length));
    StripGroup group;
    group.indices = narrow.data();
    group.indexCount = uint32_t(narrow.size());
    report(state, strips, length, mesh->indices.size() / 3, &group, 1);
}
#endif

// Initialising this constant registers the benchmarks before main starts, as their number depends
// on which models were found. The value itself carries nothing.
const bool kRegistered = [] {
    for (const Mesh& m : meshes()) {
        benchmark::RegisterBenchmark(("Strips/ours/" + m.name).c_str(), ours, &m, 24u)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Strips/ours-cache16/" + m.name).c_str(), ours, &m, 16u)
            ->Unit(benchmark::kMillisecond);
#ifdef SALLOWMERE_MESHOPT
        benchmark::RegisterBenchmark(("Strips/meshoptimizer/" + m.name).c_str(), anchor, &m)
            ->Unit(benchmark::kMillisecond);
#endif
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
