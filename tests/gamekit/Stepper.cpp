/*
 * Drives simulated time in steps: the hook first, then each character's update, then the wall
 * clock, moved on by the whole seconds the summed steps have crossed.
 */
#include "tests/gamekit/Stepper.h"

#include <cmath>

#include "platform/Headless.h"

namespace gamekit {

Stepper::Stepper(HumanList* const lists[kHumanLists]) {
    for (int i = 0; i < kHumanLists; ++i) lists_[i] = lists[i];
}

void Stepper::frame(float dt) {
    if (clock) clock(dt);
    for (HumanList* list : lists_) {
        if (!list) continue;
        for (int i = 0; i < list->count; ++i)
            if (AIHuman* h = (*list)[i]) h->update(nullptr, dt);
    }
    elapsed_ += dt;
    // With dt 0.4 the sum goes 0.4, 0.8, 1.2, so the third frame is the first to move the wall
    // clock, by 1.
    const int64_t whole = int64_t(std::floor(elapsed_));
    if (whole > wholeSeconds_) pf::headless::advanceWallClock(whole - wholeSeconds_);
    wholeSeconds_ = whole;
}

void Stepper::run(float seconds, float dt) {
    if (dt <= 0) return;
    const double end = elapsed_ + seconds;
    while (elapsed_ < end) frame(dt);
}

}  // namespace gamekit
