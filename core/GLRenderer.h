// The drawing half of the application object: capability flags, default GL
// state, the camera, the world container and the overlay root it owns, and the
// frame render (world pass, then the 2-D pass).
#pragma once
#include <cstdint>

#include "core/GLHeaders.h"

class GLCamera;
class GLWorld;
class GLOverlay;
class GLFont;

// Capability flags, set once by initGL and read by every drawing path.
extern GLenum gTextureClampMode;
extern uint8_t gHasStencil;
extern uint8_t gHasMultitexture;
extern int32_t gMaxTextureUnits;
extern uint8_t gHasTextureEnvAdd;
extern uint8_t gHasTextureEnvCombine;
extern uint8_t gHasCubeMap;
extern uint8_t gHasDrawRangeElements;
extern uint8_t gHasMultiDrawArrays;
extern uint8_t gHasVertexBufferObject;
extern uint8_t gHasVertexProgram;
extern uint8_t gHasFragmentProgram;
extern uint8_t gHasShaderObjects;
extern uint8_t gHasVertexShader;
extern uint8_t gHasFragmentShader;

// Extension entry points, fetched by name. They live in a namespace because
// the system GL headers already declare functions of these names.
namespace ext {
extern PFNGLMULTITEXCOORD1FARBPROC glMultiTexCoord1fARB;
extern PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fARB;
extern PFNGLMULTITEXCOORD2FVARBPROC glMultiTexCoord2fvARB;
extern PFNGLMULTITEXCOORD3FARBPROC glMultiTexCoord3fARB;
extern PFNGLMULTITEXCOORD4FARBPROC glMultiTexCoord4fARB;
extern PFNGLACTIVETEXTUREARBPROC glActiveTextureARB;
extern PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB;
extern PFNGLDRAWRANGEELEMENTSEXTPROC glDrawRangeElementsEXT;
extern PFNGLMULTIDRAWARRAYSEXTPROC glMultiDrawArraysEXT;
extern PFNGLMULTIDRAWELEMENTSEXTPROC glMultiDrawElementsEXT;
extern PFNGLGENBUFFERSARBPROC glGenBuffersARB;
extern PFNGLBINDBUFFERARBPROC glBindBufferARB;
extern PFNGLBUFFERDATAARBPROC glBufferDataARB;
extern PFNGLDELETEBUFFERSARBPROC glDeleteBuffersARB;
extern PFNGLMAPBUFFERARBPROC glMapBufferARB;
extern PFNGLUNMAPBUFFERARBPROC glUnmapBufferARB;
extern PFNGLENABLEVERTEXATTRIBARRAYARBPROC glEnableVertexAttribArrayARB;
extern PFNGLDISABLEVERTEXATTRIBARRAYARBPROC glDisableVertexAttribArrayARB;
extern PFNGLVERTEXATTRIBPOINTERARBPROC glVertexAttribPointerARB;
extern PFNGLGETPROGRAMIVARBPROC glGetProgramivARB;
extern PFNGLGENPROGRAMSARBPROC glGenProgramsARB;
extern PFNGLBINDPROGRAMARBPROC glBindProgramARB;
extern PFNGLPROGRAMSTRINGARBPROC glProgramStringARB;
extern PFNGLDELETEPROGRAMSARBPROC glDeleteProgramsARB;
extern PFNGLPROGRAMLOCALPARAMETER4FARBPROC glProgramLocalParameter4fARB;
extern PFNGLPROGRAMENVPARAMETER4FARBPROC glProgramEnvParameter4fARB;
extern PFNGLPROGRAMLOCALPARAMETER4FVARBPROC glProgramLocalParameter4fvARB;
extern PFNGLFOGCOORDPOINTERPROC glFogCoordPointer;
extern PFNGLSECONDARYCOLORPOINTERPROC glSecondaryColorPointer;
extern PFNGLDELETEOBJECTARBPROC glDeleteObjectARB;
extern PFNGLDETACHOBJECTARBPROC glDetachObjectARB;
extern PFNGLCREATESHADEROBJECTARBPROC glCreateShaderObjectARB;
extern PFNGLSHADERSOURCEARBPROC glShaderSourceARB;
extern PFNGLCOMPILESHADERARBPROC glCompileShaderARB;
extern PFNGLCREATEPROGRAMOBJECTARBPROC glCreateProgramObjectARB;
extern PFNGLATTACHOBJECTARBPROC glAttachObjectARB;
extern PFNGLLINKPROGRAMARBPROC glLinkProgramARB;
extern PFNGLUSEPROGRAMOBJECTARBPROC glUseProgramObjectARB;
extern PFNGLVALIDATEPROGRAMARBPROC glValidateProgramARB;
extern PFNGLUNIFORM1FARBPROC glUniform1fARB;
extern PFNGLUNIFORM2FARBPROC glUniform2fARB;
extern PFNGLUNIFORM3FARBPROC glUniform3fARB;
extern PFNGLUNIFORM4FARBPROC glUniform4fARB;
extern PFNGLUNIFORM1IARBPROC glUniform1iARB;
extern PFNGLUNIFORM2IARBPROC glUniform2iARB;
extern PFNGLUNIFORM3IARBPROC glUniform3iARB;
extern PFNGLUNIFORM4IARBPROC glUniform4iARB;
extern PFNGLUNIFORMMATRIX2FVARBPROC glUniformMatrix2fvARB;
extern PFNGLUNIFORMMATRIX3FVARBPROC glUniformMatrix3fvARB;
extern PFNGLUNIFORMMATRIX4FVARBPROC glUniformMatrix4fvARB;
extern PFNGLGETOBJECTPARAMETERIVARBPROC glGetObjectParameterivARB;
extern PFNGLGETINFOLOGARBPROC glGetInfoLogARB;
extern PFNGLGETUNIFORMLOCATIONARBPROC glGetUniformLocationARB;
extern PFNGLGETUNIFORMFVARBPROC glGetUniformfvARB;
extern PFNGLGETUNIFORMIVARBPROC glGetUniformivARB;
extern int (*wglSwapIntervalEXT)(int interval);
}  // namespace ext

