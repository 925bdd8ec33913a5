// The level loader on any bytes, read as both layouts from an archive that
// also holds a texture and a lightmap picture; a level that loads answers
// traces, moves and lookups.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/DRZipFile.h"
#include "core/Exception.h"
#include "core/GLApp.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/Offscreen.h"
#include "tools/fixtures/ImageFixtures.h"
#include "tools/fixtures/ZipFixture.h"
#include "world/GLBsp.h"
#include "world/GLBspLoader.h"

// The offscreen context lives to the end: what the GL library keeps of it is not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa\nleak:libgallium\nleak:libLLVM\n"; }

namespace {
const char* const kNames[2] = {"maps/fuzz.bsp", "maps/fuzz.bsx"};

// The reader opens archives by name: they go into a file in memory.
const char* archivePath(const std::vector<uint8_t>& bytes) {
    static int fd = memfd_create("fuzz-level", 0);
    static char path[64];
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size()))
        return nullptr;
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return path;
}

void exercise(GLBsp& level) {
    const GLBspModel& b = level.gridBounds;
    const M3tVectorf centre((b.mins[0] + b.maxs[0]) / 2, (b.mins[2] + b.maxs[2]) / 2, -(b.mins[1] + b.maxs[1]) / 2);
    M3tVectorf points[3] = {centre, centre + M3tVectorf(37, -50, 21), M3tVectorf()};
    if (level.playerStarts.count) points[2] = level.playerStarts[0];
    for (M3tVectorf p : points) {
        level.findLeaf(p.x, p.y, p.z);
        level.isPointVisible(nullptr, p.x, p.y, p.z);
        level.lookupLightCell(p.x, p.y, p.z);
        level.traceRay(p, p + M3tVectorf(300, -400, 100));
        M3tVectorf q = p, v(20, -30, 10);
        level.stepSlideMove(q, v, M3tVectorf(14, 28, 14));
        level.moveBox(q, M3tVectorf(0, 0, 90), M3tVectorf(3, 3, 3));
    }
    for (int32_t i = 0; i < level.leaves.count && i < 64; ++i) level.leafVisible(i % 4 - 1, i);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Once: resetting the backend later would take the context away. No
    // picture here can show a box (TGA only).
    static const bool quiet = (fuzz::quietBoxes(), true);
    static test::OffscreenContext context(8, 8);
    static const std::vector<uint8_t> texture = fixtures::makeTgaTrueColour(2, 2, 24, fixtures::testPattern(2, 2, 3));
    static const std::vector<uint8_t> lightmap = fixtures::makeTgaTrueColour(4, 4, 32, fixtures::testPattern(4, 4, 4));
    if (!quiet || !context.ok()) __builtin_trap();
    const std::vector<uint8_t> bytes(data, data + size);
    const char* path = archivePath(fixtures::makeZip({{kNames[0], bytes, false},
                                                      {kNames[1], bytes, false},
                                                      {"textures/base/wall.tga", texture, false},
                                                      {"maps/fuzz0.tga", lightmap, false}}));
    if (!path) return 0;
    try {
        DRZipFile zip(path);
        for (const char* name : kNames) {
            GLBsp* level = loadBsp(zip, name, 2.5f, nullptr);
            if (level) exercise(*level);
            delete level;
        }
    } catch (Exception&) {
    }
    return 0;
}
