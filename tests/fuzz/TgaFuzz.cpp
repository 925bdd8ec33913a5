// The TGA decoder on any bytes.
#include <cstdint>

#include "core/DRImage.h"
#include "core/DRMemoryFile.h"
#include "core/DRTgaReader.h"
#include "tests/fuzz/FuzzSupport.h"

// Wraps the input as a memory file, decodes it, and hands whatever image comes back to be touched
// and deleted.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietBoxes();
    DRMemoryFile block(int(size), const_cast<uint8_t*>(data));
    DRTgaReader reader;
    fuzz::touchAndDelete(reader.decode(block));
    return 0;
}
