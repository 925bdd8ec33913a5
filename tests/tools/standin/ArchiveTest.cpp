// The stand-in archive read with the engine's own reader and decoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "core/DRImage.h"
#include "tests/tools/standin/PictureChecks.h"
#include "tests/tools/standin/StandinArchive.h"
#include "tools/standin/Archive.h"

namespace {

// Every entry the game reads besides the level and what the definitions name.
const char* const kGameEntries[] = {
    "images/font.png",
    "images/TitleScreen1.jpg",
    "images/TitleScreen2.jpg",
    "images/TitleScreen3.jpg",
    "images/TitleScreen4.jpg",
    "images/TitleScreen5.jpg",
    "textures/skybox/sky_bw_medium.jpg",
    "images/fire.png",
    "textures/kob_draxo/asphalt.jpg",
    "images/crosshairs/crosshair_red_64p.jpg",
    "images/crosshairs/crosshair_red_32p.jpg",
    "images/crosshairs/crosshair_red_16p.jpg",
    "images/crosshairs/cross_alpha_0_64p.jpg",
    "images/crosshairs/cross_alpha_20_64p.jpg",
    "images/crosshairs/cross_alpha_40_64p.jpg",
    "images/crosshairs/cross_alpha_60_32p.jpg",
    "images/crosshairs/cross_alpha_80_32p.jpg",
    "images/crosshairs/cross_alpha_100_16p.jpg",
    "models/player/player.mdl",
    "models/man/man.mdl",
    "models/woman/woman.mdl",
    "models/barman/barman.mdl",
    "models/policeman/policeman.mdl",
    "models/skinhead/skinhead.mdl",
    "models/draxo/draxo.mdl",
    "models/pistol/pistol.md3",
    "models/pistol/blackmetal.jpg",
    "models/rifle/rifle.md3",
    "models/rifle/blackmetal.jpg",
};

// SetUp runs before each test and opens the shared archive into the fixture's own zip. Its fatal
// assertion keeps the test body from running when the archive could not be made, so the tests use
// zip without checking it.
class Standin : public ::testing::Test {
protected:
    void SetUp() override {
        const test::StandinArchive& archive = test::StandinArchive::get();
        ASSERT_TRUE(archive.ok()) << archive.error();
        zip = archive.open();
    }
    // loadImage hands over a raw pointer. Taking ownership at once means the picture is deleted
    // even when a failed ASSERT leaves the test early.
    std::unique_ptr<DRImage> image(const char* name) { return std::unique_ptr<DRImage>(zip->loadImage(name)); }
    std::unique_ptr<DRZipFile> zip;
};

using test::brightness;
using test::sample;
using test::seam;

TEST_F(Standin, HoldsEveryEntryTheGameReads) {
    for (const char* name : kGameEntries) {
        // A missing name is reported and the loop goes on, so one run lists every absent entry.
        // entrySize belongs to the entry just opened, so it is read before closeEntry.
        EXPECT_TRUE(zip->readEntry(name)) << name;
        EXPECT_GT(zip->entrySize, 0u) << name;
        zip->closeEntry(true);
    }
    // The search covers the whole name, not just its end, so an entry with .bsp in the middle of
    // its name fails too.
    for (const fixtures::ZipEntry& e : test::StandinArchive::get().entries())
        EXPECT_EQ(e.name.find(".bsp"), std::string::npos) << e.name << " would be taken for the level";
}

TEST_F(Standin, EveryPictureDecodes) {
    int pictures = 0;
    for (const fixtures::ZipEntry& e : test::StandinArchive::get().entries()) {
        // Pictures are picked by extension, which leaves out models and other entries that
        // loadImage is not meant for.
        if (e.name.find(".jpg") == std::string::npos && e.name.find(".png") == std::string::npos) continue;
        auto picture = image(e.name.c_str());
        ASSERT_TRUE(picture) << e.name;
        // The cast makes a negative width or height a huge size_t, so it cannot pass for a small
        // allowed size.
        EXPECT_TRUE(DRImage::sizeAllowed(size_t(picture->width), size_t(picture->height))) << e.name;
        ++pictures;
    }
    // Keeps the test from passing on an archive with hardly any pictures. The list at the top
    // names 20: nine in fonts, titles, sky, fire and road, nine for the crosshairs and two weapon
    // skins.
    EXPECT_GE(pictures, 20);
}

TEST_F(Standin, IsTheSameEveryTime) {
    std::vector<fixtures::ZipEntry> again;
    // Builds the content a second time in the same process and compares it with the shared
    // archive's entries by position, so a change of order fails as well as a change of bytes.
    ASSERT_TRUE(standin::makeContent(again));
    const std::vector<fixtures::ZipEntry>& first = test::StandinArchive::get().entries();
    // Must be fatal: the loop below indexes both lists with the first one's size.
    ASSERT_EQ(again.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(again[i].name, first[i].name);
        EXPECT_TRUE(again[i].data == first[i].data) << first[i].name;
    }
}

TEST_F(Standin, TitleScreensFitTheWindowInColour) {
    std::vector<std::unique_ptr<DRImage>> screens;
    for (int k = 1; k <= 5; ++k) {
        const std::string name = "images/TitleScreen" + std::to_string(k) + ".jpg";
        auto screen = image(name.c_str());
        ASSERT_TRUE(screen) << name;
        EXPECT_FALSE(screen->grey) << name;
        EXPECT_LE(screen->width, 640) << name;
        EXPECT_LE(screen->height, 480) << name;
        // Drawn as pixels: rows of whole words keep the picture straight whatever the unpack alignment.
        EXPECT_EQ(screen->width * 3 % 4, 0) << name;
        // Only screens of equal size are compared byte by byte, since a different size already
        // tells them apart and memcmp needs both buffers to hold the same count. Three bytes a
        // pixel is the layout of a colour picture.
        for (const auto& other : screens) {
            if (other->width == screen->width && other->height == screen->height) {
                EXPECT_NE(std::memcmp(other->data, screen->data, screen->pixelCount() * 3), 0) << name;
            }
        }
        // Stored after the comparison so that a screen never meets itself; screen is empty from
        // here on.
        screens.push_back(std::move(screen));
    }
}

// The crosshairs in the main scene's order, the least accurate first: each
// alpha picture fits its picture, and the cross it cuts gets tighter.
TEST_F(Standin, CrosshairsTightenDownTheList) {
    const struct {
        const char *picture, *mask;
        int size;
    } crosshairs[] = {
        {"images/crosshairs/crosshair_red_64p.jpg", "images/crosshairs/cross_alpha_0_64p.jpg", 64},
        {"images/crosshairs/crosshair_red_64p.jpg", "images/crosshairs/cross_alpha_20_64p.jpg", 64},
        {"images/crosshairs/crosshair_red_64p.jpg", "images/crosshairs/cross_alpha_40_64p.jpg", 64},
        {"images/crosshairs/crosshair_red_32p.jpg", "images/crosshairs/cross_alpha_60_32p.jpg", 32},
        {"images/crosshairs/crosshair_red_32p.jpg", "images/crosshairs/cross_alpha_80_32p.jpg", 32},
        {"images/crosshairs/crosshair_red_16p.jpg", "images/crosshairs/cross_alpha_100_16p.jpg", 16},
    };
    // Larger than any gap the list can give, which is at most half of 64, so the first crosshair
    // passes the comparison.
    int previousGap = 1 << 20;
    for (const auto& c : crosshairs) {
        SCOPED_TRACE(c.mask);
        // Loaded anew on each pass because combineAlpha changes the picture, and several masks
        // share one red picture.
        auto picture = image(c.picture);
        auto mask = image(c.mask);
        ASSERT_TRUE(picture && mask);
        EXPECT_EQ(picture->width, c.size);
        EXPECT_EQ(picture->height, c.size);
        ASSERT_TRUE(picture->combineAlpha(*mask, -1, 0)) << "the alpha picture must be of the picture's size";
        const int half = c.size / 2;
        // Channel 3 is the alpha that combineAlpha has just put in; channels 0 and 1 below are red
        // and green.
        auto alpha = [&](int x, int y) { return sample(*picture, x, y, 3); };
        EXPECT_LT(alpha(0, 0), 20) << "corners are clear";
        EXPECT_GT(sample(*picture, half, 1, 0), 2 * sample(*picture, half, 1, 1)) << "red";
        // Down the upper arm from the edge: where it starts and where it stops short of the centre.
        int y = 0;
        while (y < half && alpha(half, y) < 128) ++y;
        // If no pixel of the column reaches 128, y is already half here, the next loop does not
        // run, and the arm's length of 0 fails the check.
        const int armStart = y;
        while (y < half && alpha(half, y) >= 128) ++y;
        EXPECT_GE(y - armStart, 2) << "an arm";
        // Counts the clear rows between the arm's end and the centre. In a 64-pixel picture whose
        // arm ends with row 19, y is 20 and the gap is 32 - 20 = 12.
        const int gap = half - y;
        EXPECT_GT(gap, 0) << "a gap between the arms";
        // Sprites are drawn at their pictures' size: the gap on screen is the gap in pixels.
        EXPECT_LT(gap, previousGap);
        // The comparison is strict, so two neighbours in the list with equal gaps fail.
        previousGap = gap;
    }
}

TEST_F(Standin, FontGridStartsWithTheSpace) {
    auto font = image("images/font.png");
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->grey);
    ASSERT_EQ(font->width, 256);
    ASSERT_EQ(font->height, 256);
    // Cells are 16 pixels square, 16 to a row, counted from the top left. 'A' is code 65, so cell
    // 33: column 1, row 2, pixels 16 to 31 across and 32 to 47 down.
    auto ink = [&](int cell) {
        int most = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                most = std::max(most, sample(*font, (cell % 16) * 16 + x, (cell / 16) * 16 + y));
        return most > 128;
    };
    // Codes are ints, not chars, so those from 0x80 up stay positive where char is signed.
    const struct {
        int code;
        bool inked;
    } codes[] = {{' ', false}, {'!', true},  {'0', true},   {'A', true},   {'g', true},  {'~', true},
                 {127, false}, {0x80, true}, {0x81, false}, {0xA0, false}, {0xC9, true}, {0xFF, true}};
    for (const auto& c : codes) EXPECT_EQ(ink(c.code - 32), c.inked) << "code " << c.code;
    // The last code, 255, falls in cell 223, so the grid's two bottom rows have nothing to show.
    for (int cell = 224; cell < 256; ++cell) EXPECT_FALSE(ink(cell)) << "cell " << cell << " holds no code";
}

