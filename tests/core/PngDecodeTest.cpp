/*
 * Feeds small PNG files, built in memory and packed into a zip archive, through DRZipFile::loadPng
 * and checks the decoded pixels or the error shown. Good pictures come from a table of colour
 * types, each with the exact bytes expected. Bad ones come from a list of damaged or unsupported
 * files, each with the message box and global error text it must cause. The box log and
 * gErrorMessage are shared state, so the loop over bad files resets both before each load.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "core/DRImage.h"
#include "core/DRZipFile.h"
#include "core/Exception.h"
#include "tests/core/ArchiveFixture.h"
#include "tests/core/BoxLog.h"
#include "tools/fixtures/ImageFixtures.h"

namespace {
using Bytes = std::vector<uint8_t>;
using fixtures::Rgb;

class PngTest : public test::ArchiveTest {
protected:
    // Each call writes and opens a fresh archive. The archive is closed on return, so the image
    // must not depend on it.
    std::unique_ptr<DRImage> load(const Bytes& png) {
        DRZipFile zip(writeArchive({{"images/picture.png", png}}).c_str());
        std::unique_ptr<DRImage> image(zip.loadPng("images/picture.png"));
        // The reader has to drop its copy of the compressed entry whether or not decoding
        // succeeded. This is EXPECT because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_EQ(zip.entryData, nullptr);
        return image;
    }
};

// 2 x 2 pictures, top row first in the file; the image keeps the bottom row first.
struct GoodCase {
    // Also used as the test's name suffix, so it may hold only letters, digits and underscores.
    const char* name;
    int colourType;
    Bytes samples;
    std::vector<Rgb> palette;
    // Alpha for the first palette entries; entries beyond its end are opaque.
    Bytes transparency;
    // Channels of the decoded image, which can differ from the file: grey with alpha has two there
    // and is widened to four.
    int channels;
    bool grey, alpha;
    // Must hold 2 x 2 x channels bytes, since its length decides how much of the image is
    // compared.
    Bytes expected;
};
// GoogleTest finds this by argument lookup and prints the name instead of dumping the raw bytes of
// the struct.
void PrintTo(const GoodCase& c, std::ostream* out) { *out << c.name; }
const std::vector<Rgb> kPalette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

class PngGood : public PngTest, public ::testing::WithParamInterface<GoodCase> {};

TEST_P(PngGood, DecodesBottomRowFirst) {
    const GoodCase& c = GetParam();
    Bytes png = fixtures::makePng(2, 2, c.colourType, 8, c.samples, c.palette, c.transparency);
    // Stops when the fixture produced nothing, so that a failure to build the file is not taken
    // for a failure to decode it.
    ASSERT_FALSE(png.empty());
    std::unique_ptr<DRImage> image = load(png);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->channels(), c.channels);
    EXPECT_EQ(bool(image->grey), c.grey);
    EXPECT_EQ(bool(image->hasAlpha), c.alpha);
    EXPECT_TRUE(image->ownsData);
    EXPECT_EQ(Bytes(image->data, image->data + c.expected.size()), c.expected);
    EXPECT_TRUE(pf::headless::boxes().empty());
}

// In the palette case with transparency, the bottom row holds indices 2 and 0: blue with the
// default alpha 255, then red with alpha 0. The top row follows with red again and green at alpha
// 128. For grey with alpha, the pair 30, 50 becomes 30, 30, 30, 50.
INSTANTIATE_TEST_SUITE_P(
    ColourTypes, PngGood,
    ::testing::Values(GoodCase{"grey", PNG_COLOR_TYPE_GRAY, {10, 20, 30, 40}, {}, {}, 1, true, false, {30, 40, 10, 20}},
                      GoodCase{"rgb",
                               PNG_COLOR_TYPE_RGB,
                               {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                               {},
                               {},
                               3,
                               false,
                               false,
                               {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}},
                      GoodCase{"palette",
                               PNG_COLOR_TYPE_PALETTE,
                               {0, 1, 2, 0},
                               kPalette,
                               {},
                               3,
                               false,
                               false,
                               {0, 0, 255, 255, 0, 0, 255, 0, 0, 0, 255, 0}},
                      GoodCase{"paletteWithTransparency",
                               PNG_COLOR_TYPE_PALETTE,
                               {0, 1, 2, 0},
                               kPalette,
                               {0, 128},
                               4,
                               false,
                               true,
                               {0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 128}},
                      GoodCase{"greyAlpha",
                               PNG_COLOR_TYPE_GRAY_ALPHA,
                               {10, 100, 20, 200, 30, 50, 40, 60},
                               {},
                               {},
                               4,
                               false,
                               true,
                               {30, 30, 30, 50, 40, 40, 40, 60, 10, 10, 10, 100, 20, 20, 20, 200}},
                      GoodCase{"rgba",
                               PNG_COLOR_TYPE_RGB_ALPHA,
                               {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
                               {},
                               {},
                               4,
                               false,
                               true,
                               {9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8}}),
    [](const ::testing::TestParamInfo<GoodCase>& info) { return std::string(info.param.name); });

// A row takes 9 x 3 = 27 bytes, which is not a multiple of four, so the comparison also proves
// that rows are stored without padding. Image row 0 must equal sample row 6.
TEST_F(PngTest, InterlacedDecodesLikeProgressiveRows) {
    Bytes samples = fixtures::testPattern(9, 7, 3);
    std::unique_ptr<DRImage> image = load(fixtures::makePng(9, 7, PNG_COLOR_TYPE_RGB, 8, samples, {}, {}, true));
    ASSERT_NE(image, nullptr);
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ(Bytes(image->data + row * 27, image->data + row * 27 + 27),
                  Bytes(samples.begin() + (6 - row) * 27, samples.begin() + (7 - row) * 27))
            << row;
}

// Sets the width and height of the header chunk and mends its CRC.
Bytes withHeaderSize(Bytes png, uint32_t width, uint32_t height) {
    // The chunk type fills bytes 12 to 15, the width 16 to 19 and the height 20 to 23.
    const size_t ihdr = 12;  // after the signature and the chunk length
    for (int k = 0; k < 4; ++k) {
        // PNG stores numbers with the high byte first: 8000 is 0x1F40 and is written as 00 00 1F
        // 40.
        png[ihdr + 4 + size_t(k)] = uint8_t(width >> (24 - 8 * k));
        png[ihdr + 8 + size_t(k)] = uint8_t(height >> (24 - 8 * k));
    }
    // The CRC covers the 4 type bytes and 13 data bytes but not the length. Left unmended, it
    // would get the file refused for its checksum before the size is ever tested.
    uint32_t crc = uint32_t(crc32(0, &png[ihdr], 17));
    for (int k = 0; k < 4; ++k) png[ihdr + 17 + size_t(k)] = uint8_t(crc >> (24 - 8 * k));
    return png;
}

// A damaged file with the caption and text of the box it must show, and the string it must leave
// in gErrorMessage.
struct BadCase {
    const char* name;
    Bytes png;
    const char* caption;
    const char* text;  // null: any
    const char* raised;
};

std::vector<BadCase> badCases() {
    // A valid picture that the size, chunk and truncation cases damage, each in one way.
    Bytes good = fixtures::makePng(8, 8, PNG_COLOR_TYPE_RGB, 8, fixtures::testPattern(8, 8, 3));
    // The palette used with these has two entries, so index 5 lies past its end.
    Bytes outOfPalette = {0, 1, 5, 1};
    // The two size cases fail at different checks. A width of 9000 is refused outright, while 8000
    // x 8000 is accepted as a size, would need 192,000,000 bytes of RGB, and fails because the
    // data holds only 64 pixels.
    std::vector<BadCase> cases = {
        {"sixteenBit", fixtures::makePng(2, 2, PNG_COLOR_TYPE_RGB, 16, fixtures::testPattern(2, 2, 6)), "PNG Error",
         "PNG bit depth not supported", "PNG"},
        {"oneBitGrey", fixtures::makePng(8, 1, PNG_COLOR_TYPE_GRAY, 1, {0x5A}), "PNG Error",
         "PNG bit depth not supported", "PNG"},
        {"indexPastPalette", fixtures::makePng(2, 2, PNG_COLOR_TYPE_PALETTE, 8, outOfPalette, {{1, 2, 3}, {4, 5, 6}}),
         "PNG", "Palette index out of range", "PNG Read Error"},
        {"tooWide", fixtures::makePng(9000, 1, PNG_COLOR_TYPE_GRAY, 8, Bytes(9000, 7)), "PNG", "Image too large",
         "PNG Read Error"},
        {"lyingSize", withHeaderSize(good, 8000, 8000), "PNG", "Image data too short", "PNG Read Error"},
        {"notPng", fixtures::bytesOf("GIF89a and then some more bytes"), "PNG", nullptr, "PNG Read Error"},
        {"empty", {}, "PNG", "Read Error", "PNG Read Error"},
    };
    // 41 bytes whose text or table chunk claims 2 GiB: refused before libpng allocates it.
    for (const char* type : {"tEXt", "zTXt", "iTXt", "sPLT", "pCAL", "sCAL"})
        cases.push_back({type, fixtures::pngWithCutChunk(good, type, 0x7FFFFFFF), "PNG",
                         "PNG chunk longer than the file", "PNG Read Error"});
    // The cuts leave the signature alone, end the header after the width, stop inside the head of
    // the chunk after it, halve the file, and drop just the last byte.
    for (size_t cut : {size_t(8), size_t(20), size_t(40), good.size() / 2, good.size() - 1})
        cases.push_back({"truncated", Bytes(good.begin(), good.begin() + long(cut)), "PNG", nullptr, "PNG Read Error"});
    return cases;
}

TEST_F(PngTest, BadFilesShowTheirBoxAndGiveNoImage) {
    for (const BadCase& c : badCases()) {
        SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.png.size()) + " bytes");
        // Leftovers from the previous case could otherwise satisfy the checks for this one.
        test::clearBoxes();
        gErrorMessage = nullptr;
        EXPECT_EQ(load(c.png), nullptr);
        // Must be fatal, because back() on an empty list is undefined.
        ASSERT_FALSE(pf::headless::boxes().empty());
        // The last box is the one compared; earlier ones need only carry one of the two captions
        // allowed below.
        const auto& box = pf::headless::boxes().back();
        EXPECT_EQ(box.caption, c.caption);
        if (c.text) {
            EXPECT_EQ(box.text, c.text);
        }
        EXPECT_EQ(box.flags & pf::BOX_ICON_MASK, unsigned(pf::BOX_ICONSTOP));
        EXPECT_TRUE(test::onlyBoxesCaptioned({"PNG", "PNG Error"}));
        EXPECT_STREQ(gErrorMessage, c.raised);
    }
}

// An absent entry is reported by the null result alone, in contrast to a damaged one, which also
// shows a box.
TEST_F(PngTest, MissingEntryGivesNoImageAndNoBox) {
    DRZipFile zip(writeArchive({{"a.png", fixtures::makePng(1, 1, PNG_COLOR_TYPE_GRAY, 8, {1})}}).c_str());
    EXPECT_EQ(zip.loadPng("b.png"), nullptr);
    EXPECT_TRUE(pf::headless::boxes().empty());
}

// Both loads go through the same open archive, so state left behind by the failed decode would
// spoil the second. The bad file is cut at 30 bytes, inside the CRC of its header chunk.
TEST_F(PngTest, ReaderGoesOnAfterAFailure) {
    Bytes good = fixtures::makePng(3, 1, PNG_COLOR_TYPE_GRAY, 8, {1, 2, 3});
    DRZipFile zip(writeArchive({{"bad.png", Bytes(good.begin(), good.begin() + 30)}, {"good.png", good}}).c_str());
    test::acceptBoxes();
    EXPECT_EQ(zip.loadPng("bad.png"), nullptr);
    std::unique_ptr<DRImage> image(zip.loadPng("good.png"));
    ASSERT_NE(image, nullptr);
    // With a single row there is nothing to flip, so the third byte is the third sample.
    EXPECT_EQ(image->data[2], 3);
}
}  // namespace
