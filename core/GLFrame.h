// The frame clock: every animation runs on gElapsedTime.
#pragma once
#include <cstdint>

extern float gFrameTime;        // seconds of the last frame; 0 for the first
extern float gFramesPerSecond;  // 1 / gFrameTime
extern float gElapsedTime;      // the sum of the frame times
extern float gSecondsPerTick;   // 1 / the performance-counter frequency
extern int64_t gLastCounter;    // the counter at the previous frame
