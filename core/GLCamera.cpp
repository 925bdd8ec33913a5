/*
 * Sets up OpenGL's projection and view from a camera's stored lens, viewport and axes, and tests
 * boxes and spheres against the visible volume. The apply methods load the projection and leave
 * the model-view matrix selected; lookAt then loads the view and reads both matrices back to
 * derive six clipping planes. The projection therefore has to be applied before lookAt, and the
 * tests answer for the latest extraction.
 */
#include "core/GLCamera.h"

#include <cmath>

#include "core/GLHeaders.h"
#include "core/GLWin.h"

void GLFrustum::extract() {
    double p[16], v[16];
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    glGetDoublev(GL_MODELVIEW_MATRIX, v);
    extract(p, v);
}

void GLFrustum::extract(const double* p, const double* v) {
    double clip[16];
    for (int i = 0; i < 16; ++i) {
        projection[i] = p[i];
        modelView[i] = v[i];
    }
    // clip = P x V, column-major.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            clip[4 * c + r] =
                p[r] * v[4 * c] + p[4 + r] * v[4 * c + 1] + p[8 + r] * v[4 * c + 2] + p[12 + r] * v[4 * c + 3];
    auto row = [&](int r, int c) { return clip[4 * c + r]; };
    // Each entry is a clip axis and a sign, in the order right, left, bottom, top, far, near.
    const int sign[6][2] = {{0, -1}, {0, 1}, {1, 1}, {1, -1}, {2, -1}, {2, 1}};
    for (int k = 0; k < 6; ++k) {
        int r = sign[k][0];
        double s = sign[k][1];
        double e[4];
        // A point is inside when w + s * axis is positive, so adding or subtracting rows of the
        // clip matrix gives the plane directly.
        for (int c = 0; c < 4; ++c) e[c] = row(3, c) + s * row(r, c);
        double sq = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
        // Unit normals make planeDistance a true distance, which the sphere's radius is compared
        // with. A zero normal is left unscaled to avoid dividing by zero.
        double scale = sq > 0 ? 1.0 / std::sqrt(sq) : 1.0;
        for (int c = 0; c < 4; ++c) planes[k][c] = float(e[c] * scale);
    }
}

double GLFrustum::planeDistance(int plane, float x, float y, float z) const {
    const float* p = planes[plane];
    return double(p[0]) * x + double(p[1]) * y + double(p[2]) * z + double(p[3]);
}

// Rejects a box only when all eight corners lie outside one and the same plane, so a large box
// near an edge may pass though it is not visible.
bool GLFrustum::boxInFrustum(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) const {
    for (int k = 0; k < 6; ++k) {
        bool anyInside = false;
        for (int corner = 0; corner < 8 && !anyInside; ++corner) {
            // The bits of corner pick the sides: 5 is binary 101, giving maxX, minY, maxZ.
            float x = (corner & 1) ? maxX : minX;
            float y = (corner & 2) ? maxY : minY;
            float z = (corner & 4) ? maxZ : minZ;
            anyInside = planeDistance(k, x, y, z) > 0;
        }
        if (!anyInside) return false;
    }
    return true;
}

bool GLFrustum::sphereInFrustum(float x, float y, float z, float radius) const {
    for (int k = 0; k < 6; ++k)
        if (planeDistance(k, x, y, z) <= -radius) return false;
    return true;
}

void GLCamera::setPerspective(float fov, float nearClip, float farClip) {
    fieldOfView = fov;
    nearDistance = nearClip;
    farDistance = farClip;
    orthographic = 0;
}

void GLCamera::setOrthographic(float farClip) {
    orthographic = 1;
    farDistance = farClip;
}

void GLCamera::applyPerspective() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A viewport of no height would divide by zero.
    double aspect = viewport[3] == 0 ? 1.0 : double(viewport[2]) / double(viewport[3]);
    gluPerspective(fieldOfView, aspect, nearDistance, farDistance);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void GLCamera::applyOrthographic() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel with the origin in the middle: 800x600 spans -400 to 400 and -300 to
    // 300.
    glOrtho(-viewport[2] / 2, viewport[2] / 2, -viewport[3] / 2, viewport[3] / 2, -1, farDistance);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void GLCamera::lookAt() {
    glLoadIdentity();
    // m is column-major: 12 to 14 hold the position, 8 to 10 the viewing direction, 4 to 6 the up
    // vector.
    gluLookAt(m[12], m[13], m[14], m[12] + m[8], m[13] + m[9], m[14] + m[10], m[4], m[5], m[6]);
    extract();
    float x = m[8], z = m[10];
    float len = std::sqrt(x * x + z * z);
    // Looking straight up or down keeps the last heading.
    if (len > 0) {
        heading[0] = x / len;
        heading[1] = z / len;
    }
}

// Turns with the camera but ignores its position; the frustum planes and heading stay as they
// were.
void GLCamera::lookAtOrigin() {
    glLoadIdentity();
    gluLookAt(0, 0, 0, m[8], m[9], m[10], m[4], m[5], m[6]);
}

bool GLCamera::isWindowViewport(float x, float y, float width, float height) const {
    if (!gWindow) return false;
    return x == 0 && y == 0 && width == float(gWindow->width) && height == float(gWindow->height);
}

void GLCamera::setViewport(float x, float y, float width, float height) {
    viewport[0] = x, viewport[1] = y, viewport[2] = width, viewport[3] = height;
    // A viewport that fills the window is not custom, so it follows later window sizes in resize.
    customViewport = !isWindowViewport(x, y, width, height);
}

bool GLCamera::setViewportOrigin(float x, float y) {
    setViewport(x, y, viewport[2], viewport[3]);
    return customViewport;
}

bool GLCamera::setViewportSize(float width, float height) {
    setViewport(viewport[0], viewport[1], width, height);
    return customViewport;
}

void GLCamera::resize(float width, float height) {
    if (!customViewport) {
        viewport[2] = width;
        viewport[3] = height;
    }
    if (orthographic)
        setOrthographic(farDistance);
    else
        setPerspective(fieldOfView, nearDistance, farDistance);
}

void GLCamera::pushMatrices() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
}

// Ends with the model-view matrix selected, which lookAt relies on when it loads the identity.
void GLCamera::popMatrices() {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}
