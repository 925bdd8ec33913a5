/*
 * Exercises DRZipFile against real archives: opening, lookup, whole reads, buffer hand-over,
 * picture decoding and refusal of damaged or oversized entries. A typical test builds the zip
 * bytes in memory, patches size fields where a header has to lie, writes them out with
 * writeArchive, opens the result and checks return values together with entryData, entrySize or
 * refusal(). The archive object holds one entry at a time, so those fields describe the latest
 * read until closeEntry or another read. A failed open raises Exception with its text in the
 * global gErrorMessage, while a failed entry read comes back as false or null.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "core/DRImage.h"
#include "core/DRMemoryFile.h"
#include "core/DRPictureLog.h"
#include "core/DRZipFile.h"
#include "core/Exception.h"
#include "platform/Headless.h"
#include "tests/core/ArchiveFixture.h"
#include "tests/core/BoxLog.h"
#include "tests/support/ArchiveEntries.h"
#include "tools/fixtures/ImageFixtures.h"

namespace {
using fixtures::bytesOf;
using fixtures::ZipEntry;

// Finds a local (PK\3\4) or central (PK\1\2) header and patches the 32-bit
// field at the given offset of it: sizes are at 22 (local) and 24 (central).
void patchHeaders(std::vector<uint8_t>& zip, uint32_t value) {
    // Scans every byte position instead of walking the headers, so each entry's local and central
    // copy is patched alike, b.txt included. The signature would match inside stored data too, so
    // payloads must not contain it.
    for (size_t i = 0; i + 4 <= zip.size(); ++i) {
        // Zero can stand for "no header here" because a real field offset is at least 22.
        size_t at = 0;
        if (std::memcmp(&zip[i], "PK\3\4", 4) == 0) at = i + 22;
        if (std::memcmp(&zip[i], "PK\1\2", 4) == 0) at = i + 24;
        // ZIP fields are little-endian: 0x7FFFFFFF is written as FF FF FF 7F.
        if (at && at + 4 <= zip.size())
            for (int k = 0; k < 4; ++k) zip[at + size_t(k)] = uint8_t(value >> (8 * k));
    }
}

// The same for the one entry of that name alone.
void patchSizeOf(std::vector<uint8_t>& zip, const std::string& name, uint32_t value) {
    // A central header has 46 fixed bytes, so this bound keeps all the fixed fields read below
    // inside the buffer. No local header is missed by it, because the central directory follows
    // them all.
    for (size_t i = 0; i + 46 <= zip.size(); ++i) {
        const bool local = std::memcmp(&zip[i], "PK\3\4", 4) == 0, central = std::memcmp(&zip[i], "PK\1\2", 4) == 0;
        if (!local && !central) continue;
        // The name follows the fixed part of the header, 30 bytes for a local and 46 for a central
        // one; its 16-bit length is at 26 or 28.
        const size_t nameAt = i + (local ? 30 : 46), lengthAt = i + (local ? 26 : 28), at = i + (local ? 22 : 24);
        // Low byte first: a 300-character name is stored as 2C 01, and 0x2C + (0x01 << 8) = 300.
        const size_t length = size_t(zip[lengthAt]) | size_t(zip[lengthAt + 1]) << 8;
        // The length is compared before the bytes, so a name that merely starts with the wanted
        // one is left alone; memcmp gives nonzero on a difference.
        if (length != name.size() || nameAt + length > zip.size() || std::memcmp(&zip[nameAt], name.data(), length))
            continue;
        for (int k = 0; k < 4; ++k) zip[at + size_t(k)] = uint8_t(value >> (8 * k));
    }
}

class ZipFile : public test::ArchiveTest {};
}  // namespace

TEST_F(ZipFile, OpensTheNameWithZipAppendedWhenThePlainNameIsMissing) {
    // Only the .zip file exists, so opening the name without it has to fall back to the longer
    // one.
    writeArchive({{"a.txt", bytesOf("a")}}, "Kob_Draxo.pk3.zip");
    DRZipFile zip(folder.file("Kob_Draxo.pk3").c_str());
    EXPECT_NE(zip.archive, nullptr);
    EXPECT_TRUE(zip.readEntry("a.txt"));
}

TEST_F(ZipFile, MissingArchiveRaises) {
    std::string tooLong(600, 'x');
    // The 507-character name comes to 512 bytes once ".zip" and a NUL are added, while the
    // 600-character one is past that before anything is appended.
    const std::string names[] = {folder.file("Kob_Draxo.pk3"), tooLong, std::string(507, 'y'), ""};
    for (const std::string& name : names) {
        // Cleared on each round, or the text left by the round before would satisfy the comparison
        // below.
        gErrorMessage = nullptr;
        EXPECT_THROW(DRZipFile zip(name.c_str()), Exception) << name.size();
        EXPECT_STREQ(gErrorMessage, "ZIP file not found.");
    }
    EXPECT_THROW(DRZipFile zip(nullptr), Exception);
    // A file that is not an archive is as good as none.
    std::string junk = writeArchive(bytesOf("not a zip at all"));
    // The file exists and can be opened here, so it is the content that makes the constructor
    // raise.
    EXPECT_THROW(DRZipFile zip(junk.c_str()), Exception);
}

TEST_F(ZipFile, FindsEntriesWithoutRegardToCase) {
    DRZipFile zip(
        writeArchive({{"Textures/Kob_Draxo/Wall.JPG", bytesOf("wall")}, {"maps/a.bsp", bytesOf("map")}}).c_str());
    // Both sides vary in case: the first entry is stored in mixed case, the second in lower case
    // and asked for in capitals.
    const char* found[] = {"Textures/Kob_Draxo/Wall.JPG", "textures/kob_draxo/wall.jpg", "TEXTURES/KOB_DRAXO/WALL.JPG",
                           "MAPS/A.BSP"};
    for (const char* name : found) {
        ASSERT_TRUE(zip.readEntry(name)) << name;
        // Three bytes is the size of the shorter payload, "map"; the other has four.
        EXPECT_GE(zip.entrySize, 3u);
        zip.closeEntry(true);
    }
    // Case is all that is forgiven: a name one letter short, a bare file name without its folders,
    // an empty name and a backslash for a slash all miss.
    const char* missing[] = {"textures/kob_draxo/wall.jp", "wall.jpg", "", "maps\\a.bsp"};
    for (const char* name : missing) {
        EXPECT_FALSE(zip.readEntry(name)) << name;
        // A failed lookup must leave no buffer behind, so callers can't mistake older data for the
        // entry they asked for.
        EXPECT_EQ(zip.entryData, nullptr);
    }
    EXPECT_FALSE(zip.readEntry(nullptr));
}

TEST_F(ZipFile, EntryIsReadWholeWithATrailingNul) {
    std::string text(100000, 'k');  // larger than the first read chunk
    text += "end";
    DRZipFile zip(
        writeArchive({{"big.txt", bytesOf(text)}, {"empty.txt", {}}, {"stored", bytesOf("xyz"), false}}).c_str());
    ASSERT_TRUE(zip.readEntry("big.txt"));
    ASSERT_EQ(zip.entrySize, text.size());
    EXPECT_EQ(std::memcmp(zip.entryData, text.data(), text.size()), 0);
    // The NUL lies one past entrySize and isn't counted in it, which lets text entries be used as
    // C strings.
    EXPECT_EQ(zip.entryData[text.size()], 0);
    // Reading the next entry lets go of the one held.
    ASSERT_TRUE(zip.readEntry("empty.txt"));
    EXPECT_EQ(zip.entrySize, 0u);
    // An empty entry still gets a buffer, holding just the NUL, so a null entryData means that no
    // entry is held and not that the entry is empty.
    ASSERT_NE(zip.entryData, nullptr);
    EXPECT_EQ(zip.entryData[0], 0);
    ASSERT_TRUE(zip.readEntry("stored"));
    EXPECT_STREQ(reinterpret_cast<char*>(zip.entryData), "xyz");
    // The pointer has to be saved first, because closeEntry clears the field even when it leaves
    // the buffer alive.
    uint8_t* kept = zip.entryData;
    EXPECT_EQ(zip.closeEntry(false), UNZ_OK);
    EXPECT_EQ(zip.entryData, nullptr);
    EXPECT_EQ(zip.entrySize, 0u);
    // After closeEntry(false) the buffer belongs to the caller, who must release it with free and
    // not with delete.
    std::free(kept);
}

TEST_F(ZipFile, CorruptOrLyingEntriesAreRefused) {
    const std::string payload = "stored payload that will be damaged";
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>&, const std::string&);
    } cases[] = {
        {"flipped data byte",
         [](std::vector<uint8_t>& zip, const std::string& p) {
             // The payload can be found by a plain search only because a.txt is stored
             // uncompressed, as the false in its entry asks.
             auto at = std::search(zip.begin(), zip.end(), p.begin(), p.end());
             ASSERT_NE(at, zip.end());
             // Turns the 'd' of "stored" (0x64) into 'D' (0x44). The length stays right, so only
             // the entry's checksum can give the change away.
             at[5] ^= 0x20;
         }},
        {"size larger than the data",
         [](std::vector<uint8_t>& zip, const std::string& p) { patchHeaders(zip, uint32_t(p.size() + 10)); }},
        {"size that overflows", [](std::vector<uint8_t>& zip, const std::string&) { patchHeaders(zip, 0xFFFFFFFFu); }},
        {"size past the limit", [](std::vector<uint8_t>& zip, const std::string&) { patchHeaders(zip, 0x7FFFFFFFu); }},
    };
    // The payload has 35 bytes, so the second case declares 45. In the third, one more byte for
    // the NUL would wrap a 32-bit size to 0; the fourth is the largest positive signed 32-bit
    // value.
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = fixtures::makeZip({{"a.txt", bytesOf(payload), false}, {"b.txt", bytesOf("b")}});
        c.damage(bytes, payload);
        DRZipFile zip(writeArchive(bytes).c_str());
        EXPECT_FALSE(zip.readEntry("a.txt")) << c.what;
        EXPECT_EQ(zip.entryData, nullptr) << c.what;
        // The block reader has to refuse the same entry, not wrap a partly filled buffer.
        EXPECT_EQ(zip.readEntryBlock("a.txt"), nullptr) << c.what;
    }
}

TEST_F(ZipFile, NamesTooLongForTheBuffersAreNeverFound) {
    std::string longName(300, 'n');
    DRZipFile zip(writeArchive({{longName, bytesOf("x")}, {"short", bytesOf("y")}}).c_str());
    // This entry does exist in the archive, so the miss comes from its length alone.
    EXPECT_FALSE(zip.readEntry(longName.c_str()));
    EXPECT_FALSE(zip.readEntry(std::string(256, 'n').c_str()));
    EXPECT_EQ(zip.loadImage((longName + ".jpg").c_str()), nullptr);
    // The overlong entry comes first in the archive and must not end the search for those behind
    // it.
    EXPECT_TRUE(zip.readEntry("short"));
}

// minizip leaves a name that fills the caller's buffer unterminated: every
// length around the buffer's comes back whole, and the long ones stay unfound.
TEST_F(ZipFile, EntryNamesAreReadWholeWhateverTheirLength) {
    std::vector<std::string> names = {"a"};
    // The last letter depends on the length, 'v' for 255 and 'w' for 256, so a name that loses its
    // final character can't compare equal.
    for (size_t n : {255, 256, 257, 300, 1000}) names.push_back(std::string(n - 1, 'n') + char('a' + n % 26));
    std::vector<ZipEntry> entries;
    for (const std::string& name : names) entries.push_back({name, bytesOf("x"), true});
    DRZipFile zip(writeArchive(entries).c_str());
    EXPECT_EQ(test::entryNames(zip), names);
    // names[1] has 255 characters, the longest that can still be looked up; the loop below starts
    // at 256.
    EXPECT_TRUE(zip.readEntry(names[1].c_str()));
    for (size_t k = 2; k < names.size(); ++k) EXPECT_FALSE(zip.locate(names[k].c_str())) << names[k].size();
    EXPECT_TRUE(zip.readEntry("A"));
}

TEST_F(ZipFile, EntryBlockTakesTheBuffer) {
    DRZipFile zip(writeArchive({{"models/a.md3", bytesOf("IDP3 model")}}).c_str());
    // The block takes over the buffer and, being marked as owned, outlives the archive's hold on
    // the entry. Its size of 10 leaves out the trailing NUL, which is there all the same for the
    // string comparison.
    std::unique_ptr<DRMemoryFile> block(zip.readEntryBlock("MODELS/A.MD3"));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->size, 10);
    EXPECT_TRUE(block->owned);
    EXPECT_STREQ(reinterpret_cast<char*>(block->data), "IDP3 model");
    EXPECT_EQ(zip.entryData, nullptr);
    EXPECT_EQ(zip.readEntryBlock("models/b.md3"), nullptr);
}

TEST_F(ZipFile, NamePicksTheDecoder) {
    // The three pictures are 8, 2 and 3 pixels wide, so the width of a result tells which one was
    // decoded.
    std::vector<uint8_t> jpeg = fixtures::makeJpeg(8, 8, 3, fixtures::testPattern(8, 8, 3));
    std::vector<uint8_t> png = fixtures::makePng(2, 2, PNG_COLOR_TYPE_RGB, 8, fixtures::testPattern(2, 2, 3));
    std::vector<uint8_t> tga = fixtures::makeTgaTrueColour(3, 1, 24, fixtures::testPattern(3, 1, 3));
    DRZipFile zip(writeArchive({{"a.png.jpg", jpeg},
                                {"b.jpg.png", jpeg},
                                {"photo.JPG", jpeg},
                                {"c.png", png},
                                {"d.tga", tga},
                                {"e.tga.bmp", tga},
                                {"f.bmp", tga}})
                      .c_str());
    // An extension counts anywhere in the name, and .jpg wins over .png: b.jpg.png holds JPEG
    // bytes and still decodes. The match is case-sensitive, unlike entry lookup, so photo.JPG
    // gives no image although the entry exists.
    struct Case {
        const char* name;
        int width;  // 0: no image
    } cases[] = {{"a.png.jpg", 8}, {"b.jpg.png", 8}, {"photo.JPG", 0}, {"c.png", 2},
                 {"d.tga", 3},     {"e.tga.bmp", 3}, {"f.bmp", 0},     {"missing.png", 0}};
    for (const Case& c : cases) {
        std::unique_ptr<DRImage> image(zip.loadImage(c.name));
        if (c.width == 0) {
            EXPECT_EQ(image, nullptr) << c.name;
        } else {
            ASSERT_NE(image, nullptr) << c.name;
            EXPECT_EQ(image->width, c.width) << c.name;
            EXPECT_EQ(zip.entryData, nullptr) << c.name;  // the decoders let go of the entry
        }
    }
    EXPECT_EQ(zip.loadImage(nullptr), nullptr);
    // An unknown extension or a missing entry is a quiet null; neither shows a box.
    EXPECT_TRUE(pf::headless::boxes().empty());
}

// Under the archive's name, anything but a regular file is refused at once:
// a FIFO with no writer would block open() for ever, a device read for ever.
TEST_F(ZipFile, ANameThatIsNotARegularFileIsRefusedAtOnce) {
    const std::string fifo = folder.file("Kob_Draxo.pk3");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Turns the outcome into a string, so that it can cross from the other thread. The name is
    // taken by value, which gives that thread its own copy.
    auto open = [](std::string name) {
        try {
            DRZipFile zip(name.c_str());
            return std::string("opened");
        } catch (Exception&) {
            return std::string(gErrorMessage);
        }
    };
    // A separate thread is required: a deferred task would run only when waited for, and the
    // timeout could never catch a blocked open.
    auto result = std::async(std::launch::async, open, fifo);
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // A writer that comes and goes lets the blocked open return.
        ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
        // The future's destructor waits for the thread as well, so leaving before the open has
        // returned would hang the test instead of failing it.
        result.wait();
        FAIL() << "opening the FIFO blocked";
    }
    EXPECT_EQ(result.get(), "ZIP file not found.");
    EXPECT_EQ(DRZipFile::openFailure(fifo.c_str()), "it is not a file");
    std::filesystem::create_directory(folder.file("folder.pk3"));
    for (const std::string& name : {folder.file("folder.pk3"), std::string("/dev/zero")})
        EXPECT_EQ(open(name), "ZIP file not found.") << name;
}

// An entry is judged by its header before a byte is inflated: by what its
// kind can need, and by how far it inflates past what is stored.
TEST_F(ZipFile, EntriesBeyondTheirKindOrRatioAreRefusedBeforeInflating) {
    // The first four entries store 64 bytes and lie about their size. At 1u << 30 the ratio is
    // over 16 million, yet the reason expected names the kind, so that limit is reported ahead of
    // the ratio. Sky.TGA shows that the kind is told without regard to case.
    struct Case {
        const char* name;
        uint32_t declared;  // 0: the entry's own size
        bool compress;
        size_t bytes;  // of zeros
        const char* why;
    } cases[] = {
        {"maps/town.bsp", 1u << 30, false, 64, "maps/town.bsp would inflate to 1,073,741,824 bytes, more than a level"},
        {"Textures/Sky.TGA", 300u << 20, false, 64, "more than a picture can need"},
        {"models/a/torso.md3", 100u << 20, false, 64, "more than a model can need"},
        {"models/a/a.mdl", 2u << 20, false, 64, "more than a body definition can need"},
        {"flat.raw", 0, true, 20u << 20, "more than 200 times the"},
        {"maps/flat.bsp", 0, true, 1u << 20, nullptr},  // small: any ratio passes
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes =
            fixtures::makeZip({{c.name, std::vector<uint8_t>(c.bytes, 0), c.compress}, {"b.txt", bytesOf("b")}});
        // Patched by name, so b.txt keeps its true size and can serve as the read that follows.
        if (c.declared) patchSizeOf(bytes, c.name, c.declared);
        DRZipFile zip(writeArchive(bytes).c_str());
        const bool read = zip.readEntry(c.name);
        if (!c.why) {
            EXPECT_TRUE(read) << c.name << ": " << zip.refusal();
            EXPECT_EQ(zip.entrySize, c.bytes);
        } else {
            EXPECT_FALSE(read) << c.name;
            EXPECT_EQ(zip.entryData, nullptr) << c.name;
            EXPECT_NE(zip.refusal().find(c.why), std::string::npos) << c.name << ": " << zip.refusal();
        }
        // A refusal must not spoil the archive object: the next read works and clears the old
        // reason.
        ASSERT_TRUE(zip.readEntry("b.txt")) << "the next entry reads";
        EXPECT_TRUE(zip.refusal().empty());
    }
}

// With a log attached the decoders show no box: each picture there that
// fails is recorded once, with why, and is not tried again; a missing one
// is its loader's to name.
TEST_F(ZipFile, WithAPictureLogBrokenPicturesAreRecordedOnceWithoutBoxes) {
    const std::vector<uint8_t> junk(300, 0x55);
    std::vector<uint8_t> bytes = fixtures::makeZip(
        {{"a.jpg", junk},
         {"b.png", junk},
         {"c.tga", junk},
         {"big.tga", junk, false},
         {"good.png", fixtures::makePng(2, 2, PNG_COLOR_TYPE_RGB, 8, fixtures::testPattern(2, 2, 3))}});
    // Only this entry lies about its size; the other junk entries are read in full and fail in
    // their decoders.
    patchSizeOf(bytes, "big.tga", 0x7FFFFFFFu);
    DRZipFile zip(writeArchive(bytes).c_str());
    test::clearBoxes();
    // The archive is given a pointer to this log, which is destroyed before it, being declared
    // later; the test detaches it before the end.
    DRPictureLog log;
    zip.attachPictureLog(&log);
    // Seven names loaded twice make fourteen failures, of which four are recorded: the second pass
    // adds nothing, and the three missing names are left out.
    for (int pass = 0; pass < 2; ++pass)
        for (const char* name : {"a.jpg", "b.png", "c.tga", "big.tga", "missing.jpg", "missing.png", "missing.tga"})
            EXPECT_EQ(std::unique_ptr<DRImage>(zip.loadImage(name)), nullptr) << name;
    std::unique_ptr<DRImage> good(zip.loadImage("good.png"));
    EXPECT_NE(good, nullptr);
    EXPECT_TRUE(pf::headless::boxes().empty());
    const struct {
        const char* name;
        const char* why;
    } expected[] = {{"a.jpg", "Not a JPEG file"},
                    {"b.png", "Not a PNG file"},
                    {"c.tga", "not a TGA picture"},
                    {"big.tga", "big.tga would inflate to 2,147,483,647 bytes"}};
    // Fatal on a mismatch, because the loop below indexes both lists together. Records are
    // expected in the order of first failure.
    ASSERT_EQ(log.failures().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(log.failures()[i].name, expected[i].name);
        EXPECT_NE(log.failures()[i].reason.find(expected[i].why), std::string::npos) << log.failures()[i].reason;
    }
    // Without the log the boxes are back.
    zip.attachPictureLog(nullptr);
    // This picture has already failed under the log, but without one it is tried afresh and shows
    // its box.
    EXPECT_EQ(zip.loadImage("a.jpg"), nullptr);
    EXPECT_FALSE(pf::headless::boxes().empty());
}
