/*
 * Turns ARB assembly text into a GL program object and holds the keyframe blending program's
 * source. Both constructors end in compile, which tests the capability flags, loads the text and
 * either keeps the new name or resets it to 0. The flags and entry points are filled by
 * GLRenderer::initGL, so a program built before that keeps name 0. Each object owns its GL name
 * until destroy releases both together.
 */
#include "core/GLProgram.h"

#include <cstdio>
#include <cstring>

#include "core/DRMemoryFile.h"
#include "core/GLRenderer.h"

// ARB vertex program 1.0, one line. The colour is the fixed pipeline's for
// light 0 with a local viewer: scene colour, then light 0's ambient, diffuse
// and specular terms, attenuated when it is positional (no spot cone).
const char* const gFrameBlendProgramText =
    "!!ARBvp1.0 "
    "ATTRIB keyA = vertex.position; "
    "ATTRIB keyB = vertex.color; "
    "ATTRIB inNormal = vertex.normal; "
    "PARAM mvp[4] = { state.matrix.mvp }; "
    "PARAM mv[4] = { state.matrix.modelview }; "
    "PARAM mvit[4] = { state.matrix.modelview.invtrans }; "
    "PARAM blendF = program.local[0]; "
    "PARAM switches = program.local[1]; "
    "PARAM unlitCol = program.local[2]; "
    "PARAM lightPos = state.light[0].position; "
    "PARAM lightAtt = state.light[0].attenuation; "
    "PARAM matShine = state.material.shininess; "
    "PARAM scene = state.lightmodel.scenecolor; "
    "PARAM prodAmb = state.lightprod[0].ambient; "
    "PARAM prodDif = state.lightprod[0].diffuse; "
    "PARAM prodSpec = state.lightprod[0].specular; "
    "TEMP blended, eye, eyeNormal, toLight, toEye, halfway, len, dist, dots, coef, col, lit; "
    "SUB blended, keyB, keyA; "
    "MAD blended, blended, blendF, keyA; "
    "DP4 result.position.x, mvp[0], blended; "
    "DP4 result.position.y, mvp[1], blended; "
    "DP4 result.position.z, mvp[2], blended; "
    "DP4 result.position.w, mvp[3], blended; "
    "MOV result.texcoord[0], vertex.texcoord[0]; "
    "DP4 eye.x, mv[0], blended; "
    "DP4 eye.y, mv[1], blended; "
    "DP4 eye.z, mv[2], blended; "
    "DP4 eye.w, mv[3], blended; "
    "RCP len.w, eye.w; "
    "MUL eye.xyz, eye, len.w; "
    "DP3 eyeNormal.x, mvit[0], inNormal; "
    "DP3 eyeNormal.y, mvit[1], inNormal; "
    "DP3 eyeNormal.z, mvit[2], inNormal; "
    "MUL toLight, eye, -lightPos.w; "
    "ADD toLight.xyz, toLight, lightPos; "
    "DP3 len.x, toLight, toLight; "
    "RSQ len.y, len.x; "
    "MUL toLight.xyz, toLight, len.y; "
    "DP3 len.z, eye, eye; "
    "RSQ len.z, len.z; "
    "MUL toEye.xyz, -eye, len.z; "
    "ADD halfway.xyz, toLight, toEye; "
    "DP3 len.z, halfway, halfway; "
    "RSQ len.z, len.z; "
    "MUL halfway.xyz, halfway, len.z; "
    "DST dist, len.x, len.y; "
    "DP3 dist.x, dist, lightAtt; "
    "RCP dist.x, dist.x; "
    "SUB dist.x, dist.x, 1; "
    "MAD dist.x, dist.x, lightPos.w, 1; "
    "DP3 dots.x, eyeNormal, toLight; "
    "DP3 dots.y, eyeNormal, halfway; "
    "MOV dots.w, matShine.x; "
    "LIT coef, dots; "
    "MAD col, coef.y, prodDif, prodAmb; "
    "MAD col, coef.z, prodSpec, col; "
    "MUL col, col, dist.x; "
    "SUB dist.y, 1, switches.x; "
    "MAD lit, col, dist.y, scene; "
    "MOV lit.w, prodDif.w; "
    "SUB col, unlitCol, lit; "
    "MAD result.color, col, switches.y, lit; "
    "END";

// Null at start-up on purpose: a program constructed during static initialisation would find
// gHasVertexProgram still 0 and stay at name 0.
GLVertexProgram* gFrameBlendProgram = nullptr;

// A null text gives a valid object with name 0. The terminator is not passed on, only the length
// before it.
GLProgram::GLProgram(const char* text, GLenum t) : target(t) {
    if (text) compile(text, int(std::strlen(text)));
}

// The block is consumed whatever happens: empty, refused by the flags or failing to compile, it is
// deleted, so the caller must not use it afterwards. Its bytes need no terminator, as the size is
// passed along.
GLProgram::GLProgram(DRMemoryFile* block, GLenum t) : target(t) {
    if (!block) return;
    if (block->data && block->size > 0) compile(reinterpret_cast<const char*>(block->data), block->size);
    delete block;
}

// Needs a current GL context. Returning early on a missing capability leaves name at 0, which is
// how callers can tell that there is nothing to bind.
void GLProgram::compile(const char* text, int length) {
    if (!gHasVertexProgram) return;
    // Both targets share their entry points, so the first test covers vertex programs only by
    // flag; a fragment program needs its own flag as well.
    if (target == GL_FRAGMENT_PROGRAM_ARB && !gHasFragmentProgram) return;
    // An error left by earlier calls must not be taken for this program's.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glEnable(target);
    ext::glGenProgramsARB(1, &name);
    ext::glBindProgramARB(target, name);
    ext::glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, length, text);
    // The driver reports a text it cannot load as GL_INVALID_OPERATION. The name was already
    // generated, so it is given back before being zeroed.
    if (glGetError() == GL_INVALID_OPERATION) {
        ext::glDeleteProgramsARB(1, &name);
        name = 0;
        // The error string belongs to the context and not to the program object, so it can still
        // be read after the deletion.
        const char* message = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
        // Opening with "w" truncates the file, so it holds the message of the latest failure only.
        if (FILE* f = std::fopen("shader_error.txt", "wt")) {
            if (message) std::fputs(message, f);
            std::fclose(f);
        }
    }
    // Leave no program bound: whoever draws binds the one it wants.
    ext::glBindProgramARB(target, 0);
    glDisable(target);
}

// The destructor is protected, so this is the way an object ends. Name 0 skips the GL call.
void GLProgram::destroy() {
    if (name && ext::glDeleteProgramsARB) ext::glDeleteProgramsARB(1, &name);
    delete this;
}
