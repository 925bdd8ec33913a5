// Counted ARB assembly programs, compiled once from text. A program that does
// not compile keeps name 0 and leaves the driver's message in "shader_error.txt".
#pragma once
#include "core/DMReference.h"
#include "core/GLHeaders.h"

class DRMemoryFile;

class GLProgram : public DMReference {
public:
    GLenum target;
    GLuint name = 0;  // 0 when nothing was compiled

    GLProgram(const char* text, GLenum target);
    // Compiles the block's bytes; the program takes the block and deletes it.
    GLProgram(DRMemoryFile* block, GLenum target);

    void destroy() override;
    virtual GLProgram* acquire() {
        ++count;
        return this;
    }

protected:
    ~GLProgram() override = default;
    void compile(const char* text, int length);
};

class GLVertexProgram : public GLProgram {
public:
    explicit GLVertexProgram(const char* text) : GLProgram(text, GL_VERTEX_PROGRAM_ARB) {}
    explicit GLVertexProgram(DRMemoryFile* block) : GLProgram(block, GL_VERTEX_PROGRAM_ARB) {}
    GLVertexProgram* acquire() override {
        ++count;
        return this;
    }

protected:
    ~GLVertexProgram() override = default;
};

class GLFragmentProgram : public GLProgram {
public:
    explicit GLFragmentProgram(const char* text) : GLProgram(text, GL_FRAGMENT_PROGRAM_ARB) {}
    explicit GLFragmentProgram(DRMemoryFile* block) : GLProgram(block, GL_FRAGMENT_PROGRAM_ARB) {}
    GLFragmentProgram* acquire() override {
        ++count;
        return this;
    }

protected:
    ~GLFragmentProgram() override = default;
};

// Blends two keyframes on the card and lights the result as the fixed pipeline
// lights it with light 0 alone. Inputs: position = first keyframe, colour =
// second keyframe, normal, texture unit 0; program.local[0] = (f, f, f, 1) for
// a blend factor f; program.local[1] = (1 when light 0 is off, 1 when lighting
// is off, 0, 0); program.local[2] = the colour drawn with lighting off.
extern const char* const gFrameBlendProgramText;
// Made from the text by the first keyframe model that needs it.
extern GLVertexProgram* gFrameBlendProgram;
