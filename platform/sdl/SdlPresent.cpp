// The picture the user sees: the engine's frame at the window's own size, through
// the gamma ramp on the GPU before each swap. The desktop's own ramp is never
// touched, and the frame never comes back to the CPU.
#include <algorithm>
#include <cstring>

#include "platform/sdl/GLStateGuard.h"

namespace pf {
namespace sdl {
namespace {

// Each channel of the picture indexes its own row of the ramp: entry i sits at
// (i + 0.5) / 256, and a channel value v = i / 255 lands there as v x 255/256 + 0.5/256.
const char kRampProgram[] =
    "!!ARBfp1.0\n"
    "PARAM scale = {0.99609375, 0.99609375, 0.99609375, 0};\n"
    "PARAM bias = {0.001953125, 0.001953125, 0.001953125, 0};\n"
    "PARAM opaque = {1, 1, 1, 1};\n"
    "TEMP c, m;\n"
    "TEX c, fragment.texcoord[0], texture[0], 2D;\n"
    "MAD c, c, scale, bias;\n"
    "TEX m, c.x, texture[1], 1D;\n"
    "MOV result.color.x, m.x;\n"
    "TEX m, c.y, texture[1], 1D;\n"
    "MOV result.color.y, m.y;\n"
    "TEX m, c.z, texture[1], 1D;\n"
    "MOV result.color.z, m.z;\n"
    "MOV result.color.w, opaque.w;\n"
    "END\n";

struct ProgramEntries {
    PFNGLGENPROGRAMSARBPROC gen = nullptr;
    PFNGLBINDPROGRAMARBPROC bind = nullptr;
    PFNGLPROGRAMSTRINGARBPROC string = nullptr;
    PFNGLDELETEPROGRAMSARBPROC remove = nullptr;
    PFNGLACTIVETEXTUREARBPROC activeTexture = nullptr;
    bool ok() const { return gen && bind && string && remove && activeTexture; }
};

const ProgramEntries& programEntries() {
    static const ProgramEntries e = [] {
        ProgramEntries p;
        p.gen = glEntry<PFNGLGENPROGRAMSARBPROC>("glGenProgramsARB");
        p.bind = glEntry<PFNGLBINDPROGRAMARBPROC>("glBindProgramARB");
        p.string = glEntry<PFNGLPROGRAMSTRINGARBPROC>("glProgramStringARB");
        p.remove = glEntry<PFNGLDELETEPROGRAMSARBPROC>("glDeleteProgramsARB");
        p.activeTexture = glEntry<PFNGLACTIVETEXTUREARBPROC>("glActiveTextureARB");
        return p;
    }();
    return e;
}

int powerOfTwoAtLeast(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

// Copies a w x h picture from the read buffer into the frame texture, on the GPU.
void copyIntoFrame(ContextRecord* c, int w, int h) {
    w = std::min(w, c->caps.maxTextureSize);
    h = std::min(h, c->caps.maxTextureSize);
    if (!c->frameTexture) glGenTextures(1, &c->frameTexture);
    glBindTexture(GL_TEXTURE_2D, c->frameTexture);
    const int tw = powerOfTwoAtLeast(w), th = powerOfTwoAtLeast(h);
    if (tw != c->textureWidth || th != c->textureHeight) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, tw, th, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        // One texel to one pixel: the picture is never scaled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        c->textureWidth = tw;
        c->textureHeight = th;
    }
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
    c->frameWidth = w;
    c->frameHeight = h;
}

// The frame texture as a quad of its own size, its bottom-left corner at (x, y),
// into a viewport of w x h pixels.
void drawFrameQuad(const ContextRecord* c, int w, int h, float x, float y) {
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    const float u = float(c->frameWidth) / float(c->textureWidth), v = float(c->frameHeight) / float(c->textureHeight);
    const float x1 = x + float(c->frameWidth), y1 = y + float(c->frameHeight);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(x, y);
    glTexCoord2f(u, 0), glVertex2f(x1, y);
    glTexCoord2f(u, v), glVertex2f(x1, y1);
    glTexCoord2f(0, v), glVertex2f(x, y1);
    glEnd();
}

// The program and the ramp texture, made once per context; false when the driver refuses them.
bool prepareRamp(ContextRecord* c) {
    if (c->rampBroken) return false;
    const ProgramEntries& e = programEntries();
    if (!c->rampProgram) {
        if (!canApplyRamp(c) || !e.ok()) {
            c->rampBroken = true;
            return false;
        }
        while (glGetError() != GL_NO_ERROR) {
        }
        GLuint program = 0;
        e.gen(1, &program);
        e.bind(GL_FRAGMENT_PROGRAM_ARB, program);
        e.string(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(std::strlen(kRampProgram)),
                 kRampProgram);
        if (glGetError() != GL_NO_ERROR) {
            e.remove(1, &program);
            c->rampBroken = true;
            return false;
        }
        c->rampProgram = program;
        glGenTextures(1, &c->rampTexture);
        glBindTexture(GL_TEXTURE_1D, c->rampTexture);
        glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexImage1D(GL_TEXTURE_1D, 0, GL_RGB8, 256, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    }
    const State& s = state();
    if (c->rampSerial != s.rampSerial) {
        // Only the high byte maps a pixel of an 8-bit channel.
        uint8_t texels[256 * 3];
        for (int i = 0; i < 256; ++i)
            for (int k = 0; k < 3; ++k) texels[i * 3 + k] = uint8_t(s.ramp[k][i] >> 8);
        glBindTexture(GL_TEXTURE_1D, c->rampTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage1D(GL_TEXTURE_1D, 0, 0, 256, GL_RGB, GL_UNSIGNED_BYTE, texels);
        c->rampSerial = s.rampSerial;
    }
    return true;
}

}  // namespace

bool canApplyRamp(ContextRecord* c) {
    return c && c->caps.fragmentProgram && c->caps.multitexture && c->caps.textureUnits >= 2;
}

namespace {

// The frame texture through the ramp program (bound to texture units 0 and 1).
void useRampProgram(const ContextRecord* c) {
    const ProgramEntries& e = programEntries();
    e.activeTexture(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_1D, c->rampTexture);
    e.activeTexture(GL_TEXTURE0_ARB);
    glBindTexture(GL_TEXTURE_2D, c->frameTexture);
    e.bind(GL_FRAGMENT_PROGRAM_ARB, c->rampProgram);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
}

}  // namespace

void presentFrame() {
    State& s = state();
    ContextRecord* c = s.current;
    if (!c || !s.window || !s.window->sdl) return;
    c->frameBeforeRamp = false;
    if (s.rampIdentity) return;
    int w = 0, h = 0;
    drawableSize(w, h);
    if (w <= 0 || h <= 0) return;
    GLStateGuard guard(c->caps);
    if (!prepareRamp(c)) return;
    copyIntoFrame(c, w, h);
    c->frameBeforeRamp = true;
    useRampProgram(c);
    drawFrameQuad(c, w, h, 0, 0);
}

void keepShownFrame() {
    State& s = state();
    ContextRecord* c = s.current;
    if (!c || !s.window || !s.window->sdl) return;
    // Through a ramp, the last frame is still in the texture and is shown through it again.
    if (c->frameBeforeRamp && !s.rampIdentity) return;
    c->frameBeforeRamp = false;
    int w = 0, h = 0;
    drawableSize(w, h);
    if (w <= 0 || h <= 0) return;
    // A plain swap leaves no copy: the buffer swapped away still holds the last
    // frame where the driver swaps by copying (software GL, Xvfb); elsewhere the
    // box stands on what the buffer holds.
    GLStateGuard guard(c->caps);
    copyIntoFrame(c, w, h);
}

void drawKeptFrame() {
    State& s = state();
    ContextRecord* c = s.current;
    if (!c || !s.window || !s.window->sdl) return;
    int w = 0, h = 0;
    drawableSize(w, h);
    if (w <= 0 || h <= 0) return;
    GLStateGuard guard(c->caps);
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!c->frameTexture || c->frameWidth <= 0) return;
    if (c->frameBeforeRamp && prepareRamp(c)) {
        useRampProgram(c);
    } else {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, c->frameTexture);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    }
    // A window resized under the box keeps the picture at its top-left corner, as it was shown.
    drawFrameQuad(c, w, h, 0, float(h - c->frameHeight));
}

void releaseFrame(ContextRecord* c) {
    if (c->frameTexture) glDeleteTextures(1, &c->frameTexture);
    if (c->rampTexture) glDeleteTextures(1, &c->rampTexture);
    if (c->rampProgram) {
        const ProgramEntries& e = programEntries();
        if (e.remove) e.remove(1, &c->rampProgram);
    }
    c->frameTexture = c->rampTexture = c->rampProgram = 0;
    c->rampSerial = 0;
    c->rampBroken = c->frameBeforeRamp = false;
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
    // Only the high byte maps a pixel: the engine's exponent 1.0 writes i x 256.
    bool identity = true;
    for (int c = 0; c < 3 && identity; ++c)
        for (int i = 0; i < 256; ++i)
            if (ramp[c][i] >> 8 != i) {
                identity = false;
                break;
            }
    // A context that cannot run the ramp's program refuses it, as a display would.
    if (!identity && s.current && !sdl::canApplyRamp(s.current)) return false;
    std::memcpy(s.ramp, ramp, sizeof s.ramp);
    s.rampIdentity = identity;
    ++s.rampSerial;
    return true;
}

}  // namespace pf
