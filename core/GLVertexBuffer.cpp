#include "core/GLVertexBuffer.h"

#include "core/GLRenderer.h"

GLVertexBuffer::GLVertexBuffer(int bytes, const void* data) {
    // Without the extension the entry points are missing: the caller draws from client memory.
    if (!gHasVertexBufferObject || bytes < 0) return;
    ext::glGenBuffersARB(1, &name);
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
    ext::glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(bytes), data, GL_STATIC_DRAW_ARB);
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

void GLVertexBuffer::destroy() {
    if (name && ext::glDeleteBuffersARB) ext::glDeleteBuffersARB(1, &name);
    delete this;
}
