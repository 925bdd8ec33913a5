// The strip generator on any triangle list. The first four bytes pick the
// settings; the rest are the indices, one byte each (a crowded mesh) or two.
// Whatever the input, validation must pass, every index written must be an
// input vertex or the restart index, and the groups must draw every distinct
// input triangle exactly once, with its winding.
#include <cstdint>
#include <vector>

#include "core/StripGenerator.h"
#include "tests/support/Triangles.h"

namespace {
constexpr size_t kMaxTriangles = 4096;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint8_t cache = data[0], flags = data[1], minSize = data[2], layout = data[3];
    data += 4, size -= 4;
    const bool wide = layout & 1;
    std::vector<uint16_t> indices;
    std::vector<bool> used(65536, false);
    const size_t step = wide ? 2 : 1;
    for (size_t i = 0; i + step <= size && indices.size() < 3 * kMaxTriangles; i += step) {
        const uint16_t v = wide ? uint16_t(data[i] | data[i + 1] << 8) : uint16_t(data[i] % (1 + (layout >> 1)));
        indices.push_back(v);
        used[v] = true;
    }
    indices.resize(indices.size() / 3 * 3);

    int32_t restart = -1;
    if (flags & 2) {
        restart = 65535;
        while (restart > 0 && used[size_t(restart)]) --restart;
        if (used[size_t(restart)]) restart = -1;
    }
    setStripCacheSize(cache % 40);
    setStitchStrips(flags & 1);
    if (restart >= 0)
        enableStripRestart(uint32_t(restart));
    else
        disableStripRestart();
    setStripListsOnly(flags & 4);
    setMinStripSize(minSize % 24);

    StripGroup* groups = nullptr;
    int count = 0;
    if (!buildStrips(indices.data(), uint32_t(indices.size()), groups, count, true)) __builtin_trap();
    for (int g = 0; g < count; ++g) {
        if (groups[g].kind == StripGroup::FAN) __builtin_trap();
        for (uint32_t i = 0; i < groups[g].indexCount; ++i) {
            const uint16_t v = groups[g].indices[i];
            if (!used[v] && int32_t(v) != restart) __builtin_trap();
        }
    }
    if (test::unstitch(groups, count, restart) != test::distinctTriangles(indices.data(), indices.size()))
        __builtin_trap();
    deleteStripGroups(groups, count);
    return 0;
}
