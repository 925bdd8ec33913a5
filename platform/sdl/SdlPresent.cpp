// The picture the user sees: the engine's frame at the window's own size, through
// the gamma ramp on the GPU before each swap. While a ramp is on, the engine draws
// into a framebuffer object whose texture the ramp reads; without one the back
// buffer is copied into a texture first. The desktop's own ramp is never touched,
// and the frame never comes back to the CPU.
#include <algorithm>
#include <cstring>
#include <string>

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

// The framebuffer entry points by the names the driver offers; the EXT ones take the same arguments.
struct FramebufferEntries {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC attachTexture = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC status = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC storage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC attachRenderbuffer = nullptr;
    bool ok() const {
        return genFramebuffers && deleteFramebuffers && bindFramebuffer && attachTexture && status &&
               genRenderbuffers && deleteRenderbuffers && bindRenderbuffer && storage && attachRenderbuffer;
    }
};

FramebufferEntries fetchFramebufferEntries(const char* suffix) {
    auto get = [suffix](const char* name) { return SDL_GL_GetProcAddress((std::string(name) + suffix).c_str()); };
    FramebufferEntries e;
    e.genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(get("glGenFramebuffers"));
    e.deleteFramebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(get("glDeleteFramebuffers"));
    e.bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(get("glBindFramebuffer"));
    e.attachTexture = reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DPROC>(get("glFramebufferTexture2D"));
    e.status = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(get("glCheckFramebufferStatus"));
    e.genRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(get("glGenRenderbuffers"));
    e.deleteRenderbuffers = reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(get("glDeleteRenderbuffers"));
    e.bindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(get("glBindRenderbuffer"));
    e.storage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(get("glRenderbufferStorage"));
    e.attachRenderbuffer = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(get("glFramebufferRenderbuffer"));
    return e;
}

const FramebufferEntries& framebufferEntries(const ContextCaps& caps) {
    static const FramebufferEntries core = fetchFramebufferEntries(""), ext = fetchFramebufferEntries("EXT");
    return caps.framebufferObjectExt ? ext : core;
}

// Copies a w x h picture from the read buffer into the copy texture, on the GPU.
void copyIntoFrame(ContextRecord* c, int w, int h) {
    FrameTexture& t = c->copy;
    w = std::min(w, c->caps.maxTextureSize);
    h = std::min(h, c->caps.maxTextureSize);
    if (!t.name) glGenTextures(1, &t.name);
    glBindTexture(GL_TEXTURE_2D, t.name);
    const int tw = powerOfTwoAtLeast(w), th = powerOfTwoAtLeast(h);
    if (tw != t.textureWidth || th != t.textureHeight) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, tw, th, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        // One texel to one pixel: the picture is never scaled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        t.textureWidth = tw;
        t.textureHeight = th;
    }
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
    t.frameWidth = w;
    t.frameHeight = h;
    c->frameInTarget = false;
}

// The frame texture as a quad of its own size, its bottom-left corner at (x, y),
// into a viewport of w x h pixels.
void drawFrameQuad(const FrameTexture& t, int w, int h, float x, float y) {
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    const float u = float(t.frameWidth) / float(t.textureWidth), v = float(t.frameHeight) / float(t.textureHeight);
    const float x1 = x + float(t.frameWidth), y1 = y + float(t.frameHeight);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(x, y);
    glTexCoord2f(u, 0), glVertex2f(x1, y);
    glTexCoord2f(u, v), glVertex2f(x1, y1);
    glTexCoord2f(0, v), glVertex2f(x, y1);
    glEnd();
}

// ---- the target -----------------------------------------------------------------

// The engine's drawing goes to the window again.
void bindWindow(ContextRecord* c) {
    if (!c->target.bound) return;
    framebufferEntries(c->caps).bindFramebuffer(GL_FRAMEBUFFER, 0);
    c->target.bound = false;
}

void releaseTarget(ContextRecord* c) {
    FrameTarget& t = c->target;
    if (t.framebuffer || t.depthStencil) {
        const FramebufferEntries& e = framebufferEntries(c->caps);
        bindWindow(c);
        if (t.framebuffer) e.deleteFramebuffers(1, &t.framebuffer);
        if (t.depthStencil) e.deleteRenderbuffers(1, &t.depthStencil);
    }
    if (t.colour.name) glDeleteTextures(1, &t.colour.name);
    const bool broken = t.broken;
    t = FrameTarget();
    t.broken = broken;
    c->frameInTarget = false;
}

