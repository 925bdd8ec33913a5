/*
 * Places, clips and shadows world objects, alone, in groups or as levels of detail. clip has to
 * run before draw in a frame, since it writes the clipped flag that groups test and the view
 * distance by which GLLod picks its level. Shadow calls carry the parent's matrix as an argument
 * while the same transform builds up on the GL matrix stack; the two must stay in step, because
 * the argument takes the light into object coordinates and the stack places the result.
 */
#include "core/GLObject.h"

#include <cmath>

#include "core/GLCamera.h"
#include "core/GLHeaders.h"
#include "core/GLShadowed.h"

namespace {

// The vector in the frame of a matrix's 3 x 3 part: its transpose applied.
M3tVectorf intoFrame(const M3tMatrixf& m, const M3tVectorf& v) {
    // Each result is the dot product with one column, an axis of the object: if its x axis points
    // along world y, then 0, 1, 0 becomes 1, 0, 0.
    const float* e = m.m;
    return M3tVectorf(e[0] * v.x + e[1] * v.y + e[2] * v.z, e[4] * v.x + e[5] * v.y + e[6] * v.z,
                      e[8] * v.x + e[9] * v.y + e[10] * v.z);
}

// The first of planes [first, last) that the sphere lies wholly behind.
bool behindAnyPlane(const GLCamera& camera, int first, int last, const M3tVectorf& p, float radius) {
    // Distances are positive inside the view. With a radius of 2, a centre at -2 counts as behind
    // and one at -1.9 does not; last itself is not tested.
    for (int k = first; k < last; ++k)
        if (-radius >= camera.planeDistance(k, p.x, p.y, p.z)) return true;
    return false;
}

}  // namespace

M3tMatrixf GLObject::worldMatrix(const M3tMatrixf* parent) const {
    M3tMatrixf world(*this);
    if (parent) world.setProduct(*this, *parent);
    return world;
}

void GLObject::pushPlacing() const {
    glPushMatrix();
    glMultMatrixf(m);
}

bool GLObject::clip(GLCamera* camera, const M3tMatrixf* parent) {
    clipped = 0;
    M3tVectorf p = position();
    if (parent) p = parent->transformPoint(p);
    if (behindAnyPlane(*camera, GLFrustum::RIGHT, GLFrustum::NEAR_PLANE, p, boundingRadius)) clipped = 1;
    // The near plane is tested apart from the others because its distance also gives viewDistance.
    // The absolute value keeps that positive for an object behind the plane.
    double s = camera->planeDistance(GLFrustum::NEAR_PLANE, p.x, p.y, p.z);
    if (-boundingRadius >= s) clipped = 1;
    viewDistance = float(std::fabs(s));
    // Below a mirroring terrain the object's mirror image may be in view.
    if (camera->mirroredPass && clipped) {
        // Mirrored about y = 0. viewDistance keeps the value of the real position.
        M3tVectorf mirrored(p.x, -p.y, p.z);
        clipped = behindAnyPlane(*camera, GLFrustum::RIGHT, GLFrustum::NEAR_PLANE + 1, mirrored, boundingRadius);
    }
    return clipped;
}

void GLObject::drawShadowTransformed(int mode, const M3tVectorf& light, GLShadowedDelegate* receiver,
                                     const M3tMatrixf* parent) {
    pushPlacing();
    drawShadow(mode, light, receiver, parent);
    glPopMatrix();
}

