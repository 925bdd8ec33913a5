// The PNG decoder on any bytes.
#include <cstdint>

#include "core/DRImage.h"
#include "core/DRPngReader.h"
#include "core/Exception.h"
#include "tests/fuzz/FuzzSupport.h"

// Decodes straight from the input between readPosition and readEnd; an Exception counts as a
// refusal, and the result is touched and deleted.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietBoxes();
    DRPngReader reader;
    reader.readPosition = data;
    reader.readEnd = data + size;
    try {
        fuzz::touchAndDelete(reader.decode());
    } catch (Exception&) {
    }
    return 0;
}
