/*
 * Wraps the shader and program objects of GL_ARB_shader_objects in counted classes. A shader
 * creates its handle, hands its source to the driver and records the compile status; a program
 * builds a vertex and a fragment shader, attaches those that have a handle, links them and then
 * releases its own references. Without the extension, handles stay 0 and no source is compiled.
 */
#include "core/GLShader.h"

#include <cstring>

#include "core/DRMemoryFile.h"
#include "core/GLRenderer.h"

GLShader::GLShader(const char* source, GLenum type) {
    if (!gHasShaderObjects) return;
    handle = ext::glCreateShaderObjectARB(type);
    if (handle && source) compile(source, int(std::strlen(source)));
}

GLShader::GLShader(DRMemoryFile* block, GLenum type) {
    if (gHasShaderObjects) handle = ext::glCreateShaderObjectARB(type);
    if (handle && block) compile(block);
    delete block;
}

void GLShader::compile(DRMemoryFile* block) {
    // The size travels with the bytes, so the block's text needs no terminating zero; an empty
    // block leaves compiled at 0.
    if (block->data && block->size > 0) compile(reinterpret_cast<const char*>(block->data), block->size);
}

void GLShader::compile(const char* source, int length) {
    const GLcharARB* text = source;
    GLint size = length;
    ext::glShaderSourceARB(handle, 1, &text, &size);
    ext::glCompileShaderARB(handle);
    GLint status = 0;
    ext::glGetObjectParameterivARB(handle, GL_OBJECT_COMPILE_STATUS_ARB, &status);
    compiled = status == 1;
}

void GLShader::destroy() {
    if (handle && ext::glDeleteObjectARB) ext::glDeleteObjectARB(handle);
    // The destructor is protected, so a shader has to be created with new.
    delete this;
}

GLShaderProgram::GLShaderProgram() {
    if (gHasShaderObjects) handle = ext::glCreateProgramObjectARB();
}

GLShaderProgram::GLShaderProgram(const char* vertexSource, const char* fragmentSource) : GLShaderProgram() {
    if (!handle) return;
    GLShader* vertex = (new GLVertexShader(vertexSource))->acquire();
    GLShader* fragment = (new GLFragmentShader(fragmentSource))->acquire();
    if (vertex->handle) ext::glAttachObjectARB(handle, vertex->handle);
    if (fragment->handle) ext::glAttachObjectARB(handle, fragment->handle);
    ext::glLinkProgramARB(handle);
    GLint linked = 0;
    ext::glGetObjectParameterivARB(handle, GL_OBJECT_LINK_STATUS_ARB, &linked);
    // Deleting an attached shader only marks it: the program keeps it.
    vertex->release();
    fragment->release();
}

void GLShaderProgram::destroy() {
    if (handle && ext::glDeleteObjectARB) ext::glDeleteObjectARB(handle);
    delete this;
}
