// JPEG decoding through libjpeg's version 6 interface, from sources of our
// own: the library's messages go to a "JPEG" box, and a fatal error ends the
// one decode with no image.
#pragma once
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

#include "core/DRResource.h"

class DRJpegImage;
class DRPictureLog;

// The source state every one of our sources starts with. The data goes out
// once; after that the library only ever gets an end-of-image marker, so a
// truncated or empty entry ends instead of being fed again.
struct DRJpegSource {
    jpeg_source_mgr pub;
    bool delivered;
    bool ranOut;  // the end marker was made up
    size_t size;  // of the data handed out
};

// Hands the library data (the first time) or an end marker with a warning.
void supplyJpegData(j_decompress_ptr cinfo, const uint8_t* data, size_t size);
// Skips n bytes, never past the data: what is missing ends in the end marker.
void skipJpegSource(j_decompress_ptr cinfo, long n);

class DRJpegReader {
public:
    jpeg_decompress_struct decompressor;
    jpeg_error_mgr errors;
    jpeg_progress_mgr progress;
    // Where the library's messages go in place of a box, when set.
    DRPictureLog* pictureLog = nullptr;

    // Real pictures have a dozen scans; thousands of tiny ones would make a
    // small file take minutes.
    static constexpr int kMaxScans = 500;
    // Decoded samples a byte of entry may give: real pictures give at most 86,
    // a flat picture about 500. Anything smaller than the floor
    // passes, so that tiny files of small pictures stay good.
    static constexpr double kMaxSamplesPerByte = 1024.0;
    static constexpr double kSampleFloor = double(1 << 20);

    DRJpegReader();
    ~DRJpegReader() { release(); }
    DRJpegReader(const DRJpegReader&) = delete;
    DRJpegReader& operator=(const DRJpegReader&) = delete;

    // Decodes from the source (a DRJpegSource first) with the given callbacks;
    // colourKey 0xRRGGBB >= 0 makes RGBA whose alpha is 0 within tolerance of the key.
    DRJpegImage* decode(jpeg_source_mgr* source, void (*init)(j_decompress_ptr), boolean (*fill)(j_decompress_ptr),
                        void (*skip)(j_decompress_ptr, long), void (*term)(j_decompress_ptr), int colourKey,
                        int tolerance);

private:
    std::jmp_buf failure;
    // What a decode holds, kept here so that the error exit can free it.
    uint8_t* pixels = nullptr;
    JSAMPROW* rows = nullptr;

    void (*libraryEmit)(j_common_ptr, int) = nullptr;
    bool hitMarker = false;  // the scan data ran out and was padded

    static void errorExit(j_common_ptr cinfo);
    static void emitMessage(j_common_ptr cinfo, int level);
    static void limitScans(j_common_ptr cinfo);
    void release();
};

// libjpeg's message output: formats the message into a "JPEG" box, or into
// the reader's picture log when it has one.
void jpegMessageBox(j_common_ptr cinfo);

// A JPEG picture stored as a raw resource of the program.
class DRJpegResourceReader {
public:
    DRResource resource;
    DRJpegReader reader;

    explicit DRJpegResourceReader(int id) : resource(id) {}
    DRJpegImage* decode(int colourKey, int tolerance);
};
