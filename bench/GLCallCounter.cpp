/*
 * Counts GL calls by standing between the engine and the driver. Functions defined here under the
 * GL names catch the calls made by name, and swapped pointers catch those made through ext; both
 * add to the shared gCounts and hand the call on. A draw also fires the callback left by
 * atNextDraw, before it is counted. The extension pointers have to be fetched before
 * countExtensionCalls runs, since null ones are passed over. Nothing here is locked, so the totals
 * hold for GL calls made from one thread.
 */
#include "bench/GLCallCounter.h"

#include <dlfcn.h>

#include "core/GLHeaders.h"
#include "core/GLRenderer.h"

namespace {

// Only ever added to, never reset: a stretch of the program is measured as the difference of two
// readings.
bench::GLCallCounts gCounts;
void (*gAtNextDraw)() = nullptr;

// The callback comes first, so that what it reads leaves this draw out.
void drawn() {
    if (void (*callback)() = gAtNextDraw) {
        // Forgotten before the call, not after: a draw made by the callback then does not call it
        // again, and a new callback that it sets for a later draw is kept.
        gAtNextDraw = nullptr;
        callback();
    }
    ++gCounts.draws;
}
bool gInsideBegin = false;  // between glBegin and glEnd: colours there are vertex data
void stateChanged() { ++gCounts.states; }
// For example glColor3f, glBegin, four more glColor3f and glEnd count as one state change and one
// draw.
void currentColour() {
    if (!gInsideBegin) ++gCounts.states;
}
// The whole begin/end block counts as one draw, taken at its start. The callback runs before the
// driver's glBegin, so it may still query GL, which is an error between glBegin and glEnd.
void begun() {
    drawn();
    gInsideBegin = true;
}
void ended() { gInsideBegin = false; }
void queried() { ++gCounts.queries; }

}  // namespace

namespace bench {

// Returns a copy, so a reading keeps its values while the counting goes on.
GLCallCounts glCallCounts() { return gCounts; }

// The later reading goes first: 120 draws less an earlier 100 gives the 20 made in between.
GLCallCounts operator-(const GLCallCounts& a, const GLCallCounts& b) {
    return {a.draws - b.draws, a.states - b.states, a.queries - b.queries, a.vertices - b.vertices};
}

// There is room for one callback: a second call before the next draw replaces the first.
void atNextDraw(void (*callback)()) { gAtNextDraw = callback; }

}  // namespace bench

// The entry points the engine calls by name: counted, then the driver's.
#define PASS_ON(count, name, params, args)                                                       \
    extern "C" void name params {                                                                \
        static const auto driver = reinterpret_cast<decltype(&::name)>(dlsym(RTLD_NEXT, #name)); \
        count();                                                                                 \
        driver args;                                                                             \
    }

// Written out rather than made with PASS_ON, because it also needs count for the vertices.
extern "C" void glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
    // RTLD_NEXT looks the name up in the libraries after this one in the search order, and so
    // finds the driver's function; calling glDrawElements by name would come back here without
    // end. The static keeps the address, so the lookup is made only on the first call.
    static const auto driver = reinterpret_cast<decltype(&::glDrawElements)>(dlsym(RTLD_NEXT, "glDrawElements"));
    drawn();
    gCounts.vertices += count;
    driver(mode, count, type, indices);
}
// Each PASS_ON line names the counting function, the entry point, its parameters with types, and
// the same parameters as passed on. Counting comes before the driver's call, so the callback at a
// draw sees GL as it was before that draw. One call is one draw whatever it covers: glCallLists
// with n = 5 adds 1.
PASS_ON(drawn, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))
PASS_ON(begun, glBegin, (GLenum mode), (mode))
PASS_ON(ended, glEnd, (), ())
PASS_ON(drawn, glCallList, (GLuint list), (list))
PASS_ON(drawn, glCallLists, (GLsizei n, GLenum type, const GLvoid* lists), (n, type, lists))
PASS_ON(drawn, glBitmap,
        (GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove, GLfloat ymove,
         const GLubyte* bitmap),
        (width, height, xorig, yorig, xmove, ymove, bitmap))
PASS_ON(drawn, glDrawPixels, (GLsizei width, GLsizei height, GLenum format, GLenum type, const GLvoid* pixels),
        (width, height, format, type, pixels))
