#include "world/GLLight.h"

#include "core/GLCamera.h"
#include "core/GLHeaders.h"

GLLight::GLLight(GLTexture* halo, float radius) : haloSize(radius) {
    translucent = 1;
    boundingRadius = radius;
    dmHold(haloTexture, halo);
}

GLLight::~GLLight() { dmRelease(haloTexture); }

void GLLight::apply(int index) {
    GLint most = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &most);
    if (index < 0 || index >= most) return;
    const GLenum light = GLenum(GL_LIGHT0 + index);
    const float black[4] = {0, 0, 0, 1};
    glEnable(light);
    glLightf(light, GL_SPOT_CUTOFF, float(spotCutoff));
    glLightf(light, GL_SPOT_EXPONENT, spotExponent);
    glLightf(light, GL_CONSTANT_ATTENUATION, constantAttenuation);
    glLightf(light, GL_LINEAR_ATTENUATION, linearAttenuation);
    glLightf(light, GL_QUADRATIC_ATTENUATION, quadraticAttenuation);
    glLightfv(light, GL_AMBIENT, black);
    glLightfv(light, GL_DIFFUSE, color);
    glLightfv(light, GL_SPECULAR, color);
    uploadPosition(index);
}

void GLLight::uploadPosition(int index) {
    const GLenum light = GLenum(GL_LIGHT0 + index);
    if (directional) {
        const float position[4] = {direction.x, direction.y, direction.z, 0};
        glLightfv(light, GL_POSITION, position);
        return;
    }
    const float origin[4] = {0, 0, 0, 1};
    glPushMatrix();
    glMultMatrixf(m);
    glLightfv(light, GL_POSITION, origin);
    if (spotCutoff != 180) {
        const float axis[3] = {direction.x, direction.y, direction.z};
        glLightfv(light, GL_SPOT_DIRECTION, axis);
    }
    glPopMatrix();
}

GLMoonLight::GLMoonLight(GLTexture* halo, float radius, const M3tVectorf& towards, float d)
    : GLLight(halo, radius * d), distance(d) {
    direction = towards;
    direction.normalize();
    directional = 1;
}

GLSunLight::GLSunLight(GLTexture* disc, float radius, const M3tVectorf& towards, GLTexture* glow, int count, float size,
                       float d, bool depth)
    : GLMoonLight(disc, radius, towards, d), depthTest(depth), glowCount(count), glowSize(size * d) {
    boundingRadius = 0;
    dmHold(glowTexture, glow);
}

GLSunLight::~GLSunLight() { dmRelease(glowTexture); }

void GLSunLight::testVisibility(GLCamera* camera) {
    if (!glowOn || glowCount < 1) {
        occluded = 1;
        return;
    }
    if (!depthTest) {
        occluded = 0;
        return;
    }
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    double x, y, z;
    if (!gluProject(m[12], m[13], m[14], camera->modelView, camera->projection, viewport, &x, &y, &z)) return;
    // Off the picture there is no pixel to look at: the sun is out of sight.
    if (!(x >= viewport[0] && x < viewport[0] + viewport[2] && y >= viewport[1] && y < viewport[1] + viewport[3])) {
        occluded = 1;
        return;
    }
    float depth = 0;
    glReadPixels(int(x), int(y), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    occluded = depth != 1.0f;
}
