// A counted static buffer object for model vertex data.
#pragma once
#include "core/DMReference.h"
#include "core/GLHeaders.h"

class GLVertexBuffer : public DMReference {
public:
    GLuint name = 0;  // 0 when the driver has no buffer objects

    GLVertexBuffer(int bytes, const void* data);

    void destroy() override;
    virtual GLVertexBuffer* acquire() {
        ++count;
        return this;
    }

protected:
    ~GLVertexBuffer() override = default;
};
