/*
 * Finds out what the GL driver offers, sets the default state and draws each frame. initGL turns
 * the extension string into capability flags, then fetches the matching entry points, clearing a
 * flag when one is missing; after that it creates the camera, world and overlay. renderFrame draws
 * the world first, then overlay items, then HUD text in an orthographic projection. The flags and
 * ext pointers are globals shared with the drawing code, so initGL must run with a current context
 * before anything reads them. releaseGL undoes the object creation.
 */
#include "core/GLRenderer.h"

#include <algorithm>
#include <cfenv>
#include <cstdlib>
#include <cstring>

#include "core/GLCamera.h"
#include "core/GLOverlay.h"
#include "platform/Random.h"
#include "platform/Timing.h"
#include "platform/Window.h"

// These initial values describe the plainest driver: no extensions, one texture unit and the old
// clamp mode. They hold until initGL replaces them.
GLenum gTextureClampMode = GL_CLAMP;
uint8_t gHasStencil = 0;
uint8_t gHasMultitexture = 0;
int32_t gMaxTextureUnits = 1;
uint8_t gHasTextureEnvAdd = 0;
uint8_t gHasTextureEnvCombine = 0;
uint8_t gHasCubeMap = 0;
uint8_t gHasDrawRangeElements = 0;
uint8_t gHasMultiDrawArrays = 0;
uint8_t gHasVertexBufferObject = 0;
uint8_t gHasVertexProgram = 0;
uint8_t gHasFragmentProgram = 0;
uint8_t gHasShaderObjects = 0;
uint8_t gHasVertexShader = 0;
uint8_t gHasFragmentShader = 0;

namespace ext {
// Static storage makes all of these null at start. A pointer may be called only while its
// capability flag is set, since groups that the driver does not advertise are never fetched.
PFNGLMULTITEXCOORD1FARBPROC glMultiTexCoord1fARB;
PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fARB;
PFNGLMULTITEXCOORD2FVARBPROC glMultiTexCoord2fvARB;
PFNGLMULTITEXCOORD3FARBPROC glMultiTexCoord3fARB;
PFNGLMULTITEXCOORD4FARBPROC glMultiTexCoord4fARB;
PFNGLACTIVETEXTUREARBPROC glActiveTextureARB;
PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB;
PFNGLDRAWRANGEELEMENTSEXTPROC glDrawRangeElementsEXT;
PFNGLMULTIDRAWARRAYSEXTPROC glMultiDrawArraysEXT;
PFNGLMULTIDRAWELEMENTSEXTPROC glMultiDrawElementsEXT;
PFNGLGENBUFFERSARBPROC glGenBuffersARB;
PFNGLBINDBUFFERARBPROC glBindBufferARB;
PFNGLBUFFERDATAARBPROC glBufferDataARB;
PFNGLDELETEBUFFERSARBPROC glDeleteBuffersARB;
PFNGLMAPBUFFERARBPROC glMapBufferARB;
PFNGLUNMAPBUFFERARBPROC glUnmapBufferARB;
PFNGLENABLEVERTEXATTRIBARRAYARBPROC glEnableVertexAttribArrayARB;
PFNGLDISABLEVERTEXATTRIBARRAYARBPROC glDisableVertexAttribArrayARB;
PFNGLVERTEXATTRIBPOINTERARBPROC glVertexAttribPointerARB;
PFNGLGETPROGRAMIVARBPROC glGetProgramivARB;
PFNGLGENPROGRAMSARBPROC glGenProgramsARB;
PFNGLBINDPROGRAMARBPROC glBindProgramARB;
PFNGLPROGRAMSTRINGARBPROC glProgramStringARB;
PFNGLDELETEPROGRAMSARBPROC glDeleteProgramsARB;
PFNGLPROGRAMLOCALPARAMETER4FARBPROC glProgramLocalParameter4fARB;
PFNGLPROGRAMENVPARAMETER4FARBPROC glProgramEnvParameter4fARB;
PFNGLPROGRAMLOCALPARAMETER4FVARBPROC glProgramLocalParameter4fvARB;
PFNGLFOGCOORDPOINTERPROC glFogCoordPointer;
PFNGLSECONDARYCOLORPOINTERPROC glSecondaryColorPointer;
PFNGLDELETEOBJECTARBPROC glDeleteObjectARB;
PFNGLDETACHOBJECTARBPROC glDetachObjectARB;
PFNGLCREATESHADEROBJECTARBPROC glCreateShaderObjectARB;
PFNGLSHADERSOURCEARBPROC glShaderSourceARB;
PFNGLCOMPILESHADERARBPROC glCompileShaderARB;
PFNGLCREATEPROGRAMOBJECTARBPROC glCreateProgramObjectARB;
PFNGLATTACHOBJECTARBPROC glAttachObjectARB;
PFNGLLINKPROGRAMARBPROC glLinkProgramARB;
PFNGLUSEPROGRAMOBJECTARBPROC glUseProgramObjectARB;
PFNGLVALIDATEPROGRAMARBPROC glValidateProgramARB;
PFNGLUNIFORM1FARBPROC glUniform1fARB;
PFNGLUNIFORM2FARBPROC glUniform2fARB;
PFNGLUNIFORM3FARBPROC glUniform3fARB;
PFNGLUNIFORM4FARBPROC glUniform4fARB;
PFNGLUNIFORM1IARBPROC glUniform1iARB;
PFNGLUNIFORM2IARBPROC glUniform2iARB;
PFNGLUNIFORM3IARBPROC glUniform3iARB;
PFNGLUNIFORM4IARBPROC glUniform4iARB;
PFNGLUNIFORMMATRIX2FVARBPROC glUniformMatrix2fvARB;
PFNGLUNIFORMMATRIX3FVARBPROC glUniformMatrix3fvARB;
PFNGLUNIFORMMATRIX4FVARBPROC glUniformMatrix4fvARB;
PFNGLGETOBJECTPARAMETERIVARBPROC glGetObjectParameterivARB;
PFNGLGETINFOLOGARBPROC glGetInfoLogARB;
PFNGLGETUNIFORMLOCATIONARBPROC glGetUniformLocationARB;
PFNGLGETUNIFORMFVARBPROC glGetUniformfvARB;
PFNGLGETUNIFORMIVARBPROC glGetUniformivARB;
// Unlike its neighbours this is not fetched by name: it points to a local adapter, or is null when
// the platform cannot set the interval.
int (*wglSwapIntervalEXT)(int interval);
}  // namespace ext

