// Frames of a whole game on the headless backend: the counter stepped by the
// frame time, the wall clock following the summed frame time in whole
// seconds, and the frame loop run (messages first) until its frame pass.
#pragma once

class GLApp;

namespace gamekit {

class FrameClock {
public:
    // The loop's passes up to the one that runs a frame; stops early when the loop ends.
    void frame(GLApp* app, double dt);

private:
    double wallFraction_ = 0;
};

}  // namespace gamekit
