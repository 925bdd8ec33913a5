/*
 * Paints square colour textures for level surfaces, picking the material from words found in the
 * texture's name. levelTexture hashes the name into a seed and passes it to a painter, so walls of
 * one material but different names vary while a given name repeats its picture. The painters work
 * pixel by pixel: they find which brick, board or tile a pixel belongs to, give it a tone hashed
 * from that piece, and mostly finish with weathered for grain and stains. Asphalt is the
 * exception, coming from asphaltPicture without a seed.
 */
#include "tools/standin/LevelTextures.h"

#include <algorithm>
#include <cmath>

#include "tools/standin/Noise.h"
#include "tools/standin/Pictures.h"

namespace standin {
namespace {

// The pattern sizes used below divide this, so that pieces meet across opposite edges when the
// texture repeats.
constexpr int kSize = 256;

bool has(const std::string& name, const char* word) { return name.find(word) != std::string::npos; }

// FNV-1a over the name's bytes, wrapping at 32 bits. Changing the hash would change the look of
// every seeded texture.
uint32_t seedOf(const std::string& name) {
    uint32_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
}

// Grain and stains over a base colour, wrapping at the picture's edge.
Colour weathered(const Colour& base, uint32_t seed, int x, int y, float grain, float stains) {
    // Stains vary over cells of 32 pixels, 8 of them across the picture. Subtracting a half lets
    // noise between 0 and 1 darken as well as brighten, keeping the base colour in the middle.
    const float n = fractalNoise(seed, float(x) / 32, float(y) / 32, 4, kSize / 32) - 0.5f;
    // Another seed, so that the single-pixel grain does not follow the stains.
    const float g = hashUnit(seed + 1, x, y) - 0.5f;
    return scaled(base, 1 + stains * n + grain * g);
}

// Courses of blocks laid with half offsets: bricks or stones, each block's
// colour varied, the joints darker. Sizes must divide the picture.
Canvas masonry(uint32_t seed, int blockWidth, int blockHeight, const Colour& block, const Colour& joint, int jointWidth,
               float variation) {
    Canvas c(kSize, kSize, 3);
    const int perRow = kSize / blockWidth;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Odd rows shift by half a block. An even number of rows is needed for the offset to
            // carry on across the bottom edge, as with 256 / 32 = 8.
            const int row = y / blockHeight, shift = (row % 2) * blockWidth / 2;
            // Wrapping before the division gives both halves of a block cut by the side edge one
            // column, and so one tone. With blocks 64 wide, x = 230 in row 1 becomes 262 % 256 =
            // 6, column 0, the same as x = 0.
            const int bx = (x + shift) % kSize, column = (bx / blockWidth) % perRow;
            const int inX = bx % blockWidth, inY = y % blockHeight;
            // Joints take the left and top pixels of each block; the neighbours supply the other
            // two sides.
            const bool isJoint = inX < jointWidth || inY < jointWidth;
            const float tone = 1 + variation * (hashUnit(seed, column, row) - 0.5f);
            const Colour base = isJoint ? joint : scaled(block, tone);
            c.set(x, y, weathered(base, seed, x, y, 0.08f, isJoint ? 0.1f : 0.18f));
        }
    return c;
}

// Boards running across the picture, each with its own tone and grain; the
// board height must divide the picture.
Canvas boards(uint32_t seed, int boardHeight, const Colour& wood, float variation) {
    Canvas c(kSize, kSize, 3);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int board = y / boardHeight;
            // Board ends at a different place on each board, never at the picture's edge.
            const int end = 16 + int(hashUnit(seed, board) * (kSize - 32));
            const bool gap = y % boardHeight == 0 || (x + end) % kSize == 0;
            // Sampled sixteen times more finely down than across, which stretches the noise into
            // streaks along the board.
            const float grain = fractalNoise(seed + 3, float(x) / 64, float(y) / 4, 3, kSize / 64) - 0.5f;
            const float tone = 1 + variation * (hashUnit(seed + 2, board) - 0.5f) + 0.25f * grain;
            c.set(x, y, gap ? scaled(wood, 0.45f) : scaled(wood, tone));
        }
    return c;
}

Canvas plaster(uint32_t seed, const Colour& colour, float stains) {
    Canvas c(kSize, kSize, 3);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) c.set(x, y, weathered(colour, seed, x, y, 0.05f, stains));
    return c;
}

Canvas roofTiles(uint32_t seed) {
    Canvas c(kSize, kSize, 3);
    const Colour tile = rgb(132, 58, 44);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int row = y / 16, shift = (row % 2) * 8;
            const int column = ((x + shift) % kSize) / 16;
            // Each tile darkens towards its lower edge, where the next row overlaps it.
            const float down = float(y % 16) / 16;
            const bool edge = (x + shift) % 16 == 0;
            // The square keeps most of the tile bright and gathers the shade low down: the factor
            // falls from 1.05 in the top row to about 0.74 in the last.
            const float tone = (1 + 0.2f * (hashUnit(seed, column, row) - 0.5f)) * (1.05f - 0.35f * down * down);
            c.set(x, y, weathered(edge ? scaled(tile, 0.5f) : scaled(tile, tone), seed, x, y, 0.06f, 0.2f));
        }
    return c;
}