namespace {

// Adapts the platform call to the int-returning signature of the pointer, with 1 for success and 0
// for failure.
int swapIntervalThroughPlatform(int interval) { return pf::setSwapInterval(interval) ? 1 : 0; }

// Fetches one entry point; a name the driver does not have clears the flag,
// so no drawing path ever calls through null.
template <typename F>
void fetch(F& slot, const char* name, uint8_t& flag) {
    // The flag is only ever cleared here, never set, so one missing name in a group turns the
    // whole group off even if later names are found.
    slot = reinterpret_cast<F>(pf::getProcAddress(name));
    if (!slot) flag = 0;
}

// Reports through the caller's flag because these entry points serve two capabilities at once.
void fetchProgramEntryPoints(uint8_t& f) {
    fetch(ext::glGetProgramivARB, "glGetProgramivARB", f);
    fetch(ext::glGenProgramsARB, "glGenProgramsARB", f);
    fetch(ext::glBindProgramARB, "glBindProgramARB", f);
    fetch(ext::glProgramStringARB, "glProgramStringARB", f);
    fetch(ext::glDeleteProgramsARB, "glDeleteProgramsARB", f);
    fetch(ext::glProgramLocalParameter4fARB, "glProgramLocalParameter4fARB", f);
    fetch(ext::glProgramEnvParameter4fARB, "glProgramEnvParameter4fARB", f);
    fetch(ext::glProgramLocalParameter4fvARB, "glProgramLocalParameter4fvARB", f);
}

// Runs after initGL has set the flags from the extension string. Each group is skipped when its
// flag is 0, and a flag still set afterwards means that the group's pointers are all usable.
void fetchEntryPoints() {
    if (gHasMultitexture) {
        fetch(ext::glMultiTexCoord1fARB, "glMultiTexCoord1fARB", gHasMultitexture);
        fetch(ext::glMultiTexCoord2fARB, "glMultiTexCoord2fARB", gHasMultitexture);
        fetch(ext::glMultiTexCoord2fvARB, "glMultiTexCoord2fvARB", gHasMultitexture);
        fetch(ext::glMultiTexCoord3fARB, "glMultiTexCoord3fARB", gHasMultitexture);
        fetch(ext::glMultiTexCoord4fARB, "glMultiTexCoord4fARB", gHasMultitexture);
        fetch(ext::glActiveTextureARB, "glActiveTextureARB", gHasMultitexture);
        fetch(ext::glClientActiveTextureARB, "glClientActiveTextureARB", gHasMultitexture);
        // Tested again because the fetches above may have cleared it; in that case
        // gMaxTextureUnits stays at the 1 that initGL gave it.
        if (gHasMultitexture) {
            GLint units = 1;
            glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
            gMaxTextureUnits = units;
        }
    }
    if (gHasDrawRangeElements) fetch(ext::glDrawRangeElementsEXT, "glDrawRangeElementsEXT", gHasDrawRangeElements);
    if (gHasMultiDrawArrays) {
        fetch(ext::glMultiDrawArraysEXT, "glMultiDrawArraysEXT", gHasMultiDrawArrays);
        fetch(ext::glMultiDrawElementsEXT, "glMultiDrawElementsEXT", gHasMultiDrawArrays);
    }
    if (gHasVertexBufferObject) {
        // A reference, so that a failed fetch clears the global flag itself.
        uint8_t& f = gHasVertexBufferObject;
        fetch(ext::glGenBuffersARB, "glGenBuffersARB", f);
        fetch(ext::glBindBufferARB, "glBindBufferARB", f);
        fetch(ext::glBufferDataARB, "glBufferDataARB", f);
        fetch(ext::glDeleteBuffersARB, "glDeleteBuffersARB", f);
        fetch(ext::glMapBufferARB, "glMapBufferARB", f);
        fetch(ext::glUnmapBufferARB, "glUnmapBufferARB", f);
        // The generic vertex attribute calls count as part of this group: a driver with buffer
        // objects but without these is treated as having no buffer objects.
        fetch(ext::glEnableVertexAttribArrayARB, "glEnableVertexAttribArrayARB", f);
        fetch(ext::glDisableVertexAttribArrayARB, "glDisableVertexAttribArrayARB", f);
        fetch(ext::glVertexAttribPointerARB, "glVertexAttribPointerARB", f);
    }
    // Vertex and fragment programs share their entry points.
    if (gHasVertexProgram || gHasFragmentProgram) {
        // A local flag stands in for both globals. A miss turns both off, while full success
        // leaves each as the extension string set it, so a driver with vertex programs alone does
        // not gain fragment programs.
        uint8_t found = 1;
        fetchProgramEntryPoints(found);
        if (!found) gHasVertexProgram = gHasFragmentProgram = 0;
    }
    if (gHasShaderObjects) {
        uint8_t& f = gHasShaderObjects;
        // The fog coordinate and secondary colour pointers are fetched under the shader flag, so
        // lacking either one disables shader objects too.
        fetch(ext::glFogCoordPointer, "glFogCoordPointer", f);
        fetch(ext::glSecondaryColorPointer, "glSecondaryColorPointer", f);
        fetch(ext::glDeleteObjectARB, "glDeleteObjectARB", f);
        fetch(ext::glDetachObjectARB, "glDetachObjectARB", f);
        fetch(ext::glCreateShaderObjectARB, "glCreateShaderObjectARB", f);
        fetch(ext::glShaderSourceARB, "glShaderSourceARB", f);
        fetch(ext::glCompileShaderARB, "glCompileShaderARB", f);
        fetch(ext::glCreateProgramObjectARB, "glCreateProgramObjectARB", f);
        fetch(ext::glAttachObjectARB, "glAttachObjectARB", f);
        fetch(ext::glLinkProgramARB, "glLinkProgramARB", f);
        fetch(ext::glUseProgramObjectARB, "glUseProgramObjectARB", f);
        fetch(ext::glValidateProgramARB, "glValidateProgramARB", f);
        fetch(ext::glUniform1fARB, "glUniform1fARB", f);
        fetch(ext::glUniform2fARB, "glUniform2fARB", f);
        fetch(ext::glUniform3fARB, "glUniform3fARB", f);
        fetch(ext::glUniform4fARB, "glUniform4fARB", f);
        fetch(ext::glUniform1iARB, "glUniform1iARB", f);
        fetch(ext::glUniform2iARB, "glUniform2iARB", f);
        fetch(ext::glUniform3iARB, "glUniform3iARB", f);
        fetch(ext::glUniform4iARB, "glUniform4iARB", f);
        fetch(ext::glUniformMatrix2fvARB, "glUniformMatrix2fvARB", f);
        fetch(ext::glUniformMatrix3fvARB, "glUniformMatrix3fvARB", f);
        fetch(ext::glUniformMatrix4fvARB, "glUniformMatrix4fvARB", f);
        fetch(ext::glGetObjectParameterivARB, "glGetObjectParameterivARB", f);
        fetch(ext::glGetInfoLogARB, "glGetInfoLogARB", f);
        fetch(ext::glGetUniformLocationARB, "glGetUniformLocationARB", f);
        fetch(ext::glGetUniformfvARB, "glGetUniformfvARB", f);
        fetch(ext::glGetUniformivARB, "glGetUniformivARB", f);
    }
    // The swap interval is the platform's: present only where the driver can set it.
    ext::wglSwapIntervalEXT = pf::hasSwapInterval() ? swapIntervalThroughPlatform : nullptr;
}

}  // namespace

