/*
 * Defines glReadPixels itself, counts the call, then forwards it with the same arguments.
 */
#include "tests/support/ReadPixelsCounter.h"

#include <GL/gl.h>
#include <dlfcn.h>

#include <atomic>

namespace {
std::atomic<long> gCalls{0};
}

namespace test {
long readPixelsCalls() { return gCalls.load(); }
}  // namespace test

extern "C" void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                             void* pixels) {
    using Read = void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    // RTLD_NEXT skips this definition, which would otherwise call itself without end; the lookup
    // runs once.
    static const Read driver = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "glReadPixels"));
    ++gCalls;
    if (driver) driver(x, y, width, height, format, type, pixels);
}