PASS_ON(drawn, glRectf, (GLfloat x1, GLfloat y1, GLfloat x2, GLfloat y2), (x1, y1, x2, y2))

PASS_ON(stateChanged, glEnable, (GLenum cap), (cap))
PASS_ON(stateChanged, glDisable, (GLenum cap), (cap))
PASS_ON(stateChanged, glBindTexture, (GLenum target, GLuint texture), (target, texture))
PASS_ON(stateChanged, glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))
PASS_ON(stateChanged, glDepthMask, (GLboolean flag), (flag))
PASS_ON(stateChanged, glDepthFunc, (GLenum func), (func))
PASS_ON(stateChanged, glDepthRange, (GLclampd nearValue, GLclampd farValue), (nearValue, farValue))
PASS_ON(stateChanged, glCullFace, (GLenum mode), (mode))
PASS_ON(stateChanged, glFrontFace, (GLenum mode), (mode))
PASS_ON(stateChanged, glTexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param))
PASS_ON(stateChanged, glTexEnvf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param))
PASS_ON(stateChanged, glLightfv, (GLenum light, GLenum pname, const GLfloat* params), (light, pname, params))
PASS_ON(stateChanged, glLightf, (GLenum light, GLenum pname, GLfloat param), (light, pname, param))
PASS_ON(stateChanged, glMaterialfv, (GLenum face, GLenum pname, const GLfloat* params), (face, pname, params))
PASS_ON(stateChanged, glMaterialf, (GLenum face, GLenum pname, GLfloat param), (face, pname, param))
PASS_ON(stateChanged, glLightModelfv, (GLenum pname, const GLfloat* params), (pname, params))
PASS_ON(stateChanged, glLightModeli, (GLenum pname, GLint param), (pname, param))
PASS_ON(stateChanged, glEnableClientState, (GLenum cap), (cap))
PASS_ON(stateChanged, glDisableClientState, (GLenum cap), (cap))
PASS_ON(stateChanged, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* ptr),
        (size, type, stride, ptr))
PASS_ON(stateChanged, glNormalPointer, (GLenum type, GLsizei stride, const GLvoid* ptr), (type, stride, ptr))
PASS_ON(stateChanged, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* ptr),
        (size, type, stride, ptr))
PASS_ON(stateChanged, glColorPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* ptr),
        (size, type, stride, ptr))
PASS_ON(stateChanged, glInterleavedArrays, (GLenum format, GLsizei stride, const GLvoid* pointer),
        (format, stride, pointer))
PASS_ON(stateChanged, glAlphaFunc, (GLenum func, GLclampf ref), (func, ref))
PASS_ON(stateChanged, glColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha),
        (red, green, blue, alpha))
PASS_ON(stateChanged, glShadeModel, (GLenum mode), (mode))
PASS_ON(stateChanged, glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))
PASS_ON(stateChanged, glPolygonMode, (GLenum face, GLenum mode), (face, mode))

// Matrices, viewport and the current colour are state too.
PASS_ON(stateChanged, glMatrixMode, (GLenum mode), (mode))
PASS_ON(stateChanged, glPushMatrix, (), ())
PASS_ON(stateChanged, glPopMatrix, (), ())
PASS_ON(stateChanged, glLoadIdentity, (), ())
PASS_ON(stateChanged, glLoadMatrixf, (const GLfloat* m), (m))
PASS_ON(stateChanged, glMultMatrixf, (const GLfloat* m), (m))
PASS_ON(stateChanged, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
PASS_ON(stateChanged, glRotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z))
PASS_ON(stateChanged, glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
PASS_ON(stateChanged, glOrtho,
        (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble nearValue, GLdouble farValue),
        (left, right, bottom, top, nearValue, farValue))
PASS_ON(stateChanged, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))
PASS_ON(stateChanged, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))
PASS_ON(stateChanged, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))
PASS_ON(stateChanged, glPushAttrib, (GLbitfield mask), (mask))
PASS_ON(stateChanged, glPopAttrib, (), ())
PASS_ON(stateChanged, glClearColor, (GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha),
        (red, green, blue, alpha))
