// Counted GLSL shader objects and the program object that links a vertex and a
// fragment shader; used only where GL_ARB_shader_objects is present.
#pragma once
#include <cstdint>

#include "core/DMReference.h"
#include "core/GLHeaders.h"

class DRMemoryFile;

class GLShader : public DMReference {
public:
    GLhandleARB handle = 0;  // 0 when creation failed
    uint8_t compiled = 0;

    GLShader(const char* source, GLenum type);
    // Compiles the block's bytes; the shader takes the block and deletes it.
    GLShader(DRMemoryFile* block, GLenum type);

    void destroy() override;
    virtual GLShader* acquire() {
        ++count;
        return this;
    }

protected:
    ~GLShader() override = default;
    void compile(DRMemoryFile* block);
    void compile(const char* source, int length);
};

class GLVertexShader : public GLShader {
public:
    explicit GLVertexShader(const char* source) : GLShader(source, GL_VERTEX_SHADER_ARB) {}
    explicit GLVertexShader(DRMemoryFile* block) : GLShader(block, GL_VERTEX_SHADER_ARB) {}
    GLVertexShader* acquire() override {
        ++count;
        return this;
    }

protected:
    ~GLVertexShader() override = default;
};

class GLFragmentShader : public GLShader {
public:
    explicit GLFragmentShader(const char* source) : GLShader(source, GL_FRAGMENT_SHADER_ARB) {}
    explicit GLFragmentShader(DRMemoryFile* block) : GLShader(block, GL_FRAGMENT_SHADER_ARB) {}
    GLFragmentShader* acquire() override {
        ++count;
        return this;
    }

protected:
    ~GLFragmentShader() override = default;
};

class GLShaderProgram : public DMReference {
public:
    GLhandleARB handle = 0;

    // An empty program object.
    GLShaderProgram();
    // Compiles both sources and links them; compile failures still link.
    GLShaderProgram(const char* vertexSource, const char* fragmentSource);

    void destroy() override;
    virtual GLShaderProgram* acquire() {
        ++count;
        return this;
    }

protected:
    ~GLShaderProgram() override = default;
};