// The depth and stencil storage that keeps the window's precision, or 0 when none does.
GLenum depthStencilFormat(const ContextCaps& caps, GLint depth, GLint stencil) {
    if (stencil == 8 && depth == 24) return caps.packedDepthStencil ? GL_DEPTH24_STENCIL8 : 0;
    if (stencil != 0) return 0;
    switch (depth) {
        case 16:
            return GL_DEPTH_COMPONENT16;
        case 24:
            return GL_DEPTH_COMPONENT24;
        case 32:
            return GL_DEPTH_COMPONENT32;
        default:
            return 0;
    }
}

// A target of w x h whose buffers store what the window's would, so that the same
// drawing gives the same pixels; false when the window's buffers have no match.
// Called with the window bound and the state guarded.
bool makeTarget(ContextRecord* c, int w, int h) {
    const FramebufferEntries& e = framebufferEntries(c->caps);
    GLint red = 0, green = 0, blue = 0, alpha = 0, depth = 0, stencil = 0, samples = 0;
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_GREEN_BITS, &green);
    glGetIntegerv(GL_BLUE_BITS, &blue);
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    glGetIntegerv(GL_SAMPLE_BUFFERS, &samples);
    const GLenum depthFormat = depthStencilFormat(c->caps, depth, stencil);
    if (red != 8 || green != 8 || blue != 8 || (alpha != 0 && alpha != 8) || samples != 0 ||
        (depth != 0 && !depthFormat) || w > c->caps.maxTextureSize || h > c->caps.maxTextureSize)
        return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    FrameTarget& t = c->target;
    glGenTextures(1, &t.colour.name);
    glBindTexture(GL_TEXTURE_2D, t.colour.name);
    glTexImage2D(GL_TEXTURE_2D, 0, alpha ? GL_RGBA8 : GL_RGB8, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    t.colour.textureWidth = t.colour.frameWidth = w;
    t.colour.textureHeight = t.colour.frameHeight = h;
    e.genFramebuffers(1, &t.framebuffer);
    e.bindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    e.attachTexture(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colour.name, 0);
    if (depthFormat) {
        e.genRenderbuffers(1, &t.depthStencil);
        e.bindRenderbuffer(GL_RENDERBUFFER, t.depthStencil);
        e.storage(GL_RENDERBUFFER, depthFormat, w, h);
        e.bindRenderbuffer(GL_RENDERBUFFER, 0);
        e.attachRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depthStencil);
        if (stencil) e.attachRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depthStencil);
    }
    const bool complete = e.status(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        // Where the engine's first frame leaves pixels alone, they are black, as a new window's are.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    e.bindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete && glGetError() == GL_NO_ERROR;
}

// Binds the target for the engine's next frame, made or remade at the window's size.
void useTarget(ContextRecord* c) {
    FrameTarget& t = c->target;
    if (t.broken || !c->caps.framebufferObject) return;
    int w = 0, h = 0;
    drawableSize(w, h);
    if (w <= 0 || h <= 0) return;
    const FramebufferEntries& e = framebufferEntries(c->caps);
    if (!e.ok()) {
        t.broken = true;
        return;
    }
    if (!t.framebuffer || t.colour.frameWidth != w || t.colour.frameHeight != h) {
        releaseTarget(c);
        GLStateGuard guard(c->caps);
        if (!makeTarget(c, w, h)) t.broken = true;
    }
    if (t.broken) {
        releaseTarget(c);
        return;
    }
    e.bindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    t.bound = true;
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
void useRampProgram(const ContextRecord* c, const FrameTexture& frame) {
    const ProgramEntries& e = programEntries();
    e.activeTexture(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_1D, c->rampTexture);
    e.activeTexture(GL_TEXTURE0_ARB);
    glBindTexture(GL_TEXTURE_2D, frame.name);
    e.bind(GL_FRAGMENT_PROGRAM_ARB, c->rampProgram);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
}

void usePlainTexture(const FrameTexture& frame) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, frame.name);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
}

