/*
 * Builds one closed room, sends it through the writer and the reader, and draws the faces it gets
 * back into a 64 by 64 offscreen buffer. Four level views from the room's centre each read back
 * the middle pixel, whose colour names the face drawn there. The vertices of that face must lie on
 * the inner wall ahead.
 */
#include <gtest/gtest.h>

#include "tests/support/Offscreen.h"
#include "tests/tools/LevelReader.h"
#include "tools/level/LevelBuilder.h"
#include "tools/level/LevelWriter.h"

using namespace level;

namespace {

// The engine culls front faces; drawn from inside a room the written faces
// must show the room's own inner walls, not the backs of their outer sides.
TEST(LevelRender, InnerWallsFaceTheViewerUnderFrontCulling) {
    LevelBuilder b;
    const Material m;
    b.addBox({-16, -16, -272}, {272, 0, 16}, m);
    b.addBox({-16, 128, -272}, {272, 144, 16}, m);
    b.addBox({-16, 0, -272}, {0, 128, 16}, m);
    b.addBox({256, 0, -272}, {272, 128, 16}, m);
    b.addBox({0, 0, -272}, {256, 128, -256}, m);
    b.addBox({0, 0, 0}, {256, 128, 16}, m);
    LevelFile file;
    ASSERT_TRUE(b.build(file)) << b.error();
    testlevel::Level l;
    ASSERT_EQ(testlevel::readBsx(writeBsx(file), l), "");

    test::OffscreenContext context(64, 64);
    ASSERT_TRUE(context.ok());
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Dithering could shift a colour by a step, and the red value has to come back exactly to name
    // a face.
    glDisable(GL_DITHER);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60, 1, 1, 4000);
    struct View {
        double dx, dz;
        float wallX, wallZ;  // the inner wall the view should meet (one of them set)
    };
    for (View v : {View{1, 0, 256, 0}, View{-1, 0, 0, 0}, View{0, 1, 0, 0}, View{0, -1, 0, -256}}) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(128, 64, -128, 128 + v.dx, 64, -128 + v.dz, 0, 1, 0);
        glBegin(GL_TRIANGLES);
        for (size_t f = 0; f < l.faces.size(); ++f) {
            const testlevel::Face& face = l.faces[f];
            // Red holds the face index plus one and blue marks a drawn pixel, so face 0 reads as
            // (1, 0, 255) and differs from the black background. A byte of red can tell 255 faces
            // apart, which bounds the size of this room.
            glColor3ub(GLubyte(f + 1), 0, 255);
            for (int i = 0; i < face.indexCount; ++i) {
                const testlevel::V3& p =
                    l.vertices[size_t(face.firstVertex + l.indices[size_t(face.firstIndex + i)])].position;
                glVertex3f(p.x, p.y, p.z);
            }
        }
        glEnd();
        const test::Rgba px = test::pixelAt(32, 32);
        ASSERT_EQ(px.b, 255) << "nothing drawn looking " << v.dx << " " << v.dz;
        // Undoes the plus one, so it must stay below the blue check: on a background pixel red is
        // 0.
        const testlevel::Face& hit = l.faces[size_t(px.r - 1)];
        for (int k = 0; k < hit.vertexCount; ++k) {
            const testlevel::V3& p = l.vertices[size_t(hit.firstVertex + k)].position;
            EXPECT_EQ(v.dx != 0 ? p.x : p.z, v.dx != 0 ? v.wallX : v.wallZ) << "looking " << v.dx << " " << v.dz;
        }
    }
}

}  // namespace
