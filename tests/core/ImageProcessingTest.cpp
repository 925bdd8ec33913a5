/*
 * Runs DRImage's pixel conversions and two free colour functions on pictures a few pixels large,
 * with no archive and no GL context. image() builds the input from literal bytes, a conversion
 * rewrites it in place, and pixelsOf() reads the result back for comparison. expectRgba() adds the
 * flags that an RGBA result must carry. The expected bytes also fix the rounding of alpha and
 * brightness: fractions are cut off, so 127.5 becomes 127.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/DRImage.h"

namespace {
using Bytes = std::vector<uint8_t>;

// An owning image of exactly the given bytes (so that a stray access shows
// under the address sanitizer).
std::unique_ptr<DRImage> image(int width, int height, bool alpha, bool grey, const Bytes& pixels) {
    // The caller must pass exactly width x height x channels bytes, as nothing here checks it. The
    // copy comes from malloc, and the last constructor argument makes the image its owner, so the
    // caller has no buffer to free.
    uint8_t* data = static_cast<uint8_t*>(std::malloc(pixels.size()));
    std::memcpy(data, pixels.data(), pixels.size());
    return std::make_unique<DRImage>(width, height, data, alpha, grey, true);
}

// The length follows the image's present channel count, so comparing with literal bytes fails on a
// wrong layout as well as on wrong values.
Bytes pixelsOf(const DRImage& im) { return Bytes(im.data, im.data + im.pixelCount() * size_t(im.channels())); }

void expectRgba(const DRImage& im, const Bytes& expected) {
    EXPECT_TRUE(im.hasAlpha);
    EXPECT_FALSE(im.grey);
    EXPECT_TRUE(im.ownsData);
    EXPECT_EQ(pixelsOf(im), expected);
}
}  // namespace

TEST(ImageProcessing, CombineAlphaThresholds) {
    // Levels from hi up give 255, levels from lo down give 0, and those between are spread
    // linearly: 150 with 200 and 100 gives (150 - 100) * 255 / 100 = 127. With hi equal to lo the
    // upper test wins, so 100 is opaque and 99 clear. A hi of -1 copies the level unchanged.
    struct Case {
        int hi, lo;
        Bytes levels, alphas;
    } cases[] = {
        {200, 100, {250, 150, 50, 200, 100}, {255, 127, 0, 255, 0}},
        {100, 100, {100, 99, 101, 0}, {255, 0, 255, 0}},
        {-1, 0, {0, 17, 128, 255}, {0, 17, 128, 255}},
    };
    for (const Case& c : cases) {
        const int n = int(c.levels.size());
        auto picture = image(n, 1, false, true, Bytes(size_t(n), 9));
        auto mask = image(n, 1, false, true, c.levels);
        ASSERT_TRUE(picture->combineAlpha(*mask, c.hi, c.lo));
        Bytes expected;
        for (uint8_t a : c.alphas) expected.insert(expected.end(), {9, 9, 9, a});
        expectRgba(*picture, expected);
    }
}

TEST(ImageProcessing, CombineAlphaReadsEachMaskLayout) {
    // An RGB mask counts by the plain mean of its channels, (30 + 60 + 90) / 3 = 60, while an RGBA
    // mask counts by its alpha, whatever its colour. The second call replaces the alpha left by
    // the first and does not multiply the two.
    auto rgbMask = image(2, 1, false, false, {30, 60, 90, 255, 255, 254});
    auto rgbaMask = image(2, 1, true, false, {0, 0, 0, 77, 255, 255, 255, 3});
    auto rgba = image(2, 1, true, false, {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_TRUE(rgba->combineAlpha(*rgbMask, -1, 0));
    expectRgba(*rgba, {1, 2, 3, 60, 5, 6, 7, 254});
    ASSERT_TRUE(rgba->combineAlpha(*rgbaMask, -1, 0));
    expectRgba(*rgba, {1, 2, 3, 77, 5, 6, 7, 3});
}

TEST(ImageProcessing, CombineAlphaRefusesAMaskOfAnotherSize) {
    auto picture = image(2, 2, false, false, Bytes(12, 1));
    // The 4 x 1 mask has as many pixels as the 2 x 2 picture, so comparing pixel counts would not
    // be enough. A refusal must leave the picture's layout and bytes as they were.
    const int sizes[][2] = {{1, 2}, {2, 1}, {4, 1}};
    for (const auto& s : sizes) {
        auto mask = image(s[0], s[1], false, true, Bytes(size_t(s[0] * s[1]), 200));
        EXPECT_FALSE(picture->combineAlpha(*mask, 100, 50));
        EXPECT_FALSE(picture->hasAlpha);
        EXPECT_EQ(pixelsOf(*picture), Bytes(12, 1));
    }
}

TEST(ImageProcessing, ConstantAlpha) {
    auto grey = image(2, 1, false, true, {10, 20});
    grey->setConstantAlpha(99);
    expectRgba(*grey, {10, 10, 10, 99, 20, 20, 20, 99});
    // The picture is RGBA by now, so this call overwrites the alpha in place and adds no channel.
    grey->setConstantAlpha(7);
    expectRgba(*grey, {10, 10, 10, 7, 20, 20, 20, 7});
    auto rgb = image(1, 1, false, false, {1, 2, 3});
    rgb->setConstantAlpha(255);
    expectRgba(*rgb, {1, 2, 3, 255});
}

TEST(ImageProcessing, GreyToAlpha) {
    // The level moves into alpha and the colour becomes a uniform grey of 255 times the factor, so
    // 0.5 gives 127. Inverting gives 255 - 40 = 215, with the level of an RGB picture read from
    // its first channel. A picture that already has alpha is left alone.
    auto grey = image(2, 1, false, true, {0, 200});
    grey->greyToAlpha(1.0f, false);
    expectRgba(*grey, {255, 255, 255, 0, 255, 255, 255, 200});

    auto rgb = image(2, 1, false, false, {40, 1, 2, 250, 3, 4});
    rgb->greyToAlpha(0.5f, true);
    expectRgba(*rgb, {127, 127, 127, 215, 127, 127, 127, 5});

    auto rgba = image(1, 1, true, false, {1, 2, 3, 4});
    rgba->greyToAlpha(1.0f, false);
    expectRgba(*rgba, {1, 2, 3, 4});
}

TEST(ImageProcessing, LuminanceToAlpha) {
    // Unlike greyToAlpha, this keeps the colour. The alpha is the unweighted mean, 60 here, or 255
    // - 60 = 195 when inverted.
    auto rgb = image(1, 1, false, false, {30, 60, 90});
    rgb->luminanceToAlpha(false);
    expectRgba(*rgb, {30, 60, 90, 60});
    auto inverted = image(1, 1, false, false, {30, 60, 90});
    inverted->luminanceToAlpha(true);
    expectRgba(*inverted, {30, 60, 90, 195});
    rgb->luminanceToAlpha(true);  // already has alpha: unchanged
    expectRgba(*rgb, {30, 60, 90, 60});
    auto grey = image(2, 1, false, true, {5, 250});
    grey->luminanceToAlpha(false);
    expectRgba(*grey, {5, 5, 5, 5, 250, 250, 250, 250});
}

TEST(ImageProcessing, ToRgb) {
    auto grey = image(2, 1, false, true, {5, 250});
    grey->toRgb();
    EXPECT_EQ(pixelsOf(*grey), (Bytes{5, 5, 5, 250, 250, 250}));
    EXPECT_FALSE(grey->grey);
    auto rgba = image(2, 1, true, false, {1, 2, 3, 4, 5, 6, 7, 8});
    rgba->toRgb();
    EXPECT_EQ(pixelsOf(*rgba), (Bytes{1, 2, 3, 5, 6, 7}));
    EXPECT_FALSE(rgba->hasAlpha);
}

TEST(ImageProcessing, BrightenKeepsTheHue) {
    struct Case {
        bool alpha, grey;
        float factor;
        Bytes in, out;
    } cases[] = {
        {false, false, 2.0f, {100, 50, 20, 200, 100, 20}, {200, 100, 40, 255, 127, 25}},
        {true, false, 2.0f, {100, 50, 20, 9, 200, 100, 20, 8}, {200, 100, 40, 9, 255, 127, 25, 8}},
        {false, true, 2.0f, {100, 200, 50}, {200, 255, 100}},
        {false, false, 0.5f, {100, 51, 0}, {50, 25, 0}},
        {false, false, -1.0f, {100, 51, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Bytes pixels = c.in;
        const int step = c.grey ? 1 : c.alpha ? 4 : 3;
        brightenPixels(pixels.data(), int(pixels.size()) / step, 1, c.factor, c.alpha, c.grey);
        EXPECT_EQ(pixels, c.out);
    }
}

TEST(ImageProcessing, ScaleColourClamped) {
    float bright[3] = {0.5f, 0.25f, 0.1f};
    // The same limit on floats, with 1 as the top: 0.5 allows a factor of 2 at the most, so 4 is
    // cut to 2 and the ratios stay.
    scaleColourClamped(bright, 4.0f);
    EXPECT_FLOAT_EQ(bright[0], 1.0f);
    EXPECT_FLOAT_EQ(bright[1], 0.5f);
    EXPECT_FLOAT_EQ(bright[2], 0.2f);
    float dim[3] = {0.2f, 0.1f, 0.05f};
    scaleColourClamped(dim, 2.0f);
    EXPECT_FLOAT_EQ(dim[0], 0.4f);
    EXPECT_FLOAT_EQ(dim[2], 0.1f);
}

TEST(ImageProcessing, FlatHeightMapPointsStraightUp) {
    auto flat = image(3, 2, false, true, Bytes(6, 80));
    flat->heightToNormalMap(1.0f, 1.0f);
    EXPECT_FALSE(flat->grey);
    EXPECT_FALSE(flat->hasAlpha);
    Bytes up;
    // The straight normal (0, 0, 1) is stored as 128, 128, 255, since zero lies at the middle of
    // the byte range.
    for (int i = 0; i < 6; ++i) up.insert(up.end(), {128, 128, 255});
    EXPECT_EQ(pixelsOf(*flat), up);
}

TEST(ImageProcessing, NormalsLeanAwayFromAPeak) {
    Bytes heights(25, 0);
    heights[2 * 5 + 2] = 100;  // the centre of a 5 x 5 map
    auto map = image(5, 5, false, true, heights);
    map->heightToNormalMap(10.0f, 0.1f);
    auto at = [&](int x, int y) { return map->data + (size_t(y) * 5 + size_t(x)) * 3; };
    EXPECT_GT(at(3, 2)[0], 128);  // right of the peak leans right
    EXPECT_LT(at(1, 2)[0], 128);
    EXPECT_GT(at(2, 3)[1], 128);  // the row above leans up
    EXPECT_LT(at(2, 1)[1], 128);
    // The cells above and below this one are both 0, so there is no slope along y.
    EXPECT_EQ(at(3, 2)[1], 128);
    // A usable encoding: a tilted normal is neither 0, 128 nor 255.
    EXPECT_GT(at(3, 2)[0], 140);
    EXPECT_LT(at(3, 2)[0], 250);
    EXPECT_LT(at(3, 2)[2], 255);
    EXPECT_GT(at(3, 2)[2], 128);
    // The corner and its neighbours are all at height 0, whether the edges wrap or clamp.
    EXPECT_EQ(at(0, 0)[0], 128);
    EXPECT_EQ(at(0, 0)[2], 255);
}

TEST(ImageProcessing, NarrowHeightMapIsItsOwnSideNeighbour) {
    auto column = image(1, 3, false, true, {0, 50, 200});
    // With a width of 1 the left and right neighbours are the pixel itself, so the x slope is
    // zero. The middle row still leans in y, between heights 0 and 200.
    column->heightToNormalMap(1.0f, 0.01f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(column->data[i * 3], 128) << i;
    EXPECT_NE(column->data[1 * 3 + 1], 128);

    // A colour picture is not read as heights: its colours stay and the alpha is dropped.
    auto rgba = image(1, 1, true, false, {1, 2, 3, 4});
    rgba->heightToNormalMap(1.0f, 1.0f);
    EXPECT_EQ(pixelsOf(*rgba), (Bytes{1, 2, 3}));
}
