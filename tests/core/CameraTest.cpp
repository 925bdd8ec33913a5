#include <gtest/gtest.h>

#include "core/GLCamera.h"
#include "tests/support/Offscreen.h"

namespace {

// A symmetric frustum: near 1, far 100, 90 degrees wide and high, looking down -Z from the origin.
GLFrustum unitFrustum() {
    const double n = 1, f = 100;
    const double p[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
    const double v[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GLFrustum fr;
    fr.extract(p, v);
    return fr;
}

}  // namespace

TEST(Camera, PlanesAreNormalisedAndInOrder) {
    GLFrustum f = unitFrustum();
    const float s = 0.70710678f;
    const float expected[6][4] = {{-s, 0, -s, 0}, {s, 0, -s, 0},  {0, s, -s, 0},
                                  {0, -s, -s, 0}, {0, 0, 1, 100}, {0, 0, -1, -1}};
    for (int k = 0; k < 6; ++k)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(f.planes[k][c], expected[k][c], 1e-4f) << "plane " << k << " " << c;
    // The near plane measures the view distance of objects.
    EXPECT_NEAR(f.planeDistance(GLFrustum::NEAR_PLANE, 0, 0, -11), 10, 1e-4);
}

TEST(Camera, BoxTests) {
    GLFrustum f = unitFrustum();
    struct Case {
        float box[6];
        bool inside;
    };
    const Case cases[] = {
        {{-1, -1, -20, 1, 1, -10}, true},       // in front
        {{-1, -1, 5, 1, 1, 10}, false},         // behind the eye
        {{-1, -1, -200, 1, 1, -150}, false},    // beyond far
        {{-1, -1, -0.5f, 1, 1, 1}, false},      // touches the near plane only with a face (distance 0)
        {{-500, -1, -20, -30, 1, -10}, false},  // left of the view
        {{-30, -30, -20, 30, 30, -10}, true},   // larger than the view there
        // Outside the view near its corner, yet a corner of it is inside every single plane.
        {{-25, 15, -25, -15, 25, -16}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.boxInFrustum(c.box[0], c.box[1], c.box[2], c.box[3], c.box[4], c.box[5]), c.inside)
            << c.box[0] << "," << c.box[1] << "," << c.box[2];
}

TEST(Camera, ViewportAndProjection) {
    test::OffscreenContext gl(64, 32);
    ASSERT_TRUE(gl.ok());
    GLCamera cam;
    cam.setViewport(0, 0, 64, 0);
    cam.setPerspective(60, 1, 100);
    cam.applyPerspective();  // a height of 0 gives the aspect 1
    double p[16];
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    EXPECT_NEAR(p[0], p[5], 1e-9);
    cam.setViewport(0, 0, 64, 32);
    cam.applyPerspective();
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    EXPECT_NEAR(p[5] / p[0], 2.0, 1e-9);

    // Looking along +X from (5, 2, 0): the frustum is extracted and the heading set.
    cam.m[8] = 1, cam.m[9] = 0, cam.m[10] = 0;
    cam.m[0] = 0, cam.m[1] = 0, cam.m[2] = -1;
    cam.m[12] = 5, cam.m[13] = 2, cam.m[14] = 0;
    cam.lookAt();
    EXPECT_NEAR(cam.heading[0], 1, 1e-6f);
    EXPECT_NEAR(cam.heading[1], 0, 1e-6f);
    EXPECT_TRUE(cam.boxInFrustum(20, 1, -1, 22, 3, 1));
    EXPECT_FALSE(cam.boxInFrustum(-22, 1, -1, -20, 3, 1));
    EXPECT_NEAR(cam.planeDistance(GLFrustum::NEAR_PLANE, 16, 2, 0), 10, 1e-3);
}

TEST(Camera, CustomViewportSurvivesResize) {
    GLCamera cam;  // no window: any viewport counts as custom
    cam.customViewport = 0;
    cam.viewport[2] = 640, cam.viewport[3] = 480;
    cam.resize(800, 600);
    EXPECT_EQ(cam.viewport[2], 800);
    cam.setViewport(0, 0, 799, 600);
    EXPECT_TRUE(cam.customViewport);
    cam.resize(1024, 768);
    EXPECT_EQ(cam.viewport[2], 799);
    cam.setOrthographic(5);
    cam.resize(1, 1);
    EXPECT_TRUE(cam.orthographic);
    EXPECT_EQ(cam.farDistance, 5);
}
