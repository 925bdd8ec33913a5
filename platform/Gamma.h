// The display gamma ramp. The layer keeps it and applies it to the window's own
// picture before each swap; the desktop is never touched. The ramp read before
// any was set is the identity (entry i = i * 257).
#pragma once
#include <cstdint>
#include "platform/Window.h"

namespace pf {

using GammaRamp = uint16_t[3][256];

bool getGammaRamp(DeviceContext dc, GammaRamp ramp);
bool setGammaRamp(DeviceContext dc, const GammaRamp ramp);

}  // namespace pf
