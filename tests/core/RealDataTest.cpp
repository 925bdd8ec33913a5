// The reader and decoders on real game data no one here wrote: Debian's
// OpenArena packages. Skipped when they are not installed, except under CI.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/DRImage.h"
#include "core/DRZipFile.h"
#include "tests/core/BoxLog.h"

namespace {
const char* const kDataFolder = "/usr/share/games/openarena";

// Uses the overloads that report through an error code, so a missing folder yields an empty list
// instead of an exception.
std::vector<std::string> archives() {
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(kDataFolder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::string path = it->path().string();
        // The length test comes before the subtraction, which would wrap around for a shorter
        // path.
        if (it->is_regular_file() && path.size() > 4 && path.compare(path.size() - 4, 4, ".pk3") == 0)
            found.push_back(path);
    }
    // Directory order is unspecified; sorting makes runs and their failure messages repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

// An empty result makes the caller skip. With the CI variable set, a failure is recorded first, so
// missing data cannot pass unnoticed there.
std::vector<std::string> archivesOrSkip() {
    std::vector<std::string> found = archives();
    if (found.empty() && std::getenv("CI")) ADD_FAILURE() << "no .pk3 under " << kDataFolder << " (CI installs them)";
    return found;
}

// The size is the unpacked one from the archive's directory.
struct Entry {
    std::string name;
    uint32_t size;
};

// Collects the whole list before anything is read, because reading an entry by name moves the
// archive's current position and would disturb this walk.
std::vector<Entry> entriesOf(DRZipFile& zip) {
    std::vector<Entry> entries;
    for (int at = unzGoToFirstFile(zip.archive); at == UNZ_OK; at = unzGoToNextFile(zip.archive)) {
        std::string name;
        unz_file_info info;
        // An unreadable name ends the list early, and the entries found so far are kept.
        if (!DRZipFile::currentEntryName(zip.archive, name, &info)) break;
        entries.push_back({name, uint32_t(info.uncompressed_size)});
    }
    return entries;
}

std::string lower(std::string s) {
    // The cast matters for bytes above 127: passing a negative char to tolower is undefined.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool endsWith(const std::string& s, const char* tail) {
    const size_t n = std::char_traits<char>::length(tail);
    // Checking the length first keeps the subtraction from wrapping around.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The size a JPEG's own header states, as the library reads it.
bool jpegHeaderSize(const uint8_t* data, size_t size, int& width, int& height) {
    jpeg_decompress_struct c;
    jpeg_error_mgr errors;
    // The error handler has to be in place before the decompressor is created, since creation
    // already reports through it.
    c.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, data, static_cast<unsigned long>(size));
    bool ok = jpeg_read_header(&c, TRUE) == JPEG_HEADER_OK;
    // Valid once the header is read, and copied out before the decompressor is destroyed.
    width = int(c.image_width);
    height = int(c.image_height);
    jpeg_destroy_decompress(&c);
    return ok;
}
}  // namespace

TEST(RealData, EveryEntryOfEveryArchiveReads) {
    std::vector<std::string> paths = archivesOrSkip();
    if (paths.empty()) GTEST_SKIP() << "no game data under " << kDataFolder;
    for (const std::string& path : paths) {
        DRZipFile zip(path.c_str());
        std::vector<Entry> entries = entriesOf(zip);
        EXPECT_FALSE(entries.empty()) << path;
        for (const Entry& e : entries) {
            // Looks the entry up by name again, so this tests the search as well as the unpacking.
            ASSERT_TRUE(zip.readEntry(e.name.c_str())) << path << ": " << e.name;
            EXPECT_EQ(zip.entrySize, e.size) << e.name;
            // The buffer holds one byte more than the entry, a zero, so text entries can be used
            // as C strings.
            EXPECT_EQ(zip.entryData[zip.entrySize], 0) << e.name;
            zip.closeEntry(true);
        }
    }
}

TEST(RealData, EveryJpegAndTgaDecodesToItsStatedSize) {
    std::vector<std::string> paths = archivesOrSkip();
    if (paths.empty()) GTEST_SKIP() << "no game data under " << kDataFolder;
    // Boxes are allowed during the loop so that one does not end the run; the last line turns each
    // into a failure.
    test::acceptBoxes();
    int pictures = 0;
    for (const std::string& path : paths) {
        DRZipFile zip(path.c_str());
        for (const Entry& e : entriesOf(zip)) {
            // The lowered copy serves the extension test alone; the archive is searched with the
            // name as stored.
            const std::string name = lower(e.name);
            const bool jpeg = endsWith(name, ".jpg"), tga = endsWith(name, ".tga");
            if (!jpeg && !tga) continue;
            ASSERT_TRUE(zip.readEntry(e.name.c_str())) << e.name;
            int width = 0, height = 0;
            if (jpeg) {
                ASSERT_TRUE(jpegHeaderSize(zip.entryData, zip.entrySize, width, height)) << e.name;
            } else {
                // A TGA header is 18 bytes long, so this guards the reads of bytes 12 to 15.
                ASSERT_GE(zip.entrySize, 18u) << e.name;
                // Width and height are stored low byte first: the bytes 0x00, 0x01 mean 256.
                width = zip.entryData[12] | zip.entryData[13] << 8;
                height = zip.entryData[14] | zip.entryData[15] << 8;
            }
            // The raw entry was needed just for its header; the loader below reads it again from
            // the archive.
            zip.closeEntry(true);
            std::unique_ptr<DRImage> image(jpeg ? static_cast<DRImage*>(zip.loadJpeg(e.name.c_str(), -1, 0))
                                                : static_cast<DRImage*>(zip.loadTga(e.name.c_str())));
            ASSERT_NE(image, nullptr) << path << ": " << e.name;
            EXPECT_EQ(image->width, width) << e.name;
            EXPECT_EQ(image->height, height) << e.name;
            ++pictures;
        }
    }
    // Without this, archives that held no pictures would pass without testing a decoder.
    EXPECT_GT(pictures, 0);
    for (const auto& box : pf::headless::boxes()) ADD_FAILURE() << "box [" << box.caption << "] " << box.text;
}
