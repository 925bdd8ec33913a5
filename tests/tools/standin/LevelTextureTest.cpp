// Pictures for the level's textures: one for every name, each repeating
// without a seam, and none made twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

#include "core/DRImage.h"
#include "core/DRZipFile.h"
#include "tests/support/Offscreen.h"
#include "tests/support/TempFolder.h"
#include "tests/tools/standin/PictureChecks.h"
#include "tools/standin/Archive.h"
#include "tools/standin/Pictures.h"
#include "tools/town/TownTextures.h"

namespace {

// Hands the texture maker a list of names with one picture already present, then packs what it
// added into a real archive and reads each picture back through the engine's loader, so packing
// and decoding are tested too.
TEST(StandinLevelTextures, EveryNameGetsARepeatingPicture) {
    // The town's textures, the street's first, and one of no known kind.
    std::vector<std::string> names(std::begin(town::kTownTextures), std::end(town::kTownTextures));
    names.push_back("textures/other/unheard_of");
    // The loop below starts at 1 and the entry made here is for this name, so the asphalt has to
    // come first.
    ASSERT_EQ(names[0], "textures/kob_draxo/asphalt");
    std::vector<fixtures::ZipEntry> entries = {{"textures/kob_draxo/asphalt.jpg", {1, 2, 3}, true}};
    standin::addLevelTextures(entries, names);
    // One entry kept and one added for each other name; a second asphalt would make the count one
    // too many.
    ASSERT_EQ(entries.size(), names.size()) << "the asphalt there already is kept";
    EXPECT_EQ(entries[0].data, (std::vector<uint8_t>{1, 2, 3}));
    // Its three bytes are only a marker, not a picture that could be decoded.
    entries.erase(entries.begin());

    test::TempFolder folder;
    const std::string path = folder.file("textures.pk3");
    ASSERT_TRUE(fixtures::writeFile(path, fixtures::makeZip(entries)));
    DRZipFile zip(path.c_str());
    std::vector<std::vector<uint8_t>> seen;
    for (size_t i = 1; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        std::unique_ptr<DRImage> picture(zip.loadImage((names[i] + ".jpg").c_str()));
        ASSERT_TRUE(picture);
        EXPECT_FALSE(picture->grey);
        // Were the edge to step by 3 a pixel on average, and the middle and the neighbours by 1,
        // this would be 3 / (1 + 0.5) = 2 and fail.
        EXPECT_LT(test::seam(*picture, true), 2.0);
        EXPECT_LT(test::seam(*picture, false), 2.0);
        const std::vector<uint8_t> pixels(picture->data, picture->data + picture->pixelCount() * 3);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), pixels), 0) << "each surface looks like itself";
        // Added only after the count, or the picture would match itself.
        seen.push_back(pixels);
    }
}

// Each sign shows its words in light capitals, centred on its dark board,
// inside the frame; the pictures are kept for a person to look at.
TEST(StandinSigns, WordsCentredOnTheBoard) {
    std::unique_ptr<standin::Lettering> glyphs = standin::Lettering::open(standin::kSignGlyphHeight);
    ASSERT_TRUE(glyphs) << "the signs' face is missing";
    std::vector<std::vector<uint8_t>> seen;
    for (const town::SignTexture& sign : town::kSigns) {
        SCOPED_TRACE(sign.words);
        const standin::Canvas c = standin::signPicture(sign.words, *glyphs);
        ASSERT_EQ(c.width(), 256);
        ASSERT_EQ(c.height(), 128);
        const auto light = [&](int x, int y) {
            const standin::Colour p = c.get(x, y);
            // A grey of 0.7 sums to 2.1 and is light; one of 0.6 sums to 1.8 and is not.
            return p.r + p.g + p.b > 2.0f;
        };
        // The box starts inside out, so with no light pixel x1 stays -1, below x0, and the check
        // after the loops fails.
        int x0 = c.width(), x1 = -1, y0 = c.height(), y1 = -1;
        // The outer 12 pixels are left out, so nothing light there can stretch the box round the
        // words.
        for (int y = 12; y < c.height() - 12; ++y)
            for (int x = 12; x < c.width() - 12; ++x)
                if (light(x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        ASSERT_GE(x1, x0) << "no words";
        EXPECT_GT(x0, 16);
        EXPECT_LT(x1, c.width() - 16);
        // Light columns from 40 to 215 would have their middle at 127.5, against 128.
        EXPECT_NEAR((x0 + x1) / 2.0, c.width() / 2.0, 8);
        EXPECT_NEAR((y0 + y1) / 2.0, c.height() / 2.0, 8);
        EXPECT_GT(y1 - y0, 40) << "capitals tall enough to read across a street";
        EXPECT_FALSE(light(c.width() / 2, 10)) << "the board is dark over the words";
        const std::vector<uint8_t> bytes = c.bytes();
        EXPECT_EQ(std::count(seen.begin(), seen.end(), bytes), 0);
        seen.push_back(bytes);
        // With no slash, rfind gives npos, which wraps to 0 when 1 is added, and the whole name is
        // kept.
        const std::string name = std::string(sign.texture).substr(std::string(sign.texture).rfind('/') + 1);
        EXPECT_TRUE(fixtures::writeFile(test::outputDirectory() + "/" + name + ".jpg", standin::jpegOf(c)));
    }
}

}  // namespace
