#include "tests/gamekit/Frames.h"

#include <cstdint>

#include "core/GLApp.h"
#include "platform/Headless.h"

namespace gamekit {

void FrameClock::frame(GLApp* app, double dt) {
    pf::headless::advanceSeconds(dt);
    wallFraction_ += dt;
    const int64_t whole = int64_t(wallFraction_);
    pf::headless::advanceWallClock(whole);
    wallFraction_ -= double(whole);
    const int swaps = pf::headless::swapCount();
    uintptr_t last = 0;
    // A frame's input comes as messages, one a pass.
    for (int i = 0; i < 256 && pf::headless::swapCount() == swaps && app->running; ++i)
        if (!framePass(app, last)) break;
}

}  // namespace gamekit
