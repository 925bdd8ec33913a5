/*
 * Constructing the guard records the current GL state and replaces it with plain settings for 2-D
 * drawing; destroying it puts the recorded state back. The attribute stacks hold what GL can push,
 * while buffer bindings, programs and three matrices are read into members. The helpers check
 * ContextCaps before using optional features, and fetch each entry point into a static on first
 * use. The same context must be current at both ends, and nested guards must end in reverse order
 * because they share its attribute stacks. The guard keeps a reference to the caps, so these must
 * outlive it.
 */
#include "platform/sdl/GLStateGuard.h"

namespace pf::sdl {
namespace {

template <typename F>
F entry(const char* name) {
    return glEntry<F>(name);
}

// The assembly fragment program bound (not kept by the attribute stack).
GLint boundFragmentProgram(const ContextCaps& caps) {
    // Zero stands for no program, and is also the answer without the extension, so the
    // destructor's comparison then finds nothing to rebind.
    GLint bound = 0;
    if (!caps.fragmentProgram) return bound;
    static auto get = entry<PFNGLGETPROGRAMIVARBPROC>("glGetProgramivARB");
    if (get) get(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &bound);
    return bound;
}

void bindFragmentProgram(const ContextCaps& caps, GLint program) {
    if (!caps.fragmentProgram) return;
    static auto bind = entry<PFNGLBINDPROGRAMARBPROC>("glBindProgramARB");
    if (bind) bind(GL_FRAGMENT_PROGRAM_ARB, GLuint(program));
}

// The server and client selectors move together: texture enables act on the server's unit, while
// the client's decides which coordinate array is switched.
void activeTexture(const ContextCaps& caps, int unit) {
    if (!caps.multitexture) return;
    static auto active = entry<PFNGLACTIVETEXTUREARBPROC>("glActiveTextureARB");
    static auto client = entry<PFNGLCLIENTACTIVETEXTUREARBPROC>("glClientActiveTextureARB");
    if (active) active(GLenum(GL_TEXTURE0 + unit));
    if (client) client(GLenum(GL_TEXTURE0 + unit));
}

// Binding 0 makes array pointers and indices plain memory addresses again; with a buffer bound
// they would be read as offsets into it.
void bindBuffers(const ContextCaps& caps, GLint array, GLint element) {
    if (!caps.bufferObjects) return;
    static auto bind = entry<PFNGLBINDBUFFERPROC>("glBindBuffer");
    if (!bind) return;
    bind(GL_ARRAY_BUFFER, GLuint(array));
    bind(GL_ELEMENT_ARRAY_BUFFER, GLuint(element));
}

void useProgram(const ContextCaps& caps, GLint program) {
    if (caps.glslProgram) {
        static auto use = entry<PFNGLUSEPROGRAMPROC>("glUseProgram");
        if (use) use(GLuint(program));
    } else if (caps.arbShaderObjects) {
        static auto use = entry<PFNGLUSEPROGRAMOBJECTARBPROC>("glUseProgramObjectARB");
        if (use) use(GLhandleARB(program));
    }
}

// Acts on the active unit alone, so the caller selects each unit first.
void disableTextures(const ContextCaps& caps) {
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    if (caps.texture3D) glDisable(GL_TEXTURE_3D);
    if (caps.cubeMap) glDisable(GL_TEXTURE_CUBE_MAP);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_TEXTURE_GEN_Q);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

}  // namespace

GLStateGuard::GLStateGuard(const ContextCaps& caps) : caps_(caps) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    if (caps.bufferObjects) {
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer_);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer_);
    }
    if (caps.glslProgram) glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
    fragmentProgram_ = boundFragmentProgram(caps);
    if (caps.arbShaderObjects) {
        static auto handle = entry<PFNGLGETHANDLEARBPROC>("glGetHandleARB");
        if (handle) program_ = GLint(handle(GL_PROGRAM_OBJECT_ARB));
    }
    // The matrix stacks may be full: the matrices are kept here, not pushed.
    activeTexture(caps, 0);
    glGetFloatv(GL_PROJECTION_MATRIX, projection_);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview_);
    // The query reads the active unit's matrix, hence the switch to unit 0 above.
    glGetFloatv(GL_TEXTURE_MATRIX, texture_);

    // Counting down leaves unit 0 active for the texture environment set below: with four units
    // the order is 3, 2, 1, 0.
    for (int unit = caps.textureUnits - 1; unit >= 0; --unit) {
        activeTexture(caps, unit);
        disableTextures(caps);
        if (unit == 0) {
            glMatrixMode(GL_TEXTURE);
            glLoadIdentity();
        }
    }
    bindBuffers(caps, 0, 0);
    useProgram(caps, 0);
    if (caps.vertexProgram) glDisable(GL_VERTEX_PROGRAM_ARB);
    if (caps.fragmentProgram) glDisable(GL_FRAGMENT_PROGRAM_ARB);
    if (caps.vertexAttribs > 0) {
        static auto disable = entry<PFNGLDISABLEVERTEXATTRIBARRAYPROC>(
            caps.glslProgram ? "glDisableVertexAttribArray" : "glDisableVertexAttribArrayARB");
        for (int i = 0; disable && i < caps.vertexAttribs; ++i) disable(GLuint(i));
    }
    const GLenum off[] = {
        GL_LIGHTING,     GL_DEPTH_TEST,          GL_CULL_FACE,      GL_BLEND,       GL_ALPHA_TEST,      GL_FOG,
        GL_STENCIL_TEST, GL_SCISSOR_TEST,        GL_COLOR_MATERIAL, GL_NORMALIZE,   GL_POLYGON_SMOOTH,  GL_LINE_SMOOTH,
        GL_POINT_SMOOTH, GL_POLYGON_OFFSET_FILL, GL_COLOR_LOGIC_OP, GL_DITHER,      GL_POLYGON_STIPPLE, GL_CLIP_PLANE0,
        GL_CLIP_PLANE1,  GL_CLIP_PLANE2,         GL_CLIP_PLANE3,    GL_CLIP_PLANE4, GL_CLIP_PLANE5};
    for (GLenum e : off) glDisable(e);
    const GLenum arrays[] = {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_INDEX_ARRAY, GL_EDGE_FLAG_ARRAY};
    for (GLenum a : arrays) glDisableClientState(a);
    if (caps.fogCoordArrays) {
        glDisableClientState(GL_FOG_COORD_ARRAY);
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glShadeModel(GL_SMOOTH);
    glColor4f(1, 1, 1, 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const GLenum scales[] = {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE};
    const GLenum biases[] = {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS};
    for (GLenum e : scales) glPixelTransferf(e, 1.0f);
    for (GLenum e : biases) glPixelTransferf(e, 0.0f);
    glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
    // Alignment 4 means rows start at multiples of four bytes: a row of five RGB pixels takes 15
    // bytes and the next begins at 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    // With both matrices at identity, vertices are given directly in clip space, from -1 to 1 on
    // each axis.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

GLStateGuard::~GLStateGuard() {
    // The saved texture matrix belongs to unit 0. Loading the matrices changes the matrix mode and
    // active unit, so the attribute pops come last and bring the engine's own selections back.
    activeTexture(caps_, 0);
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(texture_);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection_);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(modelview_);
    useProgram(caps_, program_);
    if (boundFragmentProgram(caps_) != fragmentProgram_) bindFragmentProgram(caps_, fragmentProgram_);
    bindBuffers(caps_, arrayBuffer_, elementBuffer_);
    glPopClientAttrib();
    glPopAttrib();
}

}  // namespace pf::sdl
