// The display modes the primary display offers.
#pragma once

namespace pf {

struct DisplayMode {
    int width;
    int height;
    int bitsPerPixel;
    int refreshRate;  // 0 when unknown
};

// The mode at this index of the primary display; false past the last one.
bool enumDisplayMode(int index, DisplayMode& out);

}  // namespace pf