// Compares whole words, since a plain substring search would take a longer name for a shorter one.
// Looking for "GL_EXT_texture" (14 characters) in "GL_EXT_texture3D GL_EXT_texture" passes over
// the first word, which has 16, and matches the second.
bool hasExtension(const char* extensions, const char* name) {
    // An empty name must be refused: trailing spaces leave an empty last word, which would match
    // it. A null extension string counts as no extensions.
    if (!extensions || !name || !*name) return false;
    size_t n = std::strlen(name);
    const char* p = extensions;
    while (*p) {
        while (*p == ' ') ++p;
        const char* end = p;
        while (*end && *end != ' ') ++end;
        // The length test comes first, as strncmp alone would accept any word that merely begins
        // with the name.
        if (size_t(end - p) == n && std::strncmp(p, name, n) == 0) return true;
        // end is at a space or at the terminator, so the scan either moves on to the next word or
        // stops.
        p = end;
    }
    return false;
}

GLRenderer::GLRenderer() {
    // Bad arithmetic must give infinities and NaNs, never a trap.
    fedisableexcept(FE_ALL_EXCEPT);
    // Clears exceptions already raised, so that later checks of the flags do not see stale ones.
    std::feclearexcept(FE_ALL_EXCEPT);
    // Seeded in the constructor, so the generator is ready before initGL runs.
    pf::srand(unsigned(pf::wallClockSeconds()));
}