// True when name is one of the space-separated words of the extension string.
bool hasExtension(const char* extensions, const char* name);

// The 2-D pass's text is laid out on a canvas of at least this size, scaled by
// the largest whole number that keeps it inside the window, so that text is
// as readable at 1080 lines as at 480 and its glyphs stay sharp. The window
// allows no smaller client area, where the HUD would no longer fit.
constexpr int kCanvasWidth = 640, kCanvasHeight = 480;

class GLRenderer {
public:
    uint8_t vsync = 0;
    int32_t width = 0, height = 0;
    int32_t refreshRate = 0;
    int32_t displayModeCount = 0;
    int32_t* displayModes = nullptr;  // width, height, colour bits per mode
    int32_t colourBits = 16, depthBits = 16, stencilBits = 0;
    GLWorld* world = nullptr;
    GLOverlay* overlay = nullptr;
    GLCamera* camera = nullptr;

    GLRenderer();
    GLRenderer(const GLRenderer&) = delete;
    GLRenderer& operator=(const GLRenderer&) = delete;

    virtual void drawHud() {}
    virtual GLFont* getFont() { return nullptr; }
    virtual bool hasOverlayText() { return false; }

    // The whole number the HUD canvas is scaled by (1 until the window holds
    // the canvas twice over each way), and the canvas's size in its own pixels.
    int overlayScale() const;
    int canvasWidth() const { return width / overlayScale(); }
    int canvasHeight() const { return height / overlayScale(); }

    bool initGL();
    void setSwapInterval();
    void releaseGL();
    void renderFrame();

protected:
    ~GLRenderer();

    // The world container belongs to the world library, above the core; an
    // application that draws a world supplies it through these.
    virtual GLWorld* createWorld() { return nullptr; }
    virtual void renderWorld() {}
    virtual void deleteWorld() { world = nullptr; }
};
