/*
 * Puts one caster's shadow on a receiver. draw finds the receiving part at the caster's position
 * and settles a light direction, then either hands both to the caster or lays a textured quad
 * itself on the plane which that part reports. The quad path ends by setting fixed GL state, not
 * the state it met, so it expects culling, lighting, texturing and depth writes to be on
 * beforehand.
 */
#include "world/GLShadow.h"

#include "core/GLCamera.h"
#include "core/GLHeaders.h"
#include "core/GLObject.h"
#include "core/GLShadowed.h"
#include "core/GLTexture.h"

GLShadow::GLShadow(GLObject* caster, float width, float height, GLTexture* t)
    : kind(t ? BLOB : PLANAR), halfWidth(width * 0.5f), halfHeight(height * 0.5f), owner(caster) {
    dmHold(texture, t);
}

GLShadow::~GLShadow() { dmRelease(texture); }

bool GLShadow::isOutsideFrustum(GLCamera* camera) const {
    if (!owner) return true;
    // Being outside one plane is enough. With margin 0 a caster exactly on a plane already counts
    // as outside.
    for (int k = 0; k < 6; ++k)
        if (camera->planeDistance(k, owner->m[12], owner->m[13], owner->m[14]) <= -margin) return true;
    return false;
}

void GLShadow::draw(GLCamera* camera, GLShadowed* receiver) {
    if (!owner || !receiver) return;
    M3tVectorf p = owner->position();
    GLShadowedDelegate* part = receiver->findReceiver(p.x, p.y, p.z);

    // The receiver's fixed direction wins, then its own light, then the camera's main light, then
    // straight up.
    M3tVectorf light(0, 1, 0);
    if (receiver->useFixedLight) {
        light = receiver->fixedLightDirection;
    } else if (!receiver->lightDirection(light)) {
        if (camera && camera->mainLightSet)
            light.set(camera->mainLightDirection[0], camera->mainLightDirection[1], camera->mainLightDirection[2]);
        else
            light.set(0, 1, 0);
    }

    if (kind != BLOB) {
        owner->drawShadowTransformed(kind, light, part, nullptr);
        return;
    }

    M3tVectorf q = p, n;
    // q goes in as the caster's position and is read back as the shadow point, so p keeps the
    // original for the height.
    part->shadowPlane(q, light, n);
    float height = p.y - q.y;
    M3tVectorf centre(q.x, q.y + receiver->shadowLift, q.z);
    float alpha = 1.0f;
    // With a maximum of 10 and a factor of 0.1, a height of 4 gives alpha 0.6. At 10 the shadow is
    // gone, and the return comes before any GL state changes. A maximum of 0 or less turns fading
    // off.
    if (receiver->maxShadowHeight > 0) {
        alpha = (receiver->maxShadowHeight - height) * receiver->fadeFactor;
        if (!(alpha > 0)) return;
    }

    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glColor4f(0, 0, 0, alpha);
    if (texture)
        texture->bind();
    else
        glDisable(GL_TEXTURE_2D);

    // A surface facing along x gives a zero u: the blob collapses to a line.
    M3tVectorf u(0, -n.z, n.y);
    // u is perpendicular to n by construction. On flat ground, n = (0, 1, 0), u is (0, 0, 1) and v
    // is (-1, 0, 0), so halfWidth runs along z and halfHeight along x.
    u.normalize();
    M3tVectorf v = u.cross(n);
    M3tVectorf a = u * halfWidth, b = v * halfHeight;
    const M3tVectorf corners[4] = {centre - a - b, centre - a + b, centre + a + b, centre + a - b};
    const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    float vertices[4][5];
    for (int i = 0; i < 4; ++i) {
        vertices[i][0] = st[i][0];
        vertices[i][1] = st[i][1];
        vertices[i][2] = corners[i].x;
        vertices[i][3] = corners[i].y;
        vertices[i][4] = corners[i].z;
    }
    glInterleavedArrays(GL_T2F_V3F, 0, vertices);
    glDrawArrays(GL_QUADS, 0, 4);
    // glInterleavedArrays switched these two arrays on itself.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);

    glEnable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    if (!texture) glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glDepthMask(GL_TRUE);
}