// Frees only the mode list, which must therefore come from the malloc family. The camera, world
// and overlay are left to releaseGL, which has to be called before this.
GLRenderer::~GLRenderer() {
    std::free(displayModes);
    displayModes = nullptr;
}

// Needs a current context, and width and height already set, because the camera's viewport is
// taken from them. It returns true on every path.
bool GLRenderer::initGL() {
    const unsigned char* version = glGetString(GL_VERSION);
    const unsigned char want[4] = {'1', '.', '2', 0};
    int order = 0;
    // Compares character by character and stops at the first difference, so it never reads past a
    // short string's end. "1.1" gives '2' - '1' = 1, which is older; "2.1" gives '1' - '2' = -1,
    // which is newer; "1.2.1" matches three characters and then gives a negative value from the
    // terminator, so it passes. A null version skips the loop and falls back to GL_CLAMP.
    for (int i = 0; i < 4 && order == 0 && version; ++i) order = int(want[i]) - int(version[i]);
    // Version 1.2 or later can clamp to the edge.
    gTextureClampMode = (version && order <= 0) ? GL_CLAMP_TO_EDGE : GL_CLAMP;

    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // These flags say only what the driver advertises; fetchEntryPoints below may still withdraw
    // some of them.
    gHasMultitexture = hasExtension(extensions, "GL_ARB_multitexture");
    gHasTextureEnvAdd = hasExtension(extensions, "GL_ARB_texture_env_add");
    gHasTextureEnvCombine = hasExtension(extensions, "GL_ARB_texture_env_combine");
    gHasCubeMap = hasExtension(extensions, "GL_ARB_texture_cube_map");
    gHasDrawRangeElements = hasExtension(extensions, "GL_EXT_draw_range_elements");
    gHasMultiDrawArrays = hasExtension(extensions, "GL_EXT_multi_draw_arrays");
    gHasVertexBufferObject = hasExtension(extensions, "GL_ARB_vertex_buffer_object");
    gHasVertexProgram = hasExtension(extensions, "GL_ARB_vertex_program");
    gHasFragmentProgram = hasExtension(extensions, "GL_ARB_fragment_program");
    gHasShaderObjects = hasExtension(extensions, "GL_ARB_shader_objects");
    gHasVertexShader = hasExtension(extensions, "GL_ARB_vertex_shader");
    gHasFragmentShader = hasExtension(extensions, "GL_ARB_fragment_shader");
    // Must precede fetchEntryPoints, which raises it only when multitexture is usable.
    gMaxTextureUnits = 1;
    fetchEntryPoints();
    // Must follow fetchEntryPoints, which decides whether there is a swap interval function to
    // call.
    setSwapInterval();

    glShadeModel(GL_SMOOTH);
    glClearDepth(1.0);
    glClearColor(0, 0, 0, 1);
    glClearStencil(0);
    // Comes after the clear values are set, as glClear uses the ones in force at the call.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_POLYGON_SMOOTH);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_POINT_SMOOTH);
    glDisable(GL_COLOR_MATERIAL);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_FOG_HINT, GL_NICEST);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    // The frame blend program computes its highlights for a local viewer, so turning this off
    // would make models lit by the fixed pipeline differ from blended ones.
    glLightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, 1.0f);
    glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 0.0f);
    // Lets a fragment of equal depth pass, so the same geometry can be drawn again over itself.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    // Blending and the alpha test are not enabled here; these calls preset their functions, so
    // drawing code that wants the usual ones need only enable them.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glAlphaFunc(GL_GREATER, 0.0f);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // Modelview is the resting matrix mode, and renderFrame returns to it after the 2-D pass.
    glMatrixMode(GL_MODELVIEW);

    camera = new GLCamera();
    camera->setViewport(0, 0, float(width), float(height));
    // Called once the GL state and the camera exist, so an override may rely on both. The default
    // returns null, and renderFrame then skips the world pass.
    world = createWorld();
    overlay = new GLOverlay();
    return true;
}