PASS_ON(currentColour, glColor3f, (GLfloat red, GLfloat green, GLfloat blue), (red, green, blue))
PASS_ON(currentColour, glColor4f, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha))
PASS_ON(currentColour, glColor4fv, (const GLfloat* v), (v))
PASS_ON(currentColour, glColor3ub, (GLubyte red, GLubyte green, GLubyte blue), (red, green, blue))
PASS_ON(queried, glGetIntegerv, (GLenum pname, GLint* params), (pname, params))
PASS_ON(queried, glGetFloatv, (GLenum pname, GLfloat* params), (pname, params))
PASS_ON(queried, glGetDoublev, (GLenum pname, GLdouble* params), (pname, params))
PASS_ON(queried, glGetBooleanv, (GLenum pname, GLboolean* params), (pname, params))

extern "C" GLboolean glIsEnabled(GLenum cap) {
    // By hand as well, since it has to return the driver's answer and PASS_ON makes only void
    // functions.
    static const auto driver = reinterpret_cast<decltype(&::glIsEnabled)>(dlsym(RTLD_NEXT, "glIsEnabled"));
    queried();
    return driver(cap);
}

// The extension entry points, by the pointers the renderer keeps.
#define WRAP(count, name, params, args)                        \
    namespace {                                                \
    decltype(ext::name) driver_##name = nullptr;               \
    void APIENTRY counted_##name params {                      \
        count();                                               \
        driver_##name args;                                    \
    }                                                          \
    void wrap_##name() {                                       \
        if (!ext::name || ext::name == counted_##name) return; \
        driver_##name = ext::name;                             \
        ext::name = counted_##name;                            \
    }                                                          \
    }

// WRAP does for a fetched pointer what PASS_ON does for a name: it keeps the driver's address in
// driver_ plus the name and puts a counting function in its place. Calls through ext are then
// counted without a change to the renderer. The types come from ext by decltype, so a counting
// function whose parameters do not match fails to compile.
WRAP(drawn, glDrawRangeElementsEXT,
     (GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const void* indices),
     (mode, start, end, count, type, indices))
namespace {
// Spelled out instead of using WRAP, because the indices of each primitive have to be added up.
// Null until the wrapping; the counting function is reachable through ext only after that, so it
// finds the address set.
decltype(ext::glMultiDrawElementsEXT) driver_glMultiDrawElementsEXT = nullptr;
void APIENTRY counted_glMultiDrawElementsEXT(GLenum mode, const GLsizei* count, GLenum type, const void* const* indices,
                                             GLsizei primcount) {
    // One draw for the whole call, however many primitives: with primcount 3 and counts of 6, 12
    // and 3, draws grows by 1 and vertices by 21.
    drawn();
    for (GLsizei i = 0; i < primcount; ++i) gCounts.vertices += count[i];
    driver_glMultiDrawElementsEXT(mode, count, type, indices, primcount);
}
void wrap_glMultiDrawElementsEXT() {
    // A null pointer stays null, so that a test for the extension still finds it absent. One
    // already wrapped is left alone: wrapping it again would store the counting function as its
    // own driver, and the next call would never end.
    if (!ext::glMultiDrawElementsEXT || ext::glMultiDrawElementsEXT == counted_glMultiDrawElementsEXT) return;
    // Saved before the swap, which overwrites the only other copy of the driver's address.
    driver_glMultiDrawElementsEXT = ext::glMultiDrawElementsEXT;
    ext::glMultiDrawElementsEXT = counted_glMultiDrawElementsEXT;
}
}  // namespace
WRAP(stateChanged, glActiveTextureARB, (GLenum texture), (texture))
WRAP(stateChanged, glClientActiveTextureARB, (GLenum texture), (texture))
WRAP(stateChanged, glBindBufferARB, (GLenum target, GLuint buffer), (target, buffer))
WRAP(stateChanged, glBindProgramARB, (GLenum target, GLuint program), (target, program))
WRAP(stateChanged, glProgramLocalParameter4fARB,
     (GLenum target, GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w), (target, index, x, y, z, w))
WRAP(stateChanged, glUseProgramObjectARB, (GLhandleARB program), (program))

void bench::countExtensionCalls() {
    // May be called again, for instance after the pointers were fetched anew: those still wrapped
    // are skipped and the fresh ones are wrapped.
    wrap_glDrawRangeElementsEXT();
    wrap_glMultiDrawElementsEXT();
    wrap_glActiveTextureARB();
    wrap_glClientActiveTextureARB();
    wrap_glBindBufferARB();
    wrap_glBindProgramARB();
    wrap_glProgramLocalParameter4fARB();
    wrap_glUseProgramObjectARB();
}
