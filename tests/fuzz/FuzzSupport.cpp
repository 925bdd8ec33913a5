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
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < image->pixelCount() * size_t(image->channels()); ++i) sum = sum + image->data[i];
    delete image;
}

}  // namespace fuzz
