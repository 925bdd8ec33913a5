// Reading strip generator output back as triangles, for the tests, the fuzz
// target and the benchmark: what the groups draw, what the input asked for,
// and how a first-in first-out vertex cache fares on the indices.
#pragma once
#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

#include "core/StripGenerator.h"

namespace test {

struct Triangle {
    int32_t v[3];
    bool operator<(const Triangle& o) const { return std::lexicographical_compare(v, v + 3, o.v, o.v + 3); }
    bool operator==(const Triangle& o) const { return v[0] == o.v[0] && v[1] == o.v[1] && v[2] == o.v[2]; }
};

// The triangle rotated so that its smallest index comes first: the winding stays.
inline Triangle canonical(int32_t a, int32_t b, int32_t c) {
    if (b < a && b < c) return {{b, c, a}};
    if (c < a && c < b) return {{c, a, b}};
    return {{a, b, c}};
}

inline bool degenerate(int32_t a, int32_t b, int32_t c) { return a == b || b == c || a == c; }

// A row of faces in strip order (face k on vertices k, k + 1, k + 2), every
// face wound the same way round as the first.
inline std::vector<uint16_t> rowTriangles(int faces) {
    std::vector<uint16_t> t;
    for (int k = 0; k < faces; ++k) {
        const uint16_t a = uint16_t(k), b = uint16_t(k + 1), c = uint16_t(k + 2);
        if (k % 2 == 0)
            t.insert(t.end(), {a, b, c});
        else
            t.insert(t.end(), {b, a, c});
    }
    return t;
}

// Every distinct triangle of a list that has three different corners, sorted.
inline std::vector<Triangle> distinctTriangles(const uint16_t* indices, size_t count) {
    std::vector<Triangle> out;
    for (size_t i = 0; i + 2 < count; i += 3)
        if (!degenerate(indices[i], indices[i + 1], indices[i + 2]))
            out.push_back(canonical(indices[i], indices[i + 1], indices[i + 2]));
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The triangles a strip of n indices draws, every other one turned back.
inline void stripTriangles(const uint16_t* s, size_t n, std::vector<Triangle>& out) {
    for (size_t i = 0; i + 2 < n; ++i) {
        const int32_t a = s[i], b = s[i + 1 + (i & 1)], c = s[i + 2 - (i & 1)];
        if (!degenerate(a, b, c)) out.push_back(canonical(a, b, c));
    }
}

// Everything the groups draw, sorted; restart < 0 when strips are not restarted.
inline std::vector<Triangle> unstitch(const StripGroup* groups, int count, int32_t restart = -1) {
    std::vector<Triangle> out;
    for (int g = 0; g < count; ++g) {
        const StripGroup& group = groups[g];
        if (group.kind == StripGroup::LIST) {
            for (uint32_t i = 0; i + 2 < group.indexCount; i += 3) {
                const uint16_t* t = group.indices + i;
                if (!degenerate(t[0], t[1], t[2])) out.push_back(canonical(t[0], t[1], t[2]));
            }
            continue;
        }
        size_t begin = 0;
        for (size_t i = 0; i <= group.indexCount; ++i) {
            if (i < group.indexCount && int32_t(group.indices[i]) != restart) continue;
            stripTriangles(group.indices + begin, i - begin, out);
            begin = i + 1;
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Misses of a first-in first-out cache of the given size over every index
// the groups send (restart indices left out), per triangle.
inline double fifoMissRatio(const StripGroup* groups, int count, size_t cacheSize, size_t triangles,
                            int32_t restart = -1) {
    std::deque<int32_t> cache;
    size_t misses = 0;
    for (int g = 0; g < count; ++g)
        for (uint32_t i = 0; i < groups[g].indexCount; ++i) {
            const int32_t v = groups[g].indices[i];
            if (v == restart || std::find(cache.begin(), cache.end(), v) != cache.end()) continue;
            ++misses;
            cache.push_back(v);
            if (cache.size() > cacheSize) cache.pop_front();
        }
    return triangles ? double(misses) / double(triangles) : 0.0;
}

}  // namespace test
