/*
 * Decodes an 8-bit PNG held in memory to grey, RGB or RGBA rows, bottom row first. Chunk lengths
 * and the announced size are checked against the bytes available before the pixels are allocated;
 * then the rows are read and widened in place. Library errors pass through pngErrorBox, which
 * reports and jumps to the setjmp in decode, where everything is freed and an exception raised.
 * The caller sets readPosition and readEnd before each decode, because reading advances the
 * position.
 */
#include "core/DRPngReader.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/DRImage.h"
#include "core/DRPictureLog.h"
#include "core/Exception.h"
#include "platform/MessageBox.h"

namespace {
// Deflate cannot expand data more than 1032 times: a header that announces
// more rows than the stream could hold is lying.
constexpr double kMaxInflateRatio = 1032.0;

// Each chunk's declared length must fit in the bytes there, or libpng
// allocates (and clears) a text or table chunk of up to 2 GiB before it finds
// the data missing.
bool chunksFit(const uint8_t* data, size_t size) {
    // A chunk is its length and type (the head), its data and a CRC.
    constexpr size_t kSignature = 8, kHead = 8, kFrame = 12;
    // No signature: libpng refuses the file itself.
    if (size < kSignature || png_sig_cmp(data, 0, kSignature) != 0) return true;
    size_t at = kSignature;
    // at never exceeds size, so the unsigned subtraction cannot wrap.
    while (size - at >= kHead) {
        const uint8_t* chunk = data + at;
        // Lengths are stored high byte first: 00 00 01 00 is 256.
        const size_t length = size_t(chunk[0]) << 24 | size_t(chunk[1]) << 16 | size_t(chunk[2]) << 8 | chunk[3];
        // Compared by subtraction, so that a huge length cannot overflow a sum. With 40 bytes
        // left, 28 remain for data and a length of 29 fails.
        if (size - at < kFrame || length > size - at - kFrame) return false;
        if (std::memcmp(chunk + 4, "IEND", 4) == 0) break;
        at += kFrame + length;
    }
    return true;
}

// A message of the decode: a box, or a line of the reader's picture log.
void show(png_structp png, const char* text, const char* caption, unsigned icon) {
    const auto* reader = static_cast<const DRPngReader*>(png_get_error_ptr(png));
    if (reader && reader->pictureLog)
        reader->pictureLog->note(text);
    else
        pf::messageBox(pf::activeWindow(), text, caption, pf::BOX_OK | icon);
}

// Leaves by exception, not through the setjmp branch, so it must destroy the library's structs
// itself. It is called before pixels and rows are allocated, so there is nothing else to free.
void formatError(png_structp png, png_infop* info, png_infop* endInfo, const char* text) {
    show(png, text, "PNG Error", pf::BOX_ICONSTOP);
    png_destroy_read_struct(&png, info, endInfo);
    raiseError("PNG");
}
}  // namespace

void readPngData(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<DRPngReader*>(png_get_io_ptr(png));
    // png_error does not return, so the copy runs only when all the bytes asked for are there.
    if (!reader->readPosition || length > size_t(reader->readEnd - reader->readPosition)) png_error(png, "Read Error");
    std::memcpy(out, reader->readPosition, length);
    reader->readPosition += length;
}

// libpng requires its error function not to return, hence the jump.
void pngErrorBox(png_structp png, png_const_charp message) {
    show(png, message, "PNG", pf::BOX_ICONSTOP);
    png_longjmp(png, 1);
}

// Returns, unlike the error function, so the decode goes on after a warning.
void pngWarningBox(png_structp png, png_const_charp message) { show(png, message, "PNG", pf::BOX_ICONWARNING); }

void DRPngReader::release() {
    std::free(rows);
    std::free(pixels);
    rows = nullptr;
    pixels = nullptr;
}