TEST_F(Standin, SkyAndRoadJoinWhereTheyRepeat) {
    auto sky = image("textures/skybox/sky_bw_medium.jpg");
    auto asphalt = image("textures/kob_draxo/asphalt.jpg");
    ASSERT_TRUE(sky && asphalt);
    // The sky is checked only across its sides, while the road repeats both ways and is checked in
    // both directions.
    EXPECT_LT(seam(*sky, true), 2.0) << "the sides go round the horizon";
    EXPECT_LT(seam(*asphalt, true), 2.0);
    EXPECT_LT(seam(*asphalt, false), 2.0);
    // The sides stand on their bottom row: paler at the horizon, bluer above.
    int horizon = 0, top = 0, blueTop = 0, redTop = 0;
    // Sums of whole rows can be compared directly because both rows have the same width. Row 0 is
    // the top of the picture.
    for (int x = 0; x < sky->width; ++x) {
        horizon += brightness(*sky, x, sky->height - 1);
        top += brightness(*sky, x, 0);
        blueTop += sample(*sky, x, 0, 2), redTop += sample(*sky, x, 0, 0);
    }
    EXPECT_GT(horizon, top);
    EXPECT_GT(blueTop, redTop);
}

TEST_F(Standin, FireFadesToBlackAtItsEdge) {
    auto fire = image("images/fire.png");
    ASSERT_TRUE(fire);
    EXPECT_TRUE(fire->grey) << "the flash takes its alpha from the grey level";
    const int w = fire->width, h = fire->height;
    int edge = 0;
    // The brightest pixel of the whole border is kept, so a single lit one fails the check for 0.
    // Corners are visited twice, which does not change a maximum.
    for (int k = 0; k < w; ++k) edge = std::max({edge, sample(*fire, k, 0), sample(*fire, k, h - 1)});
    for (int k = 0; k < h; ++k) edge = std::max({edge, sample(*fire, 0, k), sample(*fire, w - 1, k)});
    EXPECT_EQ(edge, 0);
    EXPECT_GT(sample(*fire, w / 2, h / 2), 220);
}

}  // namespace