Canvas wallpaper(uint32_t seed) {
    Canvas c(kSize, kSize, 3);
    const Colour paper = rgb(206, 194, 160), stripe = rgb(176, 150, 118);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int u = x % 32;
            // Every 32 pixels hold a stripe 3 wide at the start and one 2 wide at columns 15 and
            // 16.
            const Colour base = u < 3 || (u > 14 && u < 17) ? stripe : paper;
            c.set(x, y, weathered(base, seed, x, y, 0.04f, 0.08f));
        }
    return c;
}

Canvas counter(uint32_t seed) {
    // A board as high as the picture with no variation gives a single sheet of wood grain to work
    // over.
    Canvas c = boards(seed, kSize, rgb(86, 48, 26), 0);
    // Panels framed by lighter rails.
    for (int x = 0; x < kSize; ++x)
        for (int y = 0; y < kSize; ++y) {
            // Panels are 64 by 128, so four across and two down. Their left and top 6 pixels
            // become the rail and the next 2 a dark line inside it; the rail is tested first so
            // that it stays unbroken at the corners.
            const int u = x % 64, v = y % 128;
            if (u < 6 || v < 6)
                c.set(x, y, scaled(c.get(x, y), 1.35f));
            else if (u < 8 || v < 8)
                c.set(x, y, scaled(c.get(x, y), 0.6f));
        }
    return c;
}

Canvas gravel(uint32_t seed) {
    Canvas c(kSize, kSize, 3);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Halving the coordinates makes stones of 2 by 2 pixels. The same value picks the
            // shade and, above 0.93, swaps the darkest stones for pale ones.
            const float stone = hashUnit(seed, x / 2, y / 2);
            Colour base = mix(rgb(176, 158, 122), rgb(140, 128, 104), stone);
            if (stone > 0.93f) base = rgb(212, 204, 190);
            c.set(x, y, weathered(base, seed, x, y, 0.1f, 0.15f));
        }
    return c;
}

Canvas sportsFloor(uint32_t seed) {
    Canvas c = boards(seed, 16, rgb(200, 160, 106), 0.15f);
    // Painted after the boards, so the band covers their grain and end joints in a flat colour.
    for (int y = 120; y < 126; ++y)
        for (int x = 0; x < kSize; ++x) c.set(x, y, rgb(190, 40, 40));
    return c;
}

}  // namespace

// Words match anywhere in the name, with case mattering, and the first match wins. Narrow words
// must therefore stay above broad ones: pub_floor would get the plain boards if floor were tested
// first, and a name with both gym and floor gets the sports floor.
Canvas levelTexture(const std::string& name) {
    const uint32_t seed = seedOf(name);
    if (has(name, "asphalt")) return asphaltPicture();
    if (has(name, "town_wall")) return masonry(seed, 64, 32, rgb(128, 118, 100), rgb(84, 78, 70), 3, 0.25f);
    if (has(name, "house_wall")) {
        // The last character picks the variant: 2 for yellowish brick, 3 for plaster, anything
        // else for red brick.
        const char last = name.empty() ? '1' : name.back();
        if (last == '2') return masonry(seed, 32, 16, rgb(190, 158, 96), rgb(150, 140, 124), 2, 0.2f);
        if (last == '3') return plaster(seed, rgb(196, 184, 164), 0.25f);
        return masonry(seed, 32, 16, rgb(150, 62, 44), rgb(160, 150, 136), 2, 0.3f);
    }
    if (has(name, "pub_wall")) return masonry(seed, 32, 16, rgb(86, 40, 34), rgb(60, 52, 48), 2, 0.25f);
    if (has(name, "roof")) return roofTiles(seed);
    if (has(name, "interior_wall") || has(name, "wallpaper")) return wallpaper(seed);
    if (has(name, "ceiling")) return plaster(seed, rgb(226, 222, 210), 0.06f);
    if (has(name, "counter") || has(name, "bar")) return counter(seed);
    if (has(name, "club")) return gravel(seed);
    if (has(name, "gym")) return sportsFloor(seed);
    if (has(name, "pub_floor")) return boards(seed, 32, rgb(92, 60, 36), 0.3f);
    if (has(name, "floor")) return boards(seed, 32, rgb(150, 108, 68), 0.25f);
    // Unmatched names still get a usable plaster, its colour placed between grey and beige by the
    // seed.
    return plaster(seed, mix(rgb(120, 120, 120), rgb(170, 160, 140), hashUnit(seed, 0)), 0.2f);
}

}  // namespace standin
