// The JPEG decoder on any bytes, through a source over the input like the
// archive's: the bytes once, then only end markers.
#include <cstdint>

#include "core/DRImage.h"
#include "core/DRJpegReader.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
struct InputSource {
    DRJpegSource base;
    const uint8_t* data;
    size_t size;
};
void initInput(j_decompress_ptr) {}
void termInput(j_decompress_ptr) {}
boolean fillInput(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<InputSource*>(cinfo->src);
    supplyJpegData(cinfo, src->data, src->size);
    return TRUE;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietBoxes();
    InputSource src{};
    src.data = data;
    src.size = size;
    DRJpegReader reader;
    // Odd lengths also take the colour-key path.
    const int key = size % 2 ? 0x102030 : -1;
    fuzz::touchAndDelete(reader.decode(&src.base.pub, initInput, fillInput, skipJpegSource, termInput, key, 16));
    return 0;
}
