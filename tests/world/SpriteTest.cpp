/*
 * Draws sprites and sprite batches from a fixed camera and checks where their corners land, what
 * they show and what GL state they leave. Geometry is checked by capturing polygons in feedback
 * mode and turning the vertices back into world coordinates; textures, culling and the fragment
 * program are checked by reading pixels. The fixture puts the camera in place before a test. It
 * also restores the shared clock and empties the random script afterwards, since animation, sway
 * and tree phases depend on them. Many tests end with the world state check, so a sprite that
 * leaves GL changed fails even when its picture is right.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/GLFrame.h"
#include "core/GLRenderer.h"
#include "platform/Random.h"
#include "tests/support/GLFixture.h"
#include "tests/world/Feedback.h"
#include "world/GLSprite.h"

namespace {

using worldtest::capturePolygons;
using worldtest::CurrentView;
using worldtest::FeedbackPolygon;
using worldtest::FeedbackVertex;

// Counts its binds.
class CountingMaterial : public GLBasicMaterial {
public:
    int binds = 0;
    // Counts first and then does the real bind, so drawing with this material still sets the GL
    // state of a basic one.
    void bind() override {
        ++binds;
        GLBasicMaterial::bind();
    }
};

// A drawn corner: where it is in the world and its texture coordinates.
struct Corner {
    M3tVectorf at;
    float s, t, alpha;
};

// The camera at (0, 0, 10) looking along -z, so window right is world +x.
class Sprites : public test::GLFixture {
protected:
    // The clock is saved before the test body runs because the animation and sway tests overwrite
    // it.
    void SetUp() override {
        GLFixture::SetUp();
        savedClock_ = gElapsedTime;
        look(60, 1000);
    }
    // Clock and random script are global, so both are reset here; otherwise a later test would
    // start with this one's time or leftover scripted values.
    void TearDown() override {
        gElapsedTime = savedClock_;
        pf::scriptRandom({});
        GLFixture::TearDown();
    }
    // The matrix holds right in 0 to 2, up in 4 to 6, heading in 8 to 10 and position in 12 to 14.
    // The third axis is the heading, not its opposite. The closing lookAt comes after all of
    // these, and a test that moves the camera later has to call it again.
    void look(float fieldOfView, float farClip) {
        GLCamera& c = camera();
        c.setViewport(0, 0, kSize, kSize);
        c.setPerspective(fieldOfView, 1, farClip);
        c.applyPerspective();
        c.m[0] = 1, c.m[1] = 0, c.m[2] = 0;
        c.m[4] = 0, c.m[5] = 1, c.m[6] = 0;
        c.m[8] = 0, c.m[9] = 0, c.m[10] = -1;
        c.m[12] = 0, c.m[13] = 0, c.m[14] = 10;
        c.lookAt();
    }
    // Every corner of every polygon the object draws, in drawing order.
    std::vector<std::vector<Corner>> drawn(GLObject& object) {
        // One view, made before the draw, converts all the captured vertices back to world space,
        // so the expected corners can be written in world units instead of window pixels.
        CurrentView view;
        std::vector<std::vector<Corner>> out;
        for (const FeedbackPolygon& p : capturePolygons([&] { object.draw(&camera()); })) {
            std::vector<Corner> corners;
            for (const FeedbackVertex& v : p) corners.push_back({view.world(v), v.stpq[0], v.stpq[1], v.rgba[3]});
            out.push_back(corners);
        }
        return out;
    }
    // With lighting off and white emission, a textured pixel shows its texel's own colour and an
    // untextured one is white with alpha 1. The tests hand the result straight to a sprite and
    // keep no pointer to it.
    static GLBasicMaterial* unlitWhite() {
        auto* m = new GLBasicMaterial;
        m->lit = 0;
        setFloat4(m->emission, 1, 1, 1, 1);
        return m;
    }
    // True when some drawn corner lies at the point with those coordinates.
    static bool hasCorner(const std::vector<std::vector<Corner>>& polygons, const M3tVectorf& at, float s, float t) {
        for (const auto& p : polygons)
            for (const Corner& c : p)
                if ((c.at - at).length() < 1e-3f && std::fabs(c.s - s) < 1e-4f && std::fabs(c.t - t) < 1e-4f)
                    return true;
        return false;
    }

private:
    float savedClock_ = 0;
};

TEST_F(Sprites, SingleSpritesPlaceTheirCornersAndTextures) {
    const float s0 = 0.1f, t0 = 0.2f, s1 = 0.3f, t1 = 0.4f;
    const M3tVectorf p(1, 2, 0);
    struct Case {
        const char* label;
        std::function<GLSprite*()> make;
        // These corners must be among those drawn; more may appear. The crossed case lists two
        // opposite corners for each of its two quads, one spanning x and one spanning z.
        std::vector<Corner> corners;  // alpha unused
    };
    // The camera's right is +x and its up +y; its heading is -z.
    const Case cases[] = {
        {"in its own plane, turned",
         [&] { return new GLSprite(2, 1, nullptr, s0, t0, s1, t1); },
         {{{1, 1.5f, 1}, s1, t0, 0},
          {{1, 2.5f, 1}, s1, t1, 0},
          {{1, 2.5f, -1}, s0, t1, 0},
          {{1, 1.5f, -1}, s0, t0, 0}}},
        {"facing the camera",
         [&] { return new GLFrontSprite(2, 1, nullptr, s0, t0, s1, t1); },
         {{{0, 1.5f, 0}, s1, t0, 0}, {{0, 2.5f, 0}, s1, t1, 0}, {{2, 2.5f, 0}, s0, t1, 0}, {{2, 1.5f, 0}, s0, t0, 0}}},
        {"billboard",
         [&] { return new GLBillboard(2, 1, nullptr, s0, t0, s1, t1); },
         {{{0, 1.5f, 0}, s0, t0, 0}, {{0, 2.5f, 0}, s0, t1, 0}, {{2, 2.5f, 0}, s1, t1, 0}, {{2, 1.5f, 0}, s1, t0, 0}}},
        {"crossed",
         [&] { return new GLAxisAligned(2, 1, nullptr, s0, t0, s1, t1); },
         {{{0, 1.5f, 0}, s0, t0, 0}, {{2, 2.5f, 0}, s1, t1, 0}, {{1, 1.5f, -1}, s0, t0, 0}, {{1, 2.5f, 1}, s1, t1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<GLSprite> sprite(c.make());
        sprite->m[12] = p.x, sprite->m[13] = p.y, sprite->m[14] = p.z;
        if (std::string(c.label) == "in its own plane, turned") {
            // A quarter turn about y: the sprite's x is the world's -z.
            sprite->m[0] = 0, sprite->m[2] = -1, sprite->m[8] = 1, sprite->m[10] = 0;
        }
        // Half the diagonal: half width 1 and half height 0.5 give the root of 1 + 0.25.
        EXPECT_FLOAT_EQ(sprite->boundingRadius, std::sqrt(1.25f));
        glDisable(GL_LIGHTING);
        const auto polygons = drawn(*sprite);
        glEnable(GL_LIGHTING);
        EXPECT_FALSE(polygons.empty());
        for (const Corner& k : c.corners)
            EXPECT_TRUE(hasCorner(polygons, k.at, k.s, k.t)) << k.at.x << " " << k.at.y << " " << k.at.z;
        // Starts at 1, the value that fails, so a query that wrote nothing could not pass as
        // two-sided lighting being off.
        GLint twoSided = 1;
        glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
        EXPECT_EQ(twoSided, 0);
        expectWorldState();
    }
}

TEST_F(Sprites, FadingSpritesFadeBetweenStartAndEnd) {
    struct Case {
        float distance, alpha;  // below 0: nothing drawn
    };
    // Alpha falls in a straight line from 1 at distance 10 to 0 at 20, so 15 gives (20 - 15) / (20
    // - 10) = 0.5. Nearer than the start it stays at 1, and from the end onwards no polygon is
    // drawn, the end itself included.
    const Case cases[] = {{25, -1}, {20, -1}, {15, 0.5f}, {10, 1}, {5, 1}};
    GLFadingBillboard billboard(10, 20, 2, 2, unlitWhite(), 0, 0, 1, 1);
    GLFadingAxisAligned crossed(10, 20, 2, 2, unlitWhite(), 0, 0, 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // The distance is written by hand and the sprites stay at the origin, 10 units from the
        // camera. The fade therefore has to follow this field: taken from the real positions,
        // every case would give alpha 1.
        billboard.viewDistance = crossed.viewDistance = c.distance;
        const auto a = drawn(billboard);
        const auto b = drawn(crossed);
        if (c.alpha < 0) {
            EXPECT_TRUE(a.empty());
            EXPECT_TRUE(b.empty());
            continue;
        }
        ASSERT_FALSE(a.empty());
        ASSERT_FALSE(b.empty());
        for (const auto& p : a) EXPECT_NEAR(p[0].alpha, c.alpha, 1e-3);
        // Looking along -z, the quad across z shows whole and the one along it not at all.
        for (const auto& p : b) EXPECT_NEAR(p[0].alpha, std::fabs(p[0].at.z) < 1e-3f ? c.alpha : 0, 1e-3);
    }
    expectWorldState();
}

// A 4 x 4 atlas whose texel (column, row) is (60 column + 30, 60 row + 30, 0);
// the sprite fills the view's centre, which shows the middle of the cell.
TEST_F(Sprites, AnimatedSpritesStepThroughTheirGrid) {
    std::vector<uint8_t> rgb;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) rgb.insert(rgb.end(), {uint8_t(60 * col + 30), uint8_t(60 * row + 30), 0});
    GLTexture* atlas = (new GLTexture(rgb.data(), 4, 4, false, false))->acquire();
    auto material = [&] {
        GLBasicMaterial* m = unlitWhite();
        m->setTexture(atlas);
        return m;
    };
    std::vector<std::unique_ptr<GLObject>> sprites;
    sprites.emplace_back(new GLAnimatedSprite(2, 2, 2, 4, material()));
    sprites.emplace_back(new GLFrontAnimatedSprite(2, 2, 2, 4, material()));
    sprites.emplace_back(new GLAnimatedBillboard(2, 2, 2, 4, material()));
    // Sets the clock, draws and reads the centre pixel back into a cell. Red and green are divided
    // by 60 and rounded down, so column 2, stored as 150, is still read as 2 for any red from 120
    // to 179, which leaves room for rounding in the texture or the framebuffer.
    auto cellShown = [&](GLObject& sprite, float time, int& col, int& row) {
        gElapsedTime = time;
        // Without this the pixel could still show the cell drawn for the previous time.
        clear();
        sprite.draw(&camera());
        test::Rgba p = test::pixelAt(kSize / 2, kSize / 2);
        col = (p.r - 30 + 30) / 60;
        row = (p.g - 30 + 30) / 60;
    };
    for (size_t kind = 0; kind < sprites.size(); ++kind) {
        SCOPED_TRACE(kind);
        // 16 cells of 0.125 s, row by row from the rectangle's origin, then again.
        for (int k = 0; k <= 16; ++k) {
            SCOPED_TRACE(k);
            int col, row;
            // The added 0.06 s lands near the middle of a 0.125 s cell, away from the boundaries
            // where float rounding could choose either neighbour. For k = 5 the time is 0.685 s,
            // which is column 1 of row 1; k = 16 is past the 2 s period and shows cell 0 again.
            cellShown(*sprites[kind], 0.125f * float(k) + 0.06f, col, row);
            EXPECT_EQ(col, k % 4);
            EXPECT_EQ(row, (k / 4) % 4);
        }
        // Entries 12 and 13 are the translation of the texture matrix. A cell offset left there
        // would shift the texture of whatever is drawn next, and a matrix mode left on texture
        // would send later transforms to the wrong stack.
        float texture[16];
        glGetFloatv(GL_TEXTURE_MATRIX, texture);
        EXPECT_EQ(texture[12], 0);
        EXPECT_EQ(texture[13], 0);
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
    }
    // No period stays on cell 0; no grid is a grid of one cell.
    GLAnimatedSprite still(2, 2, 0, 4, material()), whole(2, 2, 2, 0, material());
    int col, row;
    cellShown(still, 0.7f, col, row);
    EXPECT_EQ(col, 0);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(whole.gridSize, 1);
    EXPECT_FLOAT_EQ(whole.s1, 1);
    EXPECT_FLOAT_EQ(whole.t1, 1);
    atlas->release();
    expectWorldState();
}

TEST_F(Sprites, FrontSpritesDrawOnlyEntriesInFrontFarthestFirst) {
    GLFrontSprites batch(2, 1, 1, nullptr, true);
    // The entries are added out of order, and the translucent batch has to sort them: seen from z
    // = 10, the one at -5 is 15 away and the one at -2 is 12 away, so -5 comes first.
    batch.translucent = 1;
    batch.add(0, 0, -2);
    batch.add(0, 0, 15);  // behind the camera
    batch.add(0, 0, -5);
    const auto polygons = drawn(batch);
    ASSERT_FALSE(polygons.empty());
    std::vector<float> depths;
    // Neighbouring polygons at the same depth count once, since a quad may arrive as two
    // triangles. Polygons of two entries mixed together would give more than two depths and fail
    // the size check.
    for (const auto& p : polygons)
        if (depths.empty() || std::fabs(depths.back() - p[0].at.z) > 1e-3f) depths.push_back(p[0].at.z);
    ASSERT_EQ(depths.size(), size_t(2));
    EXPECT_NEAR(depths[0], -5, 1e-3);
    EXPECT_NEAR(depths[1], -2, 1e-3);
    expectWorldState();
}

// A narrow view: the quads reach into its right edge from a batch whose middle is outside.
TEST_F(Sprites, BatchesAtTheViewsEdgeAreDrawn) {
    // The half angle is 5 degrees, so at distance 100 the view reaches about 8.7 to each side. The
    // quad's centre is at 47 - 20 = 27 and its half width is 20, so it spans x from 7 to 47 and
    // only its left end is in view.
    look(10, 1000);
    camera().m[14] = 0;
    camera().lookAt();
    GLFrontSprites particles(1, 40, 40, nullptr, false);
    particles.add(-20, 0, 0);
    // The radius is the entry's offset plus the quad's half diagonal, 20 + 28.3 = 48.3. The batch
    // centre lies about 38 outside the right clip plane, so the half diagonal alone would have the
    // batch culled while part of it is visible.
    EXPECT_FLOAT_EQ(particles.boundingRadius, 20 + std::sqrt(800.0f));
    GLBillboards billboards(1, 1, unlitWhite());
    billboards.add(-20, 0, 0, 40, 40, 0, false, 0);
    GLObject* batches[2] = {&particles, &billboards};
    for (GLObject* batch : batches) {
        batch->m[12] = 47, batch->m[13] = 0, batch->m[14] = -100;
        clear();
        EXPECT_FALSE(batch->clip(&camera(), nullptr));
        batch->draw(&camera());
        EXPECT_GT(test::pixelAt(kSize - 3, kSize / 2).r, 0);
        EXPECT_EQ(test::pixelAt(10, kSize / 2).r, 0);
    }
    expectWorldState();
}

TEST_F(Sprites, TreesSwayOnlyWithAPeriod) {
    // Both entries have half width 1 and their tops at y = 2, so one expected lean and one height
    // test serve for both.
    auto plant = [](GLBillboards& b) {
        b.add(-2, 0, 0, 2, 4, 0, false, 0);
        b.add(3, 1, -1, 2, 2, 1, true, 0);
    };
    GLBillboards plain(2, 2, nullptr);
    GLTrees still(2, 2, nullptr, 0, 0.5f);
    GLTrees swaying(2, 2, nullptr, 3, 0.5f);
    plant(plain);
    plant(still);
    // The script is set just before planting so that both trees start at phase 0; the expected
    // leans below are worked out from that.
    pf::scriptRandom({0, 0});
    plant(swaying);
    EXPECT_EQ(static_cast<GLTreeInfo*>(swaying.entries.data[0])->phase, 0);
    gElapsedTime = 1;
    const auto a = drawn(plain), b = drawn(still);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t k = 0; k < a[i].size(); ++k) {
            EXPECT_LT((a[i][k].at - b[i][k].at).length(), 1e-4);
            EXPECT_EQ(a[i][k].s, b[i][k].s);
            EXPECT_EQ(a[i][k].t, b[i][k].t);
        }
    // A third of the period: w = 0.5 x 1/3 x 1.4992504; the upper corners lean
    // along R = (-1, 0, 0) x the half width, the lower ones stay.
    struct Time {
        float at, lean;
    };
    // One time is on the rising side of the sway and one on the falling side. At 1 s the lean is
    // 0.5 x 1/3 x 1.499, at 2.5 s it is 0.5 x 1/6 x 3.003, and both come to about 0.25.
    const Time times[] = {{1, 0.5f / 3 * 1.4992504f}, {2.5f, 0.5f * (1 - 2.5f / 3) * 2.003003f * 1.4992504f}};
    for (const Time& time : times) {
        SCOPED_TRACE(time.at);
        gElapsedTime = time.at;
        const auto c = drawn(swaying);
        ASSERT_EQ(c.size(), a.size());
        for (size_t i = 0; i < a.size(); ++i)
            for (size_t k = 0; k < a[i].size(); ++k) {
                const M3tVectorf d = c[i][k].at - a[i][k].at;
                // Both entries' tops are at y = 2.
                const bool upper = std::fabs(a[i][k].at.y - 2) < 1e-3f;
                EXPECT_NEAR(d.y, 0, 1e-4);
                EXPECT_NEAR(d.x, upper ? -time.lean : 0, 1e-3) << a[i][k].at.y;
            }
    }
    expectWorldState();
}

TEST_F(Sprites, BillboardMaterialsBindPerRunAndAtlasCellsWrap) {
    struct Case {
        const char* label;
        int materials[4];  // farthest entry first
        int binds0, binds1;
    };
    // A bind is expected where the material differs from the previous entry's, so four alternating
    // entries cost two binds each. Indices 5 and -1 are outside the list and fall back to material
    // 0: the last case is drawn as 0, 0, 1, 0, which binds the first material twice and the second
    // once.
    const Case cases[] = {
        {"alternating", {0, 1, 0, 1}, 2, 2},
        {"sorted runs", {0, 0, 1, 1}, 1, 1},
        {"outside the list", {5, -1, 1, 0}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto* m0 = new CountingMaterial;
        auto* m1 = new CountingMaterial;
        // These references belong to the test and keep both counters alive after the batch is
        // gone. The second one taken on m1 below is handed over to the batch's list.
        m0->addReference();
        m1->addReference();
        {
            GLBillboards board(4, 2, m0);
            m1->addReference();
            board.materials.add(m1);
            for (int i = 0; i < 4; ++i) board.add(0, 0, -1 - float(3 - i), 1, 1, 0, false, c.materials[i]);
            board.draw(&camera());
            EXPECT_EQ(m0->binds, c.binds0);
            EXPECT_EQ(m1->binds, c.binds1);
        }
        EXPECT_EQ(m0->count, 1) << "the batch let go of its reference";
        m0->release();
        m1->release();
    }

    // Image (column, row) of a 2 x 2 atlas, rows from the top; mirrored swaps the sides.
    struct Cell {
        int image;
        bool mirrored;
        float sa, sb, t0, t1;
    };
    // Image 3 is column 1 of the lower row, so s runs from 0.5 to 1 and t from 0 to 0.5. Numbers
    // outside the atlas wrap by its four cells: 7 and -1 both become 3. The mirrored cell keeps
    // its t range and has its s ends exchanged.
    const Cell cells[] = {{0, false, 0, 0.5f, 0.5f, 1},
                          {3, false, 0.5f, 1, 0, 0.5f},
                          {1, true, 1, 0.5f, 0.5f, 1},
                          {7, false, 0.5f, 1, 0, 0.5f},
                          {-1, false, 0.5f, 1, 0, 0.5f}};
    for (const Cell& c : cells) {
        SCOPED_TRACE(c.image);
        GLBillboards board(1, 2, nullptr);
        board.add(0, 0, 0, 2, 2, c.image, c.mirrored, 0);
        const auto polygons = drawn(board);
        // With the heading along -z, R is -x: the (sa, t0) corner is at lower right.
        EXPECT_TRUE(hasCorner(polygons, M3tVectorf(1, -1, 0), c.sa, c.t0));
        EXPECT_TRUE(hasCorner(polygons, M3tVectorf(-1, 1, 0), c.sb, c.t1));
    }
    expectWorldState();
}

TEST_F(Sprites, ProgrammedSpriteBindsItsProgramOnlyWhileDrawn) {
    // Stays null where fragment programs are not supported, and the sprite must then still draw
    // with its material alone.
    GLProgram* program = nullptr;
    if (gHasFragmentProgram) program = new GLFragmentProgram("!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n");
    GLFrontProgrammedSprite sprite(2, 2, program, unlitWhite());
    if (program) {
        EXPECT_EQ(program->count, 1);
        EXPECT_NE(program->name, 0u) << "compiled";
    }
    clear();
    sprite.draw(&camera());
    EXPECT_GT(test::pixelAt(kSize / 2, kSize / 2).r, 0);
    // The query is guarded because the enum is known to GL only with the extension; without it,
    // the call would raise a GL error.
    if (gHasFragmentProgram) {
        EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    }
    expectWorldState();
}

}  // namespace
