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
    uintptr_t last = 0;
    // A frame's input comes as messages, one a pass; the pass that finds none
    // waiting is the frame (drawn or, while the scene holds its frames, not).
    for (int i = 0; i < 256 && app->running; ++i) {
        const bool message = pf::headless::pendingMessages() > 0;
        if (!framePass(app, last) || !message) break;
    }
}

}  // namespace gamekit
