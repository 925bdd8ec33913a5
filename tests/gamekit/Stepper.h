// Frames of the town for tests: the clock hook, then every character of the
// five lists in the scene's order, with the wall clock following the summed
// frame time. Rolls are the test's to script (pf::scriptRandom).
#pragma once

#include <cstdint>
#include <functional>

#include "ai/AIHuman.h"

namespace gamekit {

class Stepper {
public:
    explicit Stepper(HumanList* const lists[kHumanLists]);

    // Runs first in every frame, as the town clock's tick does in the scene.
    std::function<void(float dt)> clock;

    void frame(float dt);
    // Frames of dt until at least seconds have passed.
    void run(float seconds, float dt);

    double elapsed() const { return elapsed_; }

private:
    HumanList* lists_[kHumanLists];
    double elapsed_ = 0;
    int64_t wholeSeconds_ = 0;
};

}  // namespace gamekit
