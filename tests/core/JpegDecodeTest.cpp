/*
 * Decodes JPEG entries out of small zip archives written for each test, and checks the pixels, the
 * size limits and the behaviour on damaged data. The fixtures encode a picture, some tests then
 * cut or patch its bytes, and load() puts the result in an archive and reads it back through
 * DRZipFile. Failures show up in two places that are checked together: a null image, and the
 * message boxes recorded by the headless platform layer. That record builds up over several loads,
 * so tests that loop over damaged streams clear it before each one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/DRImage.h"
#include "core/DRZipFile.h"
#include "tests/core/ArchiveFixture.h"
#include "tests/core/BoxLog.h"
#include "tools/fixtures/ImageFixtures.h"

namespace {
using Bytes = std::vector<uint8_t>;

// 16 x 16: the top eight rows one colour, the bottom eight another (whole
// 8 x 8 blocks, so the lossy coding keeps them nearly exact).
Bytes twoBands(int components, const uint8_t* top, const uint8_t* bottom) {
    Bytes samples;
    for (int row = 0; row < 16; ++row)
        for (int x = 0; x < 16; ++x)
            for (int k = 0; k < components; ++k) samples.push_back(row < 8 ? top[k] : bottom[k]);
    return fixtures::makeJpeg(16, 16, components, samples);
}

// Blocks of 8 x 8 in a 32 x 16 picture, dark and light, for the colour key.
Bytes keyPicture(int components) {
    // The block index is (row / 8) * 4 + x / 8, so row 8, x 8 takes entry 5. The entries lie on
    // both sides of the tolerances used below: 8 is within 8 of black and 9 is not. A
    // one-component picture uses the first column alone.
    const uint8_t levels[8][3] = {{0, 0, 0},   {5, 3, 8},     {8, 8, 8},     {9, 2, 2},
                                  {0, 250, 0}, {20, 230, 10}, {128, 64, 32}, {255, 255, 255}};
    Bytes samples;
    for (int row = 0; row < 16; ++row)
        for (int x = 0; x < 32; ++x)
            for (int k = 0; k < components; ++k) samples.push_back(levels[(row / 8) * 4 + x / 8][k]);
    return fixtures::makeJpeg(32, 16, components, samples, 100);
}

// The tolerance is inclusive and holds for each channel by itself, not for the sum of the
// differences.
bool near(const uint8_t* p, const uint8_t* q, int n, int tolerance) {
    for (int k = 0; k < n; ++k)
        if (std::abs(int(p[k]) - int(q[k])) > tolerance) return false;
    return true;
}

class JpegTest : public test::ArchiveTest {
protected:
    // A colour key of -1 means no key, and the picture then gets no alpha. The caller owns the
    // returned image. The check on entryData runs for failed decodes too, so the entry's buffer
    // must be let go on both ways out.
    std::unique_ptr<DRImage> load(const Bytes& jpeg, int colourKey = -1, int tolerance = 0) {
        DRZipFile zip(writeArchive({{"images/picture.jpg", jpeg}}).c_str());
        std::unique_ptr<DRImage> image(zip.loadJpeg("images/picture.jpg", colourKey, tolerance));
        EXPECT_EQ(zip.entryData, nullptr);
        return image;
    }
};

TEST_F(JpegTest, ColourAndGreyDecodeBottomRowFirst) {
    const uint8_t red[3] = {255, 0, 0}, blue[3] = {0, 0, 255}, white[1] = {255}, black[1] = {0};
    struct Case {
        Bytes jpeg;
        int channels;
        const uint8_t *top, *bottom;
    } cases[] = {{twoBands(3, red, blue), 3, red, blue}, {twoBands(1, white, black), 1, white, black}};
    for (const Case& c : cases) {
        std::unique_ptr<DRImage> image = load(c.jpeg);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 16);
        EXPECT_EQ(image->height, 16);
        EXPECT_EQ(image->channels(), c.channels);
        EXPECT_EQ(bool(image->grey), c.channels == 1);
        EXPECT_FALSE(image->hasAlpha);
        const size_t stride = 16 * size_t(c.channels);
        // The first pixel in memory belongs to the bottom row, so it is compared with the lower
        // band, and pixel 15 of row 15 with the upper one. The tolerance of 12 allows for the
        // lossy coding.
        EXPECT_TRUE(near(image->data, c.bottom, c.channels, 12));
        EXPECT_TRUE(near(image->data + 15 * stride + 15 * size_t(c.channels), c.top, c.channels, 12));
    }
    EXPECT_TRUE(pf::headless::boxes().empty());
}

TEST_F(JpegTest, ProgressiveDecodes) {
    // Neither 17 nor 9 is a multiple of the 8-pixel block, so the padding of the last blocks must
    // not show up in the size.
    std::unique_ptr<DRImage> image = load(fixtures::makeJpeg(17, 9, 3, fixtures::testPattern(17, 9, 3), 80, true));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 17);
    EXPECT_EQ(image->height, 9);
}

size_t startOfScan(const Bytes& jpeg) {
    // The search for the FF DA marker starts behind the two-byte start marker, so 0 can stand for
    // no scan found.
    for (size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) return i;
    return 0;
}

TEST_F(JpegTest, TruncatedOrEmptyEndsWithABoxNeverALoop) {
    const uint8_t red[3] = {255, 0, 0}, blue[3] = {0, 0, 255};
    const Bytes good = twoBands(3, red, blue);
    const size_t sos = startOfScan(good);
    ASSERT_GT(sos, 100u);
    struct Case {
        const char* what;
        size_t length;
        // A cut that loses just the two-byte end marker leaves all the coded data, so the picture
        // is returned, though a box still appears.
        bool image;  // only the end marker is missing
    } cases[] = {
        {"empty", 0, false},
        {"start marker only", 2, false},
        {"inside the tables", sos / 2, false},
        {"before the scan", sos, false},
        {"after the scan header", sos + 14, false},
        {"inside the scan", sos + (good.size() - sos) / 2, false},
        {"without end marker", good.size() - 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::clearBoxes();
        std::unique_ptr<DRImage> image = load(Bytes(good.begin(), good.begin() + long(c.length)));
        EXPECT_EQ(image != nullptr, c.image);
        if (image) {
            EXPECT_EQ(image->width * image->height, 256);
        }
        ASSERT_FALSE(pf::headless::boxes().empty());
        EXPECT_TRUE(test::onlyBoxesCaptioned({"JPEG"}));
        // The flags hold buttons and icon together, so the icon is masked out before it is
        // compared.
        EXPECT_EQ(pf::headless::boxes()[0].flags & pf::BOX_ICON_MASK, unsigned(pf::BOX_ICONSTOP));
    }
}

TEST_F(JpegTest, CutProgressiveStreamGivesNoImage) {
    const Bytes good = fixtures::makeJpeg(17, 9, 3, fixtures::testPattern(17, 9, 3), 80, true);
    test::acceptBoxes();
    // Loading the whole stream first shows that the null results below come from the cut and not
    // from the picture.
    ASSERT_NE(load(good), nullptr);
    for (size_t length : {good.size() * 3 / 4, good.size() - 40}) {
        SCOPED_TRACE(length);
        test::clearBoxes();
        EXPECT_EQ(load(Bytes(good.begin(), good.begin() + long(length))), nullptr);
        EXPECT_FALSE(pf::headless::boxes().empty());
    }
}

// The decoded size is bounded by the entry's size, before the library sizes
// its buffers; flat pictures, the cheapest real ones, stay well inside.
TEST_F(JpegTest, SizeMustFitTheEntry) {
    test::acceptBoxes();
    // A real 17 x 9 stream whose header is then patched to claim 4096 or 8192 pixels a side, far
    // more than its few bytes could hold.
    const Bytes small = fixtures::makeJpeg(17, 9, 3, fixtures::testPattern(17, 9, 3), 80, true);
    for (int side : {4096, 8192}) {
        SCOPED_TRACE(side);
        test::clearBoxes();
        EXPECT_EQ(load(fixtures::withJpegSize(small, side, side)), nullptr);
        // Refused on the header, not on the missing data.
        ASSERT_EQ(pf::headless::boxes().size(), 1u);
        EXPECT_NE(pf::headless::boxes()[0].text.find("Maximum supported image dimension"), std::string::npos)
            << pf::headless::boxes()[0].text;
    }
    // The other side of the limit: 2048 x 1024 pixels of one value pack extremely well, yet must
    // be accepted in both codings.
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive);
        const Bytes flat = fixtures::makeJpeg(2048, 1024, 3, Bytes(size_t(2048) * 1024 * 3, 90), 75, progressive);
        std::unique_ptr<DRImage> image = load(flat);
        ASSERT_NE(image, nullptr) << flat.size() << " bytes";
        EXPECT_EQ(image->width, 2048);
    }
}

TEST_F(JpegTest, UnconvertibleColourSpaceGivesNoImage) {
    test::acceptBoxes();
    // Four components have no conversion to the grey or RGB layouts, so the decode ends with one
    // box and no picture.
    EXPECT_EQ(load(fixtures::makeJpeg(8, 8, 4, fixtures::testPattern(8, 8, 4))), nullptr);
    ASSERT_EQ(pf::headless::boxes().size(), 1u);
    EXPECT_EQ(pf::headless::boxes()[0].caption, "JPEG");
}

TEST_F(JpegTest, EndlessScansAreCutShort) {
    const Bytes progressive = fixtures::makeJpeg(16, 16, 3, fixtures::testPattern(16, 16, 3), 80, true);
    size_t lastScan = 0;
    // No early exit here: each later marker overwrites the earlier one, so the last scan is what
    // remains.
    for (size_t i = 2; i + 1 < progressive.size(); ++i)
        if (progressive[i] == 0xFF && progressive[i + 1] == 0xDA) lastScan = i;
    ASSERT_GT(lastScan, 0u);
    // The last scan again and again: a warning each time, and no end in sight.
    const Bytes scan(progressive.begin() + long(lastScan), progressive.end() - 2);
    // The end marker is taken off before the copies go in, as decoding would stop there, and is
    // put back after them. The scans already in the picture come on top of the kMaxScans copies,
    // so the limit is sure to be passed.
    Bytes many(progressive.begin(), progressive.end() - 2);
    for (int i = 0; i < DRJpegReader::kMaxScans; ++i) many.insert(many.end(), scan.begin(), scan.end());
    many.insert(many.end(), {0xFF, 0xD9});
    test::acceptBoxes();
    EXPECT_EQ(load(many), nullptr);
    ASSERT_FALSE(pf::headless::boxes().empty());
    // The repeated scans may leave warning boxes first, so the limit's message is looked for in
    // the last one.
    EXPECT_EQ(pf::headless::boxes().back().text, "JPEG has more than 500 scans");
    EXPECT_TRUE(test::onlyBoxesCaptioned({"JPEG"}));
    test::clearBoxes();
    // The unmodified stream must load without a box, so the limit does not touch an ordinary
    // progressive picture.
    EXPECT_NE(load(progressive), nullptr);
    EXPECT_TRUE(pf::headless::boxes().empty());
}

TEST_F(JpegTest, FatalErrorEndsOnlyThatDecode) {
    const Bytes good = fixtures::makeJpeg(8, 8, 3, fixtures::testPattern(8, 8, 3));
    // Both entries are read through the same DRZipFile, so anything a failed decode left behind
    // would spoil the next one.
    DRZipFile zip(writeArchive({{"bad.jpg", fixtures::bytesOf("no picture here")}, {"good.jpg", good}}).c_str());
    pf::headless::scriptBoxAnswers({pf::ID_OK});
    EXPECT_EQ(zip.loadJpeg("bad.jpg", -1, 0), nullptr);
    EXPECT_EQ(pf::headless::boxes().size(), 1u);
    std::unique_ptr<DRImage> image(zip.loadJpeg("good.jpg", -1, 0));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 8);
    // An entry that does not exist gives null without a box: the count stays at the one from the
    // bad picture.
    EXPECT_EQ(zip.loadJpeg("missing.jpg", -1, 0), nullptr);
    EXPECT_EQ(pf::headless::boxes().size(), 1u);
}

TEST_F(JpegTest, ColourKeyClearsAlphaWithinTolerance) {
    struct Case {
        int components, key, tolerance;
    } cases[] = {{3, 0x000000, 8}, {3, 0x00FF00, 30}, {1, 0x000000, 8}, {1, 0x808080, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.components) + " components, key " + std::to_string(c.key));
        const Bytes jpeg = keyPicture(c.components);
        // The same stream is decoded with and without the key, so the coding losses are equal in
        // both and the colours can be compared exactly.
        std::unique_ptr<DRImage> plain = load(jpeg), keyed = load(jpeg, c.key, c.tolerance);
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(keyed, nullptr);
        EXPECT_TRUE(keyed->hasAlpha);
        EXPECT_FALSE(keyed->grey);
        ASSERT_EQ(keyed->channels(), 4);
        // The key is packed as 0xRRGGBB.
        const int key[3] = {(c.key >> 16) & 255, (c.key >> 8) & 255, c.key & 255};
        int cleared = 0;
        for (size_t i = 0; i < plain->pixelCount(); ++i) {
            const uint8_t* p = plain->data + i * size_t(c.components);
            const uint8_t* q = keyed->data + i * 4;
            bool inKey = true;
            for (int k = 0; k < 3; ++k) {
                // A grey picture has one level, which is compared with all three parts of the key.
                const int v = p[c.components == 3 ? k : 0];
                ASSERT_EQ(q[k], v) << "pixel " << i;
                inKey = inKey && std::abs(v - key[k]) <= c.tolerance;
            }
            ASSERT_EQ(q[3], inKey ? 0 : 255) << "pixel " << i;
            cleared += inKey;
        }
        // With a tolerance of 0, a loss of one level in the coding is enough to leave no match, so
        // this key is not required to clear anything.
        if (c.key != 0x808080) {
            EXPECT_GT(cleared, 0);
        }
        EXPECT_LT(cleared, int(plain->pixelCount()));
    }
}
}  // namespace
