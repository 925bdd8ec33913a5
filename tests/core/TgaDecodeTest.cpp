/*
 * Decodes TGA files held in memory and compares the pixels byte by byte with the pattern they were
 * made from. goodCases supplies generated and hand-written files to two tests: one expects them to
 * decode, the other cuts them at each shorter length and expects null. A third test spoils one
 * header byte at a time. Decoded pixels are expected bottom row first and in R, G, B (, A) order,
 * whatever the order in the file.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/DRImage.h"
#include "core/DRMemoryFile.h"
#include "core/DRTgaReader.h"
#include "tools/fixtures/ImageFixtures.h"

namespace {
using Bytes = std::vector<uint8_t>;

std::unique_ptr<DRImage> decode(Bytes bytes) {
    // The block reads from bytes, which ends with this function, so the returned image must own
    // its pixels; the good cases check ownsData.
    DRMemoryFile block(int(bytes.size()), bytes.data());
    DRTgaReader reader;
    return std::unique_ptr<DRImage>(reader.decode(block));
}

// File pixels bottom row first; they stay in that order, as R, G, B (, A).
struct GoodCase {
    const char* name;
    Bytes tga;
    int width, height, channels;
    Bytes expected;
};

// Ten pixels, five to a row: A A A B C and D D D D E. The argument is 3 or 4 bytes a pixel, and 3
// leaves out the fourth value of each colour.
Bytes withRuns(int bytes) {
    // A A A B C D D D D E: run, literal, run, literal packets.
    const uint8_t colours[5][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}, {17, 18, 19, 20}};
    const int order[10] = {0, 0, 0, 1, 2, 3, 3, 3, 3, 4};
    Bytes out;
    for (int i : order) out.insert(out.end(), colours[i], colours[i] + bytes);
    return out;
}

// The same pixels with the rows in the other order.
Bytes otherRowOrder(const Bytes& pixels, int width, int height, int channels) {
    const size_t stride = size_t(width) * size_t(channels);
    Bytes out;
    for (int r = height - 1; r >= 0; --r)
        out.insert(out.end(), pixels.begin() + long(size_t(r) * stride), pixels.begin() + long(size_t(r + 1) * stride));
    return out;
}

std::vector<GoodCase> goodCases() {
    std::vector<fixtures::Rgb> map(256);
    // The three channels follow the index in different ways, so a wrong entry or swapped channels
    // would show: index 7 gives 7, 248, 3.
    for (int i = 0; i < 256; ++i) map[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)};
    const Bytes indices = {0, 7, 255, 128, 3, 3};
    Bytes mapped;
    for (uint8_t i : indices) mapped.insert(mapped.end(), map[i].begin(), map[i].end());
    // One run packet of two pixels, written by hand.
    const Bytes oneRun = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0, 0x81, 30, 20, 10};
    // Packets longer than what is left of the picture write only up to its end.
    const Bytes longRun = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0, 0xFF, 30, 20, 10};
    // The low seven bits of a packet's first byte hold its length less one: 0x81 above is a run of
    // 2, 0xFF a run of 128 and 0x7F a literal of 128. Only two pixels fit here and only two
    // follow, so the packet has to be clipped before its data is asked for. The file stores blue,
    // green, red, so 1 2 3 comes out as 3 2 1.
    const Bytes longLiteral = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0, 0x7F, 1, 2, 3, 4, 5, 6};
    return {
        {"trueColour24", fixtures::makeTgaTrueColour(3, 2, 24, fixtures::testPattern(3, 2, 3)), 3, 2, 3,
         fixtures::testPattern(3, 2, 3)},
        {"trueColour32", fixtures::makeTgaTrueColour(3, 2, 32, fixtures::testPattern(3, 2, 4)), 3, 2, 4,
         fixtures::testPattern(3, 2, 4)},
        {"runLength24", fixtures::makeTgaRle(5, 2, 24, withRuns(3)), 5, 2, 3, withRuns(3)},
        {"runLength32", fixtures::makeTgaRle(5, 2, 32, withRuns(4)), 5, 2, 4, withRuns(4)},
        {"colourMapped", fixtures::makeTgaColourMapped(3, 2, map, indices), 3, 2, 3, mapped},
        {"oneRunOfTwo", oneRun, 2, 1, 3, {10, 20, 30, 10, 20, 30}},
        {"runPastTheEnd", longRun, 2, 1, 3, {10, 20, 30, 10, 20, 30}},
        {"literalPastTheEnd", longLiteral, 2, 1, 3, {3, 2, 1, 6, 5, 4}},
        {"imageIdSkipped",
         fixtures::withTgaLayout(fixtures::makeTgaTrueColour(3, 2, 24, fixtures::testPattern(3, 2, 3)), "made by hand",
                                 false),
         3, 2, 3, fixtures::testPattern(3, 2, 3)},
        {"topLeftTrueColour",
         fixtures::withTgaLayout(fixtures::makeTgaTrueColour(3, 2, 32, fixtures::testPattern(3, 2, 4)), "", true), 3, 2,
         4, otherRowOrder(fixtures::testPattern(3, 2, 4), 3, 2, 4)},
        // Packets run across rows: the whole picture is turned, not each packet.
        {"topLeftRunLength", fixtures::withTgaLayout(fixtures::makeTgaRle(5, 2, 24, withRuns(3)), "", true), 5, 2, 3,
         otherRowOrder(withRuns(3), 5, 2, 3)},
        {"topLeftColourMappedWithId",
         fixtures::withTgaLayout(fixtures::makeTgaColourMapped(3, 2, map, indices), "id", true), 3, 2, 3,
         otherRowOrder(mapped, 3, 2, 3)},
    };
}

TEST(Tga, GoodFilesDecodeBottomRowFirst) {
    for (const GoodCase& c : goodCases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<DRImage> image = decode(c.tga);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_EQ(image->channels(), c.channels);
        EXPECT_FALSE(image->grey);
        EXPECT_TRUE(image->ownsData);
        EXPECT_EQ(Bytes(image->data, image->data + image->pixelCount() * size_t(c.channels)), c.expected);
    }
}

TEST(Tga, EveryTruncationGivesNull) {
    for (const GoodCase& c : goodCases()) {
        // The full length is left out, so a good file must end with its last needed byte: one with
        // trailing bytes would still decode when cut and fail here. The cut at 0 covers the empty
        // file.
        for (size_t length = 0; length < c.tga.size(); ++length)
            EXPECT_EQ(decode(Bytes(c.tga.begin(), c.tga.begin() + long(length))), nullptr)
                << c.name << " cut to " << length;
    }
}

TEST(Tga, UnsupportedOrLyingHeadersGiveNull) {
    const Bytes base = fixtures::makeTgaTrueColour(3, 2, 24, fixtures::testPattern(3, 2, 3));
    const Bytes rle = fixtures::makeTgaRle(5, 2, 24, withRuns(3));
    std::vector<fixtures::Rgb> map(256);
    const Bytes mapped = fixtures::makeTgaColourMapped(3, 2, map, {0, 1, 2, 3, 4, 5});
    // at is the offset of the header byte to replace. Two-byte fields store the low byte first, so
    // 0xFF at 13 turns the width 3 into 65283, and 0x1F at 15 turns the height 2 into 7938.
    struct Case {
        const char* what;
        const Bytes& file;
        size_t at;
        uint8_t value;
    } cases[] = {
        {"image id longer than the file", base, 0, 255},
        {"grey type", base, 2, 3},
        {"x origin", base, 8, 1},
        {"y origin (top-left picture)", base, 10, 1},
        {"16-bit pixels", base, 16, 16},
        {"zero width", base, 12, 0},
        {"zero height", base, 14, 0},
        {"huge width", base, 13, 0xFF},
        {"8-bit run-length pixels", rle, 16, 8},
        {"run-length picture the data cannot fill", rle, 15, 0x1F},
        {"16-bit colour map", mapped, 7, 16},
        {"128-entry colour map", mapped, 6, 0},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that the faults do not add up.
        Bytes bad = c.file;
        bad[c.at] = c.value;
        EXPECT_EQ(decode(bad), nullptr) << c.what;
    }
    DRTgaReader reader;
    DRMemoryFile none(0, nullptr);
    EXPECT_EQ(reader.decode(none), nullptr);
}
}  // namespace