// Applies the current value of vsync, so it has to be called again after that field changes. Where
// the interval cannot be set, a requested 0 is overwritten with 1.
void GLRenderer::setSwapInterval() {
    if (ext::wglSwapIntervalEXT)
        ext::wglSwapIntervalEXT(vsync ? 1 : 0);
    else
        vsync = 1;  // without the entry point the driver's own behaviour is taken to wait
}

// Pointers are nulled as they go, so a second call does nothing and renderFrame finds neither
// world nor overlay items.
void GLRenderer::releaseGL() {
    delete overlay;
    overlay = nullptr;
    // An application that overrides createWorld must override deleteWorld as well, since the
    // default only drops the pointer.
    if (world) deleteWorld();
    world = nullptr;
    delete camera;
    camera = nullptr;
}

// Integer division rounds each ratio down and the smaller one wins. A 1920x1080 window gives 3 and
// 2, so the scale is 2 and the canvas 960x540; 1280x720 gives 2 and 1, so it stays at 1. A window
// below the canvas size would give 0, which is raised to 1 so that canvasWidth and canvasHeight
// never divide by zero.
int GLRenderer::overlayScale() const {
    const int scale = std::min(width / kCanvasWidth, height / kCanvasHeight);
    return scale > 1 ? scale : 1;
}

void GLRenderer::renderFrame() {
    if (world) renderWorld();
    bool text = hasOverlayText();
    bool items = overlay && overlay->items.count > 0;
    // With nothing to draw in 2-D, this leaves before any state is touched.
    if (!text && !items) return;
    glDisable(GL_LIGHTING);
    // Without the depth test, later drawing covers earlier drawing, so the order of calls decides
    // what is on top.
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Covers the whole window whatever viewport the world pass used, and is not put back
    // afterwards.
    glViewport(0, 0, width, height);
    // The camera's far distance bounds the depth range, with 1.0 standing in when there is no
    // camera.
    const double farDistance = camera ? camera->farDistance : 1.0;
    // One unit is one window pixel, with the origin at the bottom-left. With near at 0, eye-space
    // z from 0 down to -farDistance is visible.
    glOrtho(0, width, 0, height, 0, farDistance);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (items) {
        glLoadIdentity();
        // Items come before the text, so the HUD ends up over them.
        overlay->draw(camera);
    }
    if (text) {
        // Items such as the crosshair stay in window pixels: the aim is the
        // window's middle. The text's canvas is scaled in the projection, as
        // a font may place its rows from the identity.
        const int scale = overlayScale();
        if (scale != 1) {
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            // Dividing as double keeps each unit exactly scale pixels wide. At scale 2, a width of
            // 1921 gives 960.5 units here, while canvasWidth rounds down to 960.
            glOrtho(0, double(width) / scale, 0, double(height) / scale, 0, farDistance);
            glMatrixMode(GL_MODELVIEW);
        }
        // Needed even when items were drawn, as their drawing may have left a transform behind.
        glLoadIdentity();
        drawHud();
    }
    // Selects each stack by name before popping, because glPopMatrix acts on the current mode and
    // drawHud may have changed it.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // Both are switched on outright, not restored from saved values, which matches the defaults
    // set by initGL. Code that wants either off must disable it again in the next frame.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
}
