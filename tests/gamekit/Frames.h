// Frames of a whole game on the headless backend: the counter stepped by the
// frame time, the wall clock following the summed frame time in whole
// seconds, and the frame loop run (messages first) until it draws.
#pragma once

class GLApp;

namespace gamekit {

class FrameClock {
public:
    // One pass of the loop that draws a frame; stops early when the loop ends.
    void frame(GLApp* app, double dt);

private:
    double wallFraction_ = 0;
};

}  // namespace gamekit
