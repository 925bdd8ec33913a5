// The TGA decoder on any bytes.
#include <cstdint>

#include "core/DRImage.h"
#include "core/DRMemoryFile.h"
#include "core/DRTgaReader.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietBoxes();
    DRMemoryFile block(int(size), const_cast<uint8_t*>(data));
    DRTgaReader reader;
    if (DRImage* image = reader.decode(block)) {
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < image->pixelCount() * size_t(image->channels()); ++i) sum = sum + image->data[i];
        delete image;
    }
    return 0;
}
