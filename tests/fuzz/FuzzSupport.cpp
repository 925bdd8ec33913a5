/*
 * Gives the fuzz targets silent message boxes and a check on decoded pixels.
 */
#include "tests/fuzz/FuzzSupport.h"

#include "core/DRImage.h"
#include "platform/Headless.h"

namespace fuzz {

void quietBoxes() {
    pf::headless::reset();
    pf::headless::setUnscriptedBoxHandler([](const pf::headless::BoxRecord&) {});
}

void touchAndDelete(DRImage* image) {
    if (!image) return;
    const size_t bytes = image->pixelCount() * size_t(image->channels());
    if (bytes == 0 || !image->data) __builtin_trap();  // decoders give no empty images
    // The volatile keeps the compiler from dropping both reads as unused.
    volatile uint8_t ends = image->data[0] ^ image->data[bytes - 1];
    (void)ends;
    delete image;
}

}  // namespace fuzz
