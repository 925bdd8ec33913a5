#include <SDL.h>

#include "platform/Display.h"

namespace pf {

bool enumDisplayMode(int index, DisplayMode& out) {
    if (index < 0) return false;
    // The dialog may run before any window exists.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, index, &m) != 0) return false;
    out.width = m.w;
    out.height = m.h;
    out.bitsPerPixel = int(SDL_BITSPERPIXEL(m.format));
    out.refreshRate = m.refresh_rate;
    return true;
}

}  // namespace pf
