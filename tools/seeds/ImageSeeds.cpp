// Seeds of the archive reader and the picture decoders.
#include <png.h>

#include "tools/fixtures/ImageFixtures.h"
#include "tools/fixtures/ZipFixture.h"
#include "tools/seeds/Seeds.h"

namespace seeds {
namespace {
using fixtures::testPattern;
}  // namespace

namespace {
// Colours wrap modulo 256, so n may be large: at i = 9 blue is 279 - 256 = 23, and from i = 52
// green would be negative and wraps too.
std::vector<fixtures::Rgb> palette(int n) {
    std::vector<fixtures::Rgb> p;
    for (int i = 0; i < n; ++i) p.push_back({uint8_t(i * 9), uint8_t(255 - i * 5), uint8_t(i * 31)});
    return p;
}

}  // namespace

// The last argument of testPattern is the number of bytes per pixel and has to match the colour
// type and depth: 1 for grey, 4 for RGBA, 6 for three 16-bit channels.
Seeds pngSeeds() {
    Seeds s;
    s.push_back({"grey.png", fixtures::makePng(5, 4, PNG_COLOR_TYPE_GRAY, 8, testPattern(5, 4, 1))});
    s.push_back({"rgb.png", fixtures::makePng(5, 4, PNG_COLOR_TYPE_RGB, 8, testPattern(5, 4, 3))});
    s.push_back({"rgba.png", fixtures::makePng(5, 4, PNG_COLOR_TYPE_RGB_ALPHA, 8, testPattern(5, 4, 4))});
    s.push_back({"greyalpha.png", fixtures::makePng(5, 4, PNG_COLOR_TYPE_GRAY_ALPHA, 8, testPattern(5, 4, 2))});
    std::vector<uint8_t> indices = testPattern(6, 3, 1);
    // Keeps each index inside the eight-colour palette used below.
    for (auto& i : indices) i %= 8;
    s.push_back({"palette.png", fixtures::makePng(6, 3, PNG_COLOR_TYPE_PALETTE, 8, indices, palette(8))});
    // Gives three values for eight colours. PNG lets the transparency list be shorter than the
    // palette, and the remaining entries count as opaque.
    s.push_back(
        {"palette-trns.png", fixtures::makePng(6, 3, PNG_COLOR_TYPE_PALETTE, 8, indices, palette(8), {0, 128, 255})});
    s.push_back({"interlaced.png", fixtures::makePng(9, 9, PNG_COLOR_TYPE_RGB, 8, testPattern(9, 9, 3), {}, {}, true)});
    // s[1] is rgb.png, so a seed inserted ahead of it would change what is cut here.
    s.push_back({"cut-text.png", fixtures::pngWithCutChunk(s[1].second, "tEXt", 0x7FFFFFFF)});
    s.push_back({"deep.png", fixtures::makePng(3, 2, PNG_COLOR_TYPE_RGB, 16, testPattern(3, 2, 6))});
    return s;
}

Seeds jpegSeeds() {
    Seeds s;
    s.push_back({"colour.jpg", fixtures::makeJpeg(16, 8, 3, testPattern(16, 8, 3))});
    s.push_back({"grey.jpg", fixtures::makeJpeg(9, 7, 1, testPattern(9, 7, 1))});
    s.push_back({"progressive.jpg", fixtures::makeJpeg(17, 9, 3, testPattern(17, 9, 3), 80, true)});
    // s.back() is still progressive.jpg here, because the argument is built before the new seed is
    // appended.
    s.push_back({"huge-header.jpg", fixtures::withJpegSize(s.back().second, 8192, 8192)});
    return s;
}

Seeds tgaSeeds() {
    Seeds s;
    // The first 40 of the 96 bytes are equal and the rest count upwards. Read as 32-bit pixels
    // that is 10 equal ones followed by 14 that differ, so the data has both a long run and a
    // stretch without repeats.
    std::vector<uint8_t> runs(4 * 6 * 4, 200);
    for (size_t i = 40; i < runs.size(); ++i) runs[i] = uint8_t(i);
    s.push_back({"true24.tga", fixtures::makeTgaTrueColour(4, 3, 24, testPattern(4, 3, 3))});
    s.push_back({"true32.tga", fixtures::makeTgaTrueColour(4, 3, 32, testPattern(4, 3, 4))});
    // 4 * 6 pixels of 3 bytes need only the first 72 bytes.
    s.push_back({"rle24.tga", fixtures::makeTgaRle(4, 6, 24, std::vector<uint8_t>(runs.begin(), runs.begin() + 72))});
    s.push_back({"rle32.tga", fixtures::makeTgaRle(4, 6, 32, runs)});
    // With 256 colours any byte of the pattern is a valid index.
    s.push_back({"mapped.tga", fixtures::makeTgaColourMapped(5, 2, palette(256), testPattern(5, 2, 1))});
    // s[2] is rle24.tga; keep the order of the seeds above.
    s.push_back({"topleft-id.tga", fixtures::withTgaLayout(s[2].second, "seed", true)});
    return s;
}

Seeds zipSeeds() {
    using fixtures::ZipEntry;
    // Mixes both values of the entry flag, folders, upper-case letters and an entry with no bytes
    // in one archive.
    std::vector<ZipEntry> entries = {
        {"Textures/Wall.TGA", fixtures::makeTgaTrueColour(2, 2, 24, testPattern(2, 2, 3)), false},
        {"images/font.png", fixtures::makePng(4, 4, PNG_COLOR_TYPE_GRAY, 8, testPattern(4, 4, 1)), true},
        {"empty.txt", {}, true},
        {"maps/town.bsp", fixtures::bytesOf("IBSP a map that is only text, repeated, repeated, repeated"), true},
    };
    Seeds s;
    s.push_back({"mixed.zip", fixtures::makeZip(entries)});
    s.push_back({"stored.zip", fixtures::makeZip({{"a.txt", fixtures::bytesOf("stored bytes"), false}})});
    // Names that fill minizip's buffers and more.
    s.push_back(
        {"long-names.zip", fixtures::makeZip({{std::string(256, 'n'), fixtures::bytesOf("a"), true},
                                              {std::string(300, 'm') + ".png", fixtures::bytesOf("b"), false}})});
    return s;
}

}  // namespace seeds
