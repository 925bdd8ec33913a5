// The PNG decoder on any bytes.
#include <cstdint>

#include "core/DRImage.h"
#include "core/DRPngReader.h"
#include "core/Exception.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietBoxes();
    DRPngReader reader;
    reader.readPosition = data;
    reader.readEnd = data + size;
    try {
        DRImage* image = reader.decode();
        // Touch every pixel, so that a buffer smaller than its size shows.
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < image->pixelCount() * size_t(image->channels()); ++i) sum = sum + image->data[i];
        delete image;
    } catch (Exception&) {
    }
    return 0;
}
