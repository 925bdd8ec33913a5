/*
 * Everything but Sequence rests on hash, which keeps no state: hashUnit scales it to a float,
 * valueNoise blends four such floats from the corners of a lattice cell, and fractalNoise sums
 * octaves of that. Lattice indices are wrapped before they are hashed, so opposite edges of a
 * period share the same corners. Sequence differs in that each result depends on the draws before
 * it.
 */
#include "tools/standin/Noise.h"

#include <cmath>
#include <initializer_list>

namespace standin {
namespace {

float smooth(float t) { return t * t * (3 - 2 * t); }

int wrap(int v, int period) {
    // The remainder keeps the sign of v: -1 with period 4 stays -1 here and is lifted to 3 below.
    if (period <= 0) return v;
    v %= period;
    return v < 0 ? v + period : v;
}

}  // namespace

uint32_t hash(uint32_t seed, int32_t x, int32_t y, int32_t z) {
    uint32_t h = seed * 0x27D4EB2Du;
    for (int32_t v : {x, y, z}) {
        h ^= uint32_t(v) + 0x9E3779B9u + (h << 6) + (h >> 2);
        h ^= h >> 16;
        h *= 0x7FEB352Du;
        h ^= h >> 15;
        h *= 0x846CA68Bu;
        h ^= h >> 16;
    }
    return h;
}

float hashUnit(uint32_t seed, int32_t x, int32_t y, int32_t z) {
    // A float holds 24 bits exactly, so the largest hash cannot round up to 1.
    return float(hash(seed, x, y, z) >> 8) * (1.0f / 16777216.0f);
}

float valueNoise(uint32_t seed, float x, float y, int period) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const float tx = smooth(x - fx), ty = smooth(y - fy);
    auto corner = [&](int dx, int dy) { return hashUnit(seed, wrap(ix + dx, period), wrap(iy + dy, period)); };
    const float top = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * tx;
    const float bottom = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * tx;
    return top + (bottom - top) * ty;
}

float fractalNoise(uint32_t seed, float x, float y, int octaves, int period) {
    float sum = 0, weight = 1, total = 0, scale = 1;
    for (int o = 0; o < octaves; ++o) {
        // A seed of its own keeps each octave from repeating the first one's corner values.
        sum += weight * valueNoise(seed + uint32_t(o) * 101u, x * scale, y * scale, period ? period * int(scale) : 0);
        total += weight;
        weight *= 0.5f;
        scale *= 2;
    }
    return sum / total;
}

uint32_t Sequence::next() {
    // Zero would map to itself for ever, hence the constructor's substitute seed.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
}

float Sequence::unit() { return float(next() >> 8) * (1.0f / 16777216.0f); }

float Sequence::range(float low, float high) { return low + (high - low) * unit(); }

}  // namespace standin
