/*
 * Writes an 18-byte header and then the pixels in the order given, with red and blue exchanged
 * because TGA stores blue first. Header fields not set here stay zero.
 */
#include "tools/level/Tga.h"

namespace level {

std::vector<uint8_t> encodeTga(int width, int height, int channels, const uint8_t* pixels) {
    if (width < 1 || width > 65535 || height < 1 || height > 65535 || (channels != 3 && channels != 4) || !pixels)
        return {};
    const size_t pixelCount = size_t(width) * size_t(height);
    std::vector<uint8_t> out(18 + pixelCount * size_t(channels), 0);
    out[2] = 2;
    // Sizes are stored low byte first: a width of 300 becomes 44, 1.
    out[12] = uint8_t(width & 0xff);
    out[13] = uint8_t(width >> 8);
    out[14] = uint8_t(height & 0xff);
    out[15] = uint8_t(height >> 8);
    out[16] = uint8_t(channels * 8);
    uint8_t* dst = out.data() + 18;
    for (size_t i = 0; i < pixelCount; ++i, pixels += channels, dst += channels) {
        dst[0] = pixels[2];
        dst[1] = pixels[1];
        dst[2] = pixels[0];
        if (channels == 4) dst[3] = pixels[3];
    }
    return out;
}

}  // namespace level
