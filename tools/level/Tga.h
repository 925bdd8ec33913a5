// The smallest picture encoder the engine reads back: an uncompressed
// true-colour TGA (type 2) whose rows are stored in memory order, bottom row
// of the picture first, as the engine's decoder takes them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace level {

// pixels: width x height pixels of RGB (channels 3) or RGBA (channels 4).
// Empty when a size is not 1 to 65535 or channels is neither 3 nor 4.
std::vector<uint8_t> encodeTga(int width, int height, int channels, const uint8_t* pixels);

}  // namespace level
