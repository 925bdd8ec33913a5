// Clocks: the high-resolution counter, millisecond sleep and the wall clock in
// whole seconds that the characters' waits use.
#pragma once
#include <cstdint>

namespace pf {

int64_t queryPerformanceCounter();
int64_t queryPerformanceFrequency();
void sleepMilliseconds(unsigned ms);
int64_t wallClockSeconds();

}  // namespace pf
