/*
 * Turns a TGA block into an RGB or RGBA image with the bottom row first. decode picks a decoder by
 * the header bytes; each one parses the size, checks the bytes left, allocates through makeImage
 * and stores the pixels, and a picture stored top row first is flipped at the end. All of them
 * share cursor and end, which point into the caller's block, so the block must stay alive and
 * unchanged during the decode.
 */
#include "core/DRTgaReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/DRImage.h"
#include "core/DRMemoryFile.h"

namespace {
constexpr int kHeaderSize = 18;
constexpr int kColourMapSize = 256 * 3;
// Byte 2 is the picture type: 2 for true colour, 10 for its run-length form and 1 for
// colour-mapped.
const uint8_t kTrueColourHeader[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const uint8_t kRleHeader[12] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Bytes 5 and 6 give the map's length, low byte first: 0, 1 is 256 entries, and byte 7 makes them
// 24 bits each.
const uint8_t kColourMappedHeader[12] = {0, 1, 1, 0, 0, 0, 1, 24, 0, 0, 0, 0};

// Byte 0 is the length of an image ID, which follows the header and is skipped;
// bit 5 of byte 17 marks a picture stored top row first.
constexpr int kIdLengthAt = 0;
constexpr int kDescriptorAt = 17;
constexpr uint8_t kTopLeftBit = 0x20;

// One file pixel, stored B, G, R (, A), as R, G, B (, A).
void storePixel(uint8_t* out, const uint8_t* in, int bytes) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    if (bytes == 4) out[3] = in[3];
}
}  // namespace

DRTgaImage* DRTgaReader::decode(const DRMemoryFile& block) {
    cursor = block.data;
    end = block.data && block.size > 0 ? block.data + block.size : block.data;
    if (!cursor || end - cursor < kHeaderSize) return nullptr;
    // Read before decoding, which moves the cursor past the header.
    const bool topLeft = (cursor[kDescriptorAt] & kTopLeftBit) != 0;
    DRTgaImage* image = nullptr;
    // Byte 0 is left out because the ID length varies. The other 11 must match exactly, so a
    // picture with a nonzero origin is refused.
    if (std::memcmp(cursor + 1, kTrueColourHeader + 1, 11) == 0)
        image = decodeTrueColour();
    else if (std::memcmp(cursor + 1, kRleHeader + 1, 11) == 0)
        image = decodeRle();
    else if (std::memcmp(cursor + 1, kColourMappedHeader + 1, 11) == 0)
        image = decodeColourMapped();
    if (image && topLeft) flipRows(image);
    return image;
}

// The image keeps the bottom row first.
void DRTgaReader::flipRows(DRTgaImage* image) {
    const size_t stride = size_t(image->width) * size_t(image->channels());
    // Works inwards from both ends: of 5 rows it swaps 0 with 4 and 1 with 3, and row 2 stays.
    for (int top = 0, bottom = image->height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(image->data + size_t(top) * stride, image->data + size_t(top + 1) * stride,
                         image->data + size_t(bottom) * stride);
}

// Reads width, height and depth and moves the cursor past the header.
bool DRTgaReader::readHeaderSize() {
    if (!cursor || end - cursor < kHeaderSize) return false;
    // Stored low byte first: 0x40, 0x01 is 320.
    width = cursor[12] | cursor[13] << 8;
    height = cursor[14] | cursor[15] << 8;
    depth = cursor[16];
    const int idLength = cursor[kIdLengthAt];
    cursor += kHeaderSize;
    // Checked before the cursor moves on, so that it never passes end.
    if (end - cursor < idLength) return false;
    cursor += idLength;
    return DRImage::sizeAllowed(size_t(width), size_t(height));
}

// The pixels are not initialised, so a caller must fill them all or delete the image. On failure
// nothing stays allocated.
DRTgaImage* DRTgaReader::makeImage(bool alpha) {
    const size_t bytes = size_t(width) * size_t(height) * (alpha ? 4 : 3);
    uint8_t* pixels = static_cast<uint8_t*>(std::malloc(bytes));
    if (!pixels) return nullptr;
    DRTgaImage* image = new (std::nothrow) DRTgaImage(alpha, false, true);
    if (!image) {
        std::free(pixels);
        return nullptr;
    }
    image->data = pixels;
    image->width = width;
    image->height = height;
    return image;
}

DRTgaImage* DRTgaReader::decodeTrueColour() {
    if (!readHeaderSize() || (depth != 24 && depth != 32)) return nullptr;
    const int bytes = depth / 8;
    const size_t total = size_t(width) * size_t(height) * size_t(bytes);
    // Checking the whole payload once lets the loop below run without tests of its own.
    if (size_t(end - cursor) < total) return nullptr;
    DRTgaImage* image = makeImage(bytes == 4);
    if (!image) return nullptr;
    for (size_t i = 0; i < total; i += size_t(bytes)) storePixel(image->data + i, cursor + i, bytes);
    cursor += total;
    return image;
}

DRTgaImage* DRTgaReader::decodeRle() {
    if (!readHeaderSize() || (depth != 24 && depth != 32)) return nullptr;
    const size_t bytes = size_t(depth / 8);
    // The bound below adds a packet for the rounding: 100 bytes left at 24 bits allow (100 / 4 +
    // 1) * 128 = 3328 pixels.
    const size_t pixels = size_t(width) * size_t(height);
    // A packet of at least 1 + bytes file bytes gives at most 128 pixels:
    // refuse before allocating what the file cannot fill.
    if (pixels > (size_t(end - cursor) / (1 + bytes) + 1) * 128) return nullptr;
    DRTgaImage* image = makeImage(bytes == 4);
    if (!image) return nullptr;
    uint8_t* out = image->data;
    size_t written = 0;
    while (written < pixels) {
        if (cursor >= end) {
            delete image;
            return nullptr;
        }
        const uint8_t header = *cursor++;
        const bool run = header >= 128;
        // Header 130 is a run of 3 pixels, header 2 is 3 separate ones.
        size_t count = run ? size_t(header) - 127 : size_t(header) + 1;
        // The last packet may reach beyond the picture; only what still fits is used.
        if (count > pixels - written) count = pixels - written;
        // A run stores a single pixel to repeat, the other kind one for each pixel.
        const size_t needed = run ? bytes : count * bytes;
        if (size_t(end - cursor) < needed) {
            delete image;
            return nullptr;
        }
        for (size_t k = 0; k < count; ++k, ++written)
            storePixel(out + written * bytes, run ? cursor : cursor + k * bytes, int(bytes));
        cursor += needed;
    }
    return image;
}

DRTgaImage* DRTgaReader::decodeColourMapped() {
    if (!readHeaderSize()) return nullptr;
    const size_t pixels = size_t(width) * size_t(height);
    // The map comes first, then one index byte a pixel.
    if (size_t(end - cursor) < size_t(kColourMapSize) + pixels) return nullptr;
    const uint8_t* map = cursor;
    cursor += kColourMapSize;
    DRTgaImage* image = makeImage(false);
    if (!image) return nullptr;
    // A byte index cannot exceed 255, so every lookup stays within the 256 map entries.
    for (size_t i = 0; i < pixels; ++i) storePixel(image->data + i * 3, map + size_t(cursor[i]) * 3, 3);
    cursor += pixels;
    return image;
}
