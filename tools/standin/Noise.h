// Deterministic noise for the pictures: the same seed gives the same picture
// on every machine, and every pattern can wrap around its own period so that
// a texture tiles without seams.
#pragma once
#include <cstdint>

namespace standin {

// A well-mixed 32-bit hash of up to three integers and a seed.
uint32_t hash(uint32_t seed, int32_t x, int32_t y = 0, int32_t z = 0);
// The hash as a float in [0, 1).
float hashUnit(uint32_t seed, int32_t x, int32_t y = 0, int32_t z = 0);

// Smooth value noise in [0, 1] on a lattice of unit cells, wrapping every
// period cells on both axes (0 for no wrap).
float valueNoise(uint32_t seed, float x, float y, int period = 0);
// Octaves of value noise, each of twice the frequency and half the weight of
// the one before; the period doubles with the frequency so that the sum wraps
// where the first octave does. Result in [0, 1].
float fractalNoise(uint32_t seed, float x, float y, int octaves, int period = 0);

// A small generator for layouts (window rows, rain streaks): xorshift.
class Sequence {
public:
    explicit Sequence(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    uint32_t next();
    float unit();                        // [0, 1)
    float range(float low, float high);  // [low, high)

private:
    uint32_t state_;
};

}  // namespace standin