const FrameTexture& shownTexture(const ContextRecord* c) { return c->frameInTarget ? c->target.colour : c->copy; }

ContextRecord* windowContext() {
    State& s = state();
    ContextRecord* c = s.current;
    return c && s.window && s.window->sdl && c->window == s.window ? c : nullptr;
}

}  // namespace

void presentFrame() {
    ContextRecord* c = windowContext();
    if (!c) return;
    c->frameBeforeRamp = false;
    const bool inTarget = c->target.bound;
    bindWindow(c);
    if (state().rampIdentity && !inTarget) return;
    int w = 0, h = 0;
    drawableSize(w, h);
    if (w <= 0 || h <= 0) return;
    GLStateGuard guard(c->caps);
    const bool ramp = prepareRamp(c);
    if (inTarget) {
        // The frame is the target's: it is shown whether or not a ramp can be run on it.
        c->frameInTarget = true;
        c->frameBeforeRamp = ramp;
        if (ramp)
            useRampProgram(c, c->target.colour);
        else
            usePlainTexture(c->target.colour);
        drawFrameQuad(c->target.colour, w, h, 0, 0);
        return;
    }
    if (!ramp) return;
    // The frame went to the back buffer (the first under a new ramp, or the driver has no targets).
    copyIntoFrame(c, w, h);
    c->frameBeforeRamp = true;
    useRampProgram(c, c->copy);
    drawFrameQuad(c->copy, w, h, 0, 0);
}

void directNextFrame() {
    State& s = state();
    ContextRecord* c = windowContext();
    if (!c || s.modalDepth > 0) return;
    if (s.rampIdentity || c->rampBroken || !canApplyRamp(c)) {
        bindWindow(c);
        return;
    }
    if (!c->target.bound) useTarget(c);
}

void fitFrameTarget() {
    ContextRecord* c = windowContext();
    if (!c || !c->target.bound) return;
    int w = 0, h = 0;
    drawableSize(w, h);
    if (w == c->target.colour.frameWidth && h == c->target.colour.frameHeight) return;
    bindWindow(c);
    useTarget(c);
}

WindowBuffersBound::WindowBuffersBound() {
    ContextRecord* c = windowContext();
    if (!c || !c->target.bound) return;
    target_ = c;
    framebufferEntries(c->caps).bindFramebuffer(GL_FRAMEBUFFER, 0);
}

WindowBuffersBound::~WindowBuffersBound() {
    if (target_) framebufferEntries(target_->caps).bindFramebuffer(GL_FRAMEBUFFER, target_->target.framebuffer);
}

void keepShownFrame() {
    State& s = state();
    ContextRecord* c = windowContext();
    if (!c) return;
    // The box draws into the window; the engine's drawing goes on in the target after it.
    bindWindow(c);
    // Through a ramp, the last frame is still in its texture and is shown through it again.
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
    ContextRecord* c = windowContext();
    if (!c) return;
    int w = 0, h = 0;
    drawableSize(w, h);
    if (w <= 0 || h <= 0) return;
    GLStateGuard guard(c->caps);
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const FrameTexture& frame = shownTexture(c);
    if (!frame.name || frame.frameWidth <= 0) return;
    if (c->frameBeforeRamp && prepareRamp(c))
        useRampProgram(c, frame);
    else
        usePlainTexture(frame);
    // A window resized under the box keeps the picture at its top-left corner, as it was shown.
    drawFrameQuad(frame, w, h, 0, float(h - frame.frameHeight));
}

void releaseFrame(ContextRecord* c) {
    releaseTarget(c);
    c->target.broken = false;
    if (c->copy.name) glDeleteTextures(1, &c->copy.name);
    if (c->rampTexture) glDeleteTextures(1, &c->rampTexture);
    if (c->rampProgram) {
        const ProgramEntries& e = programEntries();
        if (e.remove) e.remove(1, &c->rampProgram);
    }
    c->copy = FrameTexture();
    c->rampTexture = c->rampProgram = 0;
    c->rampSerial = 0;
    c->rampBroken = c->frameBeforeRamp = c->frameInTarget = false;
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
