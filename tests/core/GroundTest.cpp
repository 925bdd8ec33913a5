#include "core/GLGround.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/GLHeaders.h"
#include "tests/support/GLFixture.h"

namespace {

// One corner as the rasteriser gets it: window position and texture coordinates.
struct Corner {
    float x, y, s, t;
};

// The corners of every triangle drawn, in order, world x to window x and world z
// to window y (window = 32 + 10 * world).
std::vector<Corner> fedCorners(float size, int cells, float start, float step) {
    std::vector<GLfloat> buffer(1 << 16);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    drawGridStrips(size, cells, start, step);
    const int used = glRenderMode(GL_RENDER);
    std::vector<Corner> out;
    constexpr int kFloats = 3 + 4 + 4;  // position, colour, texture
    for (int i = 0; i < used;) {
        EXPECT_EQ(GLenum(buffer[size_t(i)]), GLenum(GL_POLYGON_TOKEN));
        const int n = int(buffer[size_t(i + 1)]);
        for (int c = 0; c < n; ++c) {
            const GLfloat* v = &buffer[size_t(i + 2 + c * kFloats)];
            out.push_back({v[0], v[1], v[7], v[8]});
        }
        i += 2 + n * kFloats;
    }
    return out;
}

class GroundTest : public test::GLFixture {
protected:
    void SetUp() override {
        GLFixture::SetUp();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kSize, 0, kSize, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(32, 32, 0);
        glScalef(10, 10, 10);
        glRotatef(-90, 1, 0, 0);  // z to window y
        glDisable(GL_CULL_FACE);
        glDisable(GL_TEXTURE_2D);
    }
    void TearDown() override {
        glEnable(GL_CULL_FACE);
        GLFixture::TearDown();
    }
};

// Each corner's texture coordinates follow its place on the grid, from the
// start at the (-x, -z) corner, so that both grounds' textures line up.
TEST_F(GroundTest, TextureFollowsThePlaceFromTheStartCorner) {
    struct Case {
        float size;
        int cells;
        float start, step;
    };
    for (const Case& c : {Case{4, 2, 0, 0.5f}, Case{4, 8, -2, 0.5f}, Case{2.4f, 3, 1, 2}}) {
        SCOPED_TRACE(testing::Message() << c.size << " in " << c.cells << " from " << c.start);
        const std::vector<Corner> corners = fedCorners(c.size, c.cells, c.start, c.step);
        ASSERT_EQ(corners.size(), size_t(3 * 2 * c.cells * c.cells));
        const float cell = c.size / float(c.cells);
        for (const Corner& k : corners) {
            const float column = ((k.x - 32) / 10 + c.size / 2) / cell, row = ((k.y - 32) / 10 + c.size / 2) / cell;
            EXPECT_NEAR(k.s, c.start + column * c.step, 1e-3f);
            EXPECT_NEAR(k.t, c.start + row * c.step, 1e-3f);
        }
        // Rows from -z, each strip from -x: the first triangle at the start corner.
        EXPECT_NEAR(corners[0].x, 32 - 5 * c.size, 1e-3f);
        EXPECT_NEAR(corners[0].y, 32 - 5 * c.size, 1e-3f);
        EXPECT_NEAR(corners.back().x, 32 + 5 * c.size, 1e-3f);
        EXPECT_NEAR(corners.back().y, 32 + 5 * c.size, 1e-3f);
    }
}

}  // namespace
