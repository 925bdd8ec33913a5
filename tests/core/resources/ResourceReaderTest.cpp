/*
 * Checks resource lookup and the JPEG and PNG readers built on it, using a small resource table
 * that this program supplies itself. The pictures are generated once in function-local statics,
 * and the table points straight into their storage. DRResource finds a row by number or name and
 * lends out its bytes; the readers turn such bytes into images. A missing resource raises in the
 * constructor, while a bad picture gives null and a box.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/DRImage.h"
#include "core/DRJpegReader.h"
#include "core/DRPngReader.h"
#include "core/DRResource.h"
#include "core/Exception.h"
#include "platform/Resources.h"
#include "tests/core/BoxLog.h"
#include "tools/fixtures/ImageFixtures.h"

namespace {
// A function-local static is built on first call, so the table's initialiser can use it whatever
// the order of other globals. The vector must not change afterwards, since the table keeps its
// data pointer.
const std::vector<uint8_t>& jpegBytes() {
    static const std::vector<uint8_t> bytes = fixtures::makeJpeg(8, 4, 3, fixtures::testPattern(8, 4, 3));
    return bytes;
}
const std::vector<uint8_t>& truncatedJpeg() {
    // Cutting the tail removes the end marker and some picture data but leaves the header intact,
    // so decoding starts and then runs short.
    static const std::vector<uint8_t> bytes(jpegBytes().begin(), jpegBytes().end() - 40);
    return bytes;
}
const std::vector<uint8_t>& pngBytes() {
    static const std::vector<uint8_t> bytes = fixtures::makePng(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6});
    return bytes;
}
}  // namespace

// This program's compiled-in resources.
namespace pf {
// The extern is needed: a const at namespace scope is otherwise private to its source file, and
// the lookup code could not link to it.
extern const Resource gResourceTable[] = {
    {RES_RAW, 101, nullptr, jpegBytes().data(), jpegBytes().size()},
    {RES_RAW, 102, nullptr, pngBytes().data(), pngBytes().size()},
    {RES_RAW, 103, nullptr, truncatedJpeg().data(), truncatedJpeg().size()},
    {RES_RAW, 104, nullptr, nullptr, 0},
    {RES_RAW, 0, "notes", reinterpret_cast<const uint8_t*>("text"), 4},
    {RES_DIALOG, 105, nullptr, pngBytes().data(), pngBytes().size()},
};
extern const size_t gResourceCount = sizeof gResourceTable / sizeof gResourceTable[0];
}  // namespace pf

TEST(Resource, FoundByNumberOrName) {
    DRResource byId(102);
    // The same address as in the table, so lock() hands out the bytes in place without copying.
    EXPECT_EQ(byId.lock(), pngBytes().data());
    EXPECT_EQ(byId.size(), pngBytes().size());
    DRResource byName("notes");
    // The size is the table's 4, which leaves out the literal's NUL; hence memcmp and not a string
    // comparison.
    EXPECT_EQ(byName.size(), 4u);
    EXPECT_EQ(std::memcmp(byName.lock(), "text", 4), 0);
}

TEST(Resource, MissingOrEmptyRaises) {
    struct Case {
        int id;
        const char* raised;
    } cases[] = {{999, "FindResource"}, {105, "FindResource"}, {0, "FindResource"}};
    // 999 is in no row, 105 exists but isn't raw data, and 0 is the number in the row of "notes",
    // which can be reached by name only.
    for (const Case& c : cases) {
        gErrorMessage = nullptr;
        EXPECT_THROW(DRResource r(c.id), Exception) << c.id;
        EXPECT_STREQ(gErrorMessage, c.raised);
    }
    EXPECT_THROW(DRResource r("missing"), Exception);
    // A row with no bytes is still found, so construction succeeds and the failure waits until
    // lock().
    DRResource empty(104);
    EXPECT_THROW(empty.lock(), Exception);
    EXPECT_STREQ(gErrorMessage, "LockResource");
}

TEST(ResourceReaders, DecodePictures) {
    DRJpegResourceReader jpeg(101);
    std::unique_ptr<DRImage> a(jpeg.decode(-1, 0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->width, 8);
    EXPECT_EQ(a->height, 4);
    std::unique_ptr<DRImage> keyed(jpeg.decode(0x000000, 4));  // the same reader again
    ASSERT_NE(keyed, nullptr);
    EXPECT_TRUE(keyed->hasAlpha);

    DRPngResourceReader png(102);
    std::unique_ptr<DRImage> b(png.decode());
    ASSERT_NE(b, nullptr);
    // Two RGB pixels take exactly six bytes with no row padding, in the order they were encoded.
    EXPECT_EQ(std::vector<uint8_t>(b->data, b->data + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(pf::headless::boxes().empty());
}

TEST(ResourceReaders, BadResourcesGiveNoImage) {
    // Must come before the first bad decode, as that one shows a box.
    test::acceptBoxes();
    DRJpegResourceReader truncated(103);
    EXPECT_EQ(truncated.decode(-1, 0), nullptr);  // a cut picture is no picture
    EXPECT_FALSE(pf::headless::boxes().empty());
    EXPECT_TRUE(test::onlyBoxesCaptioned({"JPEG"}));

    // Forgets the truncated picture's box, so the last caption check covers only the decodes from
    // here on.
    test::clearBoxes();
    DRJpegResourceReader jpegOfNothing(104);
    // The reader can be built over an empty resource; decode then reports failure as null and lets
    // no exception out.
    EXPECT_EQ(jpegOfNothing.decode(-1, 0), nullptr);
    DRPngResourceReader pngOfNothing(104);
    EXPECT_EQ(pngOfNothing.decode(), nullptr);
    DRPngResourceReader pngOfJpeg(101);
    EXPECT_EQ(pngOfJpeg.decode(), nullptr);
    EXPECT_TRUE(test::onlyBoxesCaptioned({"JPEG", "PNG"}));
    EXPECT_THROW(DRPngResourceReader missing(999), Exception);
}
