// The picture the user sees: the engine's client area, through the gamma ramp,
// drawn over the window before each swap. The desktop's own ramp is never touched.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/sdl/GLStateGuard.h"

namespace pf {
namespace sdl {
namespace {

int powerOfTwoAtLeast(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

// Copies the client area of the back buffer into the kept frame, through the ramp.
void captureFrame(ContextRecord* c, const Placement& p) {
    const State& s = state();
    int w = std::min(p.regionWidth, c->caps.maxTextureSize), h = std::min(p.regionHeight, c->caps.maxTextureSize);
    if (!c->frameTexture) glGenTextures(1, &c->frameTexture);
    glBindTexture(GL_TEXTURE_2D, c->frameTexture);
    int tw = powerOfTwoAtLeast(w), th = powerOfTwoAtLeast(h);
    if (tw != c->textureWidth || th != c->textureHeight) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, tw, th, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        c->textureWidth = tw;
        c->textureHeight = th;
    }
    if (s.rampIdentity) {
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
    } else {
        // Read, map and upload: GL's own pixel maps are not dependable on every driver.
        std::vector<uint8_t>& pixels = c->mapped;
        pixels.resize(size_t(w) * size_t(h) * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
        glPixelStorei(GL_PACK_LSB_FIRST, GL_FALSE);
        glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        for (size_t i = 0; i < pixels.size(); i += 3)
            for (size_t k = 0; k < 3; ++k) pixels[i + k] = uint8_t(s.ramp[k][pixels[i + k]] >> 8);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    }
    c->frameWidth = w;
    c->frameHeight = h;
}

}  // namespace

void presentFrame(bool capture) {
    State& s = state();
    ContextRecord* c = s.current;
    if (!c || !s.window || !s.window->sdl) return;
    Placement p = placement();
    if (p.drawableWidth <= 0 || p.drawableHeight <= 0) return;
    GLStateGuard guard(c->caps);
    if (capture && p.regionWidth > 0 && p.regionHeight > 0) captureFrame(c, p);
    glViewport(0, 0, p.drawableWidth, p.drawableHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!c->frameTexture || c->frameWidth <= 0) return;
    glMatrixMode(GL_PROJECTION);
    glOrtho(0, p.drawableWidth, 0, p.drawableHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, c->frameTexture);
    // One texel to one pixel stays exact; an enlarged picture is smoothed.
    const GLint filter = p.scale == 1.0f ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const float u = float(c->frameWidth) / float(c->textureWidth), v = float(c->frameHeight) / float(c->textureHeight);
    const float x0 = p.x, y0 = p.y, x1 = p.x + float(c->frameWidth) * p.scale,
                y1 = p.y + float(c->frameHeight) * p.scale;
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(x0, y0);
    glTexCoord2f(u, 0), glVertex2f(x1, y0);
    glTexCoord2f(u, v), glVertex2f(x1, y1);
    glTexCoord2f(0, v), glVertex2f(x0, y1);
    glEnd();
}

void releaseFrame(ContextRecord* c) {
    if (c->frameTexture) glDeleteTextures(1, &c->frameTexture);
    c->frameTexture = 0;
    c->textureWidth = c->textureHeight = c->frameWidth = c->frameHeight = 0;
}

}  // namespace sdl

// ---- gamma ----------------------------------------------------------------

bool getGammaRamp(DeviceContext dc, GammaRamp ramp) {
    if (!dc) return false;
    const sdl::State& s = sdl::state();
    if (s.rampIdentity) {
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i) ramp[c][i] = uint16_t(i * 257);
    } else {
        std::memcpy(ramp, s.ramp, sizeof s.ramp);
    }
    return true;
}

bool setGammaRamp(DeviceContext dc, const GammaRamp ramp) {
    if (!dc) return false;
    sdl::State& s = sdl::state();
    std::memcpy(s.ramp, ramp, sizeof s.ramp);
    // Only the high byte maps a pixel: the engine's exponent 1.0 writes i x 256.
    s.rampIdentity = true;
    for (int c = 0; c < 3 && s.rampIdentity; ++c)
        for (int i = 0; i < 256; ++i)
            if (ramp[c][i] >> 8 != i) {
                s.rampIdentity = false;
                break;
            }
    return true;
}

}  // namespace pf