// Nothing with a destructor lives in this frame: the library's error return
// jumps back into it.
DRPngImage* DRPngReader::decode() {
    // Measured now, because reading moves readPosition; a null or empty range counts as 0.
    const size_t available = readPosition && readEnd > readPosition ? size_t(readEnd - readPosition) : 0;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, pngErrorBox, pngWarningBox);
    if (!png) raiseError("png_create_read_struct");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        raiseError("png_create_info_struct (read_info_ptr)");
    }
    png_infop endInfo = png_create_info_struct(png);
    if (!endInfo) {
        png_destroy_read_struct(&png, &info, nullptr);
        raiseError("png_create_info_struct (end_info_ptr)");
    }
    // Both pointers must be null or valid before the jump target is set, as the error branch frees
    // them.
    release();
    // png, info and endInfo do not change after this point, so their values still hold when an
    // error jumps back.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, &endInfo);
        release();
        raiseError("PNG Read Error");
    }

    png_set_read_fn(png, this, readPngData);
    // png_error can be used only from here on, with the jump target in place.
    if (!chunksFit(readPosition, available)) png_error(png, "PNG chunk longer than the file");
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);
    // With 8 bits a sample is exactly one byte, which the row arithmetic below depends on.
    if (depth != 8) formatError(png, &info, &endInfo, "PNG bit depth not supported");

    bool alpha = false, grey = false;
    png_colorp palette = nullptr;
    int paletteCount = 0;
    png_bytep trans = nullptr;
    int transCount = 0;
    switch (colourType) {
        case PNG_COLOR_TYPE_GRAY:
            grey = true;
            break;
        case PNG_COLOR_TYPE_RGB:
            break;
        case PNG_COLOR_TYPE_PALETTE:
            if (!png_get_PLTE(png, info, &palette, &paletteCount)) paletteCount = 0;
            if (!png_get_tRNS(png, info, &trans, &transCount, nullptr) || !trans) transCount = 0;
            // A palette with transparency entries becomes RGBA, one without them RGB.
            alpha = transCount > 0;
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
        case PNG_COLOR_TYPE_RGB_ALPHA:
            alpha = true;
            break;
        default:
            formatError(png, &info, &endInfo, "PNG format not supported");
    }
    // This is the stored width of a pixel, not the file's: a palette index grows from 1 byte to 3
    // or 4, and grey with alpha from 2 to 4.
    const size_t channels = grey ? 1 : alpha ? 4 : 3;

    if (!DRImage::sizeAllowed(width, height)) png_error(png, "Image too large");
    const size_t stride = size_t(width) * channels;
    const size_t rowBytes = png_get_rowbytes(png, info);
    // A decoded row must fit into its final one, since widening happens in place.
    if (rowBytes > stride) png_error(png, "Unexpected row size");
    // Each row carries one filter byte, hence the + 1. A 1000 x 1000 RGB picture inflates to
    // 3,001,000 bytes and so needs at least 2904 bytes here.
    if (double(height) * double(rowBytes + 1) > double(available) * kMaxInflateRatio + 4096.0)
        png_error(png, "Image data too short");
    pixels = static_cast<uint8_t*>(std::malloc(stride * height));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!pixels || !rows) png_error(png, "Out of memory");
    for (png_uint_32 r = 0; r < height; ++r) rows[r] = pixels + size_t(height - 1 - r) * stride;
    // Takes the whole row table at once, which lets the library handle interlaced files as well.
    png_read_image(png, rows);

    // Done before widening, which looks up the palette without a check and overwrites the indices.
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        for (png_uint_32 r = 0; r < height; ++r)
            for (png_uint_32 x = 0; x < width; ++x)
                if (rows[r][x] >= paletteCount) png_error(png, "Palette index out of range");
    png_read_end(png, endInfo);

    // Widen in place, each row from its last pixel to its first.
    for (png_uint_32 r = 0; r < height; ++r) {
        uint8_t* row = rows[r];
        if (colourType == PNG_COLOR_TYPE_PALETTE) {
            // Tests x before decrementing it, so the body sees width - 1 down to 0 without the
            // unsigned x wrapping inside.
            for (size_t x = width; x-- > 0;) {
                const uint8_t index = row[x];
                uint8_t* out = row + x * channels;
                out[0] = palette[index].red;
                out[1] = palette[index].green;
                out[2] = palette[index].blue;
                // The transparency table may be shorter than the palette: with 3 entries, index 5
                // is opaque.
                if (alpha) out[3] = index < transCount ? trans[index] : 255;
            }
        } else if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
            for (size_t x = width; x-- > 0;) {
                // Both bytes are read first, because at pixel 0 the output overlaps them.
                const uint8_t level = row[x * 2], a = row[x * 2 + 1];
                uint8_t* out = row + x * 4;
                out[0] = out[1] = out[2] = level;
                out[3] = a;
            }
        }
    }
    // palette and trans point into the library's own data, so this has to wait until the widening
    // is done.
    png_destroy_read_struct(&png, &info, &endInfo);

    DRPngImage* image = new (std::nothrow) DRPngImage(alpha, grey, true);
    if (!image) {
        release();
        return nullptr;
    }
    image->data = pixels;
    image->width = int(width);
    image->height = int(height);
    // The image keeps the pixels; release then frees the row table alone.
    pixels = nullptr;
    release();
    return image;
}

DRPngImage* DRPngResourceReader::decode() {
    try {
        // Set afresh on each call, so the same resource can be decoded again.
        reader.readPosition = resource.lock();
        reader.readEnd = reader.readPosition + resource.size();
        return reader.decode();
    } catch (Exception&) {
        return nullptr;
    }
}