void GLObject::drawShadow(int mode, const M3tVectorf& light, GLShadowedDelegate* receiver, const M3tMatrixf* parent) {
    M3tMatrixf world = worldMatrix(parent);
    if (mode == MODE_STENCIL) {
        glEnable(GL_STENCIL_TEST);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDepthMask(GL_FALSE);
        glStencilFunc(GL_ALWAYS, 0, 0);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        // The light vector points towards the light, while the volume extends along its travel.
        // Only the direction matters, as the far point has w = 0.
        M3tVectorf reversed(-light.x, -light.y, -light.z);
        drawShadowVolume(intoFrame(world, reversed));
        glEnable(GL_LIGHTING);
        glEnable(GL_TEXTURE_2D);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_STENCIL_TEST);
        return;
    }

    // The receiving part gives the plane; the receiver it belongs to, the settings.
    if (!receiver || !receiver->receiver) return;
    GLShadowed* surface = receiver->receiver;
    M3tVectorf p = world.position();
    M3tVectorf q = p, n;
    float d = receiver->shadowPlane(q, light, n);
    float nl = n.dot(light);
    if (!(nl > 0)) return;
    float strength = 1.0f;
    if (surface->maxShadowHeight > 0) {
        float h = light.dot(p) - d / nl;
        // With a maximum of 10, a height of 4 and a factor of 0.1 the strength is 0.6; at the
        // maximum the shadow is gone.
        strength = (surface->maxShadowHeight - h) * surface->fadeFactor;
        if (!(strength > 0)) return;
    }
    // The plane's offset seen from the object's origin: d = 0, a lift of 0.1 and an origin 5 above
    // the plane give -4.9. The lift keeps the shadow off the surface, where depths would tie.
    float k = d + surface->shadowLift - n.dot(p);
    M3tVectorf nObj = intoFrame(world, n), lObj = intoFrame(world, light);
    if (scaled) {
        nObj.normalize();
        lObj.normalize();
    }
    // Projects every point of the object along the light onto the plane N'.X = K.
    const float nv[3] = {nObj.x, nObj.y, nObj.z}, lv[3] = {lObj.x, lObj.y, lObj.z};
    // Stored by columns. A point X becomes X + L (K - N.X) / nl, with w = nl doing the division.
    // For N and L both 0, 1, 0 and K = -4.9, the point 2, 3, 1 lands on 2, -4.9, 1.
    float projection[16];
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) projection[4 * c + r] = (r == c ? nl : 0.0f) - lv[r] * nv[c];
        projection[4 * c + 3] = 0.0f;
    }
    for (int r = 0; r < 3; ++r) projection[12 + r] = k * lv[r];
    projection[15] = nl;

    // Stays on the matrix stack until drawShadowTransformed pops it, so a direct caller of
    // drawShadow must push and pop around it.
    glMultMatrixf(projection);
    glDepthMask(GL_FALSE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0, 0, 0, surface->darkness * strength);
    drawShadowGeometry();
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
}

bool GLObjects::clip(GLCamera* camera, const M3tMatrixf* parent) {
    // Children of a clipped group are not visited and keep their earlier clip results, so the
    // group's boundingRadius has to cover them.
    if (GLObject::clip(camera, parent)) return true;
    M3tMatrixf group = worldMatrix(parent);
    for (DSChainNode* n = children.head; n; n = n->next)
        if (GLObject* child = static_cast<DSListNode<GLObject, 1>*>(n)->object) child->clip(camera, &group);
    return false;
}

void GLObjects::draw(GLCamera* camera) {
    pushPlacing();
    for (DSChainNode* n = children.head; n; n = n->next) {
        GLObject* child = static_cast<DSListNode<GLObject, 1>*>(n)->object;
        if (child && child->visible && !child->clipped) child->draw(camera);
    }
    glPopMatrix();
}

void GLObjects::drawShadowTransformed(int mode, const M3tVectorf& light, GLShadowedDelegate* receiver,
                                      const M3tMatrixf* parent) {
    M3tMatrixf group = worldMatrix(parent);
    pushPlacing();
    // The clipped flag is not tested here: a child outside the view can still cast a shadow into
    // it.
    for (DSChainNode* n = children.head; n; n = n->next)
        if (GLObject* child = static_cast<DSListNode<GLObject, 1>*>(n)->object)
            child->drawShadowTransformed(mode, light, receiver, &group);
    glPopMatrix();
}

// With thresholds 50 and 200, a distance of 30 picks level 0, 50 picks level 1, and 200 picks
// none, so nothing is drawn.
GLObject* GLLod::chosenLevel() const {
    // More levels than thresholds: the levels without one are never chosen.
    for (int i = 0; i < levels.count && i < thresholds.count; ++i)
        if (thresholds[i] > viewDistance) return levels.data[i];
    return nullptr;
}

void GLLod::draw(GLCamera* camera) {
    GLObject* level = chosenLevel();
    if (!level) return;
    pushPlacing();
    level->draw(camera);
    glPopMatrix();
}

void GLLod::drawShadowTransformed(int mode, const M3tVectorf& light, GLShadowedDelegate* receiver,
                                  const M3tMatrixf* parent) {
    GLObject* level = chosenLevel();
    if (!level) return;
    M3tMatrixf placed = worldMatrix(parent);
    pushPlacing();
    level->drawShadowTransformed(mode, light, receiver, &placed);
    glPopMatrix();
}
