#include "core/GLProgram.h"

#include <cstdio>
#include <cstring>

#include "core/DRMemoryFile.h"
#include "core/GLRenderer.h"

// ARB vertex program 1.0, one line.
const char* const gFrameBlendProgramText =
    "!!ARBvp1.0 "
    "ATTRIB keyA = vertex.position; "
    "ATTRIB keyB = vertex.color; "
    "ATTRIB inNormal = vertex.normal; "
    "PARAM mvp[4] = { state.matrix.mvp }; "
    "PARAM mvit[4] = { state.matrix.modelview.invtrans }; "
    "PARAM blendF = program.local[0]; "
    "PARAM lightPos = state.light[0].position; "
    "PARAM lightHalf = state.light[0].half; "
    "PARAM matShine = state.material.shininess; "
    "PARAM prodAmb = state.lightprod[0].ambient; "
    "PARAM prodDif = state.lightprod[0].diffuse; "
    "PARAM prodSpec = state.lightprod[0].specular; "
    "TEMP blended, eyeNormal, dots, coef, col; "
    "SUB blended, keyB, keyA; "
    "MAD blended, blended, blendF, keyA; "
    "DP4 result.position.x, mvp[0], blended; "
    "DP4 result.position.y, mvp[1], blended; "
    "DP4 result.position.z, mvp[2], blended; "
    "DP4 result.position.w, mvp[3], blended; "
    "MOV result.texcoord[0], vertex.texcoord[0]; "
    "DP3 eyeNormal.x, mvit[0], inNormal; "
    "DP3 eyeNormal.y, mvit[1], inNormal; "
    "DP3 eyeNormal.z, mvit[2], inNormal; "
    "DP3 dots.x, eyeNormal, lightPos; "
    "DP3 dots.y, eyeNormal, lightHalf; "
    "MOV dots.w, matShine.x; "
    "LIT coef, dots; "
    "MAD col, coef.y, prodDif, prodAmb; "
    "MAD result.color.xyz, coef.z, prodSpec, col; "
    "MOV result.color.w, prodDif.w; "
    "END";

GLVertexProgram* gFrameBlendProgram = nullptr;

GLProgram::GLProgram(const char* text, GLenum t) : target(t) {
    if (text) compile(text, int(std::strlen(text)));
}

GLProgram::GLProgram(DRMemoryFile* block, GLenum t) : target(t) {
    if (!block) return;
    if (block->data && block->size > 0) compile(reinterpret_cast<const char*>(block->data), block->size);
    delete block;
}

void GLProgram::compile(const char* text, int length) {
    if (!gHasVertexProgram) return;
    if (target == GL_FRAGMENT_PROGRAM_ARB && !gHasFragmentProgram) return;
    // An error left by earlier calls must not be taken for this program's.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glEnable(target);
    ext::glGenProgramsARB(1, &name);
    ext::glBindProgramARB(target, name);
    ext::glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, length, text);
    if (glGetError() == GL_INVALID_OPERATION) {
        ext::glDeleteProgramsARB(1, &name);
        name = 0;
        const char* message = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
        if (FILE* f = std::fopen("shader_error.txt", "wt")) {
            if (message) std::fputs(message, f);
            std::fclose(f);
        }
    }
    // Leave no program bound: whoever draws binds the one it wants.
    ext::glBindProgramARB(target, 0);
    glDisable(target);
}

void GLProgram::destroy() {
    if (name && ext::glDeleteProgramsARB) ext::glDeleteProgramsARB(1, &name);
    delete this;
}
