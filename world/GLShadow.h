// One shadow cast by a world object on a receiver: a textured blob laid on the
// surface, a planar shadow the owner projects, or a stencil volume the owner
// renders and the world pass darkens afterwards.
#pragma once
#include <cstdint>

#include "core/Void.h"

class GLCamera;
class GLObject;
class GLShadowed;
class GLTexture;

class GLShadow : public virtual Void {
public:
    enum Kind { BLOB = 0, PLANAR = 1, STENCIL = 2 };

    int32_t kind;
    float margin = 0.0f;  // how far outside the frustum the owner may stand
    float halfWidth;
    float halfHeight;
    GLTexture* texture = nullptr;  // the blob's picture; one reference held
    GLObject* owner;               // the caster; not owned

    // With a texture a blob, without one a planar shadow; the caller sets STENCIL.
    GLShadow(GLObject* owner, float width, float height, GLTexture* texture);
    ~GLShadow() override;
    GLShadow(const GLShadow&) = delete;
    GLShadow& operator=(const GLShadow&) = delete;

    bool isOutsideFrustum(GLCamera* camera) const;
    void draw(GLCamera* camera, GLShadowed* receiver);
};
