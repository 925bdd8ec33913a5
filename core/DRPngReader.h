// PNG decoding through libpng from bytes in memory: our own read function,
// and errors and warnings shown in boxes. A failed decode raises the engine's
// exception; the loaders turn it into no image.
#pragma once
#include <cstddef>
#include <cstdint>

#include <png.h>

#include "core/DRResource.h"

class DRPngImage;
class DRPictureLog;

class DRPngReader {
public:
    const uint8_t* readPosition = nullptr;
    const uint8_t* readEnd = nullptr;  // the read function never passes it
    // Where the library's messages and ours go in place of a box, when set.
    DRPictureLog* pictureLog = nullptr;

    DRPngReader() = default;
    ~DRPngReader() { release(); }
    DRPngReader(const DRPngReader&) = delete;
    DRPngReader& operator=(const DRPngReader&) = delete;

    // Decodes the bytes from the read position; raises on any failure.
    DRPngImage* decode();

private:
    // What a decode holds, kept here so that the error return can free it.
    uint8_t* pixels = nullptr;
    png_bytep* rows = nullptr;
    void release();
};

void readPngData(png_structp png, png_bytep out, png_size_t length);
void pngErrorBox(png_structp png, png_const_charp message);
void pngWarningBox(png_structp png, png_const_charp message);

// A PNG picture stored as a raw resource of the program.
class DRPngResourceReader {
public:
    DRResource resource;
    DRPngReader reader;

    explicit DRPngResourceReader(int id) : resource(id) {}
    // Null on any failure.
    DRPngImage* decode();
};
