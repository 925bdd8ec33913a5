// Saves the GL state the backend's own passes (the picture, the boxes) touch,
// sets a plain 2-D state for them, and puts the engine's state back after.
#pragma once
#include <SDL_opengl.h>

#include "platform/sdl/SdlBackend.h"

namespace pf::sdl {

// Entry points beyond GL 1.1, fetched from the current context.
template <typename F>
F glEntry(const char* name) {
    return reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
}

class GLStateGuard {
public:
    explicit GLStateGuard(const ContextCaps& caps);
    ~GLStateGuard();
    GLStateGuard(const GLStateGuard&) = delete;
    GLStateGuard& operator=(const GLStateGuard&) = delete;

private:
    const ContextCaps& caps_;
    GLfloat projection_[16], modelview_[16], texture_[16];
    GLint arrayBuffer_ = 0, elementBuffer_ = 0, program_ = 0, fragmentProgram_ = 0;
};

}  // namespace pf::sdl
