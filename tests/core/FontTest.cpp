/*
 * Draws text with the textured, bitmap and outline fonts and checks the pixels, the depths and
 * where the pen ends. Textured and outline glyphs move the pen by changing the model-view matrix,
 * bitmap glyphs by moving the raster position, so each kind is read back its own way. Fonts and
 * textures are counted references: a test takes one, the font or text using the object takes
 * another, and each is released at the end. A font is bound first, then placed, then given its
 * text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/GLFont.h"
#include "core/GLMaterial.h"
#include "core/GLText.h"
#include "core/GLTexture.h"
#include "platform/SystemFont.h"
#include "tests/core/GlyphGrid.h"
#include "tests/core/TestApp.h"
#include "tests/support/GLFixture.h"
#include "tests/support/Offscreen.h"

namespace {

// Takes the test's own reference on a new font; the release() that ends the test or its tear-down
// gives it back.
template <typename T>
T* held(T* font) {
    return font->acquire();
}

// Pixel projection over the whole window, 2-D state as the HUD pass draws.
void pixelProjection(int width, int height) {
    // One unit is one pixel and y grows upwards, so a position given to place() can be compared
    // with a pixelAt() coordinate directly. The model-view matrix is left current, as the
    // translations that follow in the tests need it.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
}

// GL stores matrices by column, so entry 12 is the x translation. It equals the pen's x in the
// units of the projection.
float penX() {
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    return m[12];
}

// Red alone decides, which is enough because the tests that call this draw their text in white.
bool lit(const test::Rgba& p) { return p.r > 128; }

class Fonts : public test::GLFixture {};

// The cases pin one rule: a spacing above 0 is used as given, otherwise a width above 0, otherwise
// half the height rounded down. For {15, 0, 0} that is 7 per glyph, so three glyphs end at 21.
struct SpacingCase {
    int height, width, spacing;
    const char* text;
    float pen;  // where the pen stands after the text
};

class FontSpacing : public Fonts, public ::testing::WithParamInterface<SpacingCase> {};

TEST_P(FontSpacing, PenMovesBySpacingPerDrawnCode) {
    const SpacingCase& c = GetParam();
    GLTexturedFont* font = held(new GLTexturedFont(c.height, c.width, c.spacing, nullptr));
    glMatrixMode(GL_MODELVIEW);
    font->bind();
    font->place(0, 0, 0);
    font->callLists(c.text, int(std::strlen(c.text)));
    EXPECT_FLOAT_EQ(penX(), c.pen);
    // advance() answers without drawing and must agree with what the lists did. The text " ~\xff"
    // gives 3 * 3 = 9, so a code above 127 has to count as a character and not as a negative
    // number.
    EXPECT_FLOAT_EQ(font->advance('A') * float(std::strlen(c.text)), c.pen) << "no codes below 32 in the cases";
    font->release();
}

INSTANTIATE_TEST_SUITE_P(Rule, FontSpacing,
                         ::testing::Values(SpacingCase{16, 16, 10, "Sallowmere", 100},  // the game's font
                                           SpacingCase{16, 0, 0, "ab", 16},             // half the height
                                           SpacingCase{15, 0, 0, "abc", 21},            // halved by a shift: 7
                                           SpacingCase{16, 12, 0, "ab", 24},            // the width
                                           SpacingCase{16, 12, 3, " ~\xff", 9},         // given spacing wins
                                           SpacingCase{16, 16, 10, "", 0}));

TEST_F(Fonts, TexturedGlyphsLandWhereTheSpacingSays) {
    // Cell k is coloured (k, 255 - k, 77).
    GLTexture* grid = test::makeGlyphGrid([](int k) {
                          // Red names the cell and green falls as red rises, so a wrong cell shows
                          // in both. Blue is the same in each cell and not zero, which tells a
                          // drawn pixel from the background even in cell 0, where red is 0.
                          return test::Rgba{uint8_t(k), uint8_t(255 - k), 77, 255};
                      })->acquire();
    GLTexturedFont* font = held(new GLTexturedFont(16, 16, 10, grid));
    // One reference is the test's, the other the font's.
    EXPECT_EQ(grid->count, 2);
    clear();
    pixelProjection(kSize, kSize);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    font->bind();
    font->texture->bind();
    font->place(2, 20, 0);
    const char text[] = " 0A!";
    font->callLists(text, 4);
    test::savePicture("Fonts-textured", kSize, kSize);

    // Glyph i covers x from 2 + 10 i over width - 1 = 15 pixels, y from 20 to 35;
    // the next glyph covers its right part.
    const int cells[4] = {0, 16, 33, 1};  // code - 32
    for (int i = 0; i < 4; ++i) {
        for (int y : {21, 27, 33}) {
            // Five pixels into glyph i is the first column that belongs to it alone: for i = 1
            // that is x = 17, while glyph 0 covers 2 to 16 and glyph 2 starts at 22.
            test::Rgba p = test::pixelAt(2 + 10 * i + 5, y);
            EXPECT_NEAR(p.r, cells[i], 1) << "glyph " << i << " y " << y;
            EXPECT_NEAR(p.g, 255 - cells[i], 1) << "glyph " << i;
            EXPECT_NEAR(p.b, 77, 1);
        }
    }
    // The last glyph starts at 2 + 30 = 32 and is 15 pixels wide, so column 46 is still drawn and
    // column 47 is not. Its cell is 1, hence the red of 1.
    EXPECT_NEAR(test::pixelAt(2 + 30 + 14, 27).r, 1, 1);  // the last glyph's right column
    EXPECT_EQ(test::pixelAt(2 + 30 + 15, 27).b, 0);       // ends at width - 1
    EXPECT_EQ(test::pixelAt(1, 27).b, 0);
    EXPECT_EQ(test::pixelAt(10, 19).b, 0);
    EXPECT_EQ(test::pixelAt(10, 35).b, 0);  // height - 1 rows
    EXPECT_NE(test::pixelAt(10, 34).b, 0);

    font->release();
    EXPECT_EQ(grid->count, 1) << "the font let go of its texture";
    grid->release();
}

// A run of textured glyphs is drawn in one batch; its picture and the pen after
// it are those of the glyphs' own lists, wherever the matrix puts the text.
TEST_F(Fonts, TexturedRunDrawsAsItsGlyphLists) {
    GLTexture* grid = test::makeGlyphGrid([](int k) {
                          return test::Rgba{uint8_t(k), uint8_t(255 - k), uint8_t(k * 7), 255};
                      })->acquire();
    // The spacing of 7 is less than the drawn width of 9 - 1 = 8, so neighbours overlap by one
    // column. The batch must therefore keep the order of the glyphs, or the wrong one ends on top.
    GLTexturedFont* font = held(new GLTexturedFont(12, 9, 7, grid));
    // Whole pixels, fractions, a start left of the window with enlarged glyphs, and a shrunk,
    // turned text. Away from whole pixels the edges depend on rounding, so a batch that computes
    // its corners differently from the matrix shows up here.
    const struct {
        float x, y, scale, angle;
    } placements[] = {{1, 3, 1, 0}, {0.37f, 20.61f, 1, 0}, {-4.5f, 40.25f, 1.3f, 0}, {30.2f, 5.9f, 0.8f, 33}};
    const char text[] = "Az 09!\x7f~\xc8";
    for (const auto& p : placements) {
        SCOPED_TRACE(testing::Message() << "at " << p.x << ", " << p.y << " scale " << p.scale << " angle " << p.angle);
        std::vector<test::Rgba> pictures[2];
        float pens[2][16];
        // Way 0 calls the glyph lists directly through the list base that bind() set, which works
        // because the text has no code below 32. Way 1 takes the font's own path. The matrix is
        // built by hand, since place() would replace it.
        for (int way = 0; way < 2; ++way) {
            clear();
            pixelProjection(kSize, kSize);
            glEnable(GL_TEXTURE_2D);
            glColor4f(1, 1, 1, 1);
            font->texture->bind();
            font->bind();
            glTranslatef(p.x, p.y, 0);
            glScalef(p.scale, p.scale, 1);
            glRotatef(p.angle, 0, 0, 1);
            if (way == 0)
                glCallLists(int(std::strlen(text)), GL_UNSIGNED_BYTE, text);
            else
                font->callLists(text, int(std::strlen(text)));
            glGetFloatv(GL_MODELVIEW_MATRIX, pens[way]);
            pictures[way] = test::readPixels(kSize, kSize);
        }
        int lit = 0, differ = 0;
        for (size_t i = 0; i < pictures[0].size(); ++i) {
            const test::Rgba &a = pictures[0][i], &b = pictures[1][i];
            lit += a.r || a.g || a.b;
            differ += a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a;
        }
        // Two black pictures would also differ in no pixel, so the comparison counts only if there
        // is text to see.
        EXPECT_GT(lit, 100) << "the text is on the picture";
        EXPECT_EQ(differ, 0);
        // The entries are compared without tolerance: the batch has to leave the very values that
        // one translation per glyph leaves, or text drawn after it would shift.
        for (int k = 0; k < 16; ++k) EXPECT_EQ(pens[0][k], pens[1][k]) << "matrix entry " << k;
    }
    font->release();
    grid->release();
}

TEST_F(Fonts, CodesBelowTheFirstCharacterCallNoOtherList) {
    // Lists reserved just before the font's: without care, codes 0 to 31 of a
    // textured font would land on them.
    GLuint markers = glGenLists(32);
    // Each marker list paints the whole window red, so calling even one of them by mistake reaches
    // the far corner checked below.
    for (GLuint i = 0; i < 32; ++i) {
        glNewList(markers + i, GL_COMPILE);
        glColor3f(1, 0, 0);
        glRectf(0, 0, kSize, kSize);
        glEndList();
    }
    GLTexturedFont* font = held(new GLTexturedFont(16, 16, 10, nullptr));
    // The test means something only if the font's lists follow the markers directly. Code c would
    // then reach listBase + c - 32: code 0 the first marker, code 31 the last.
    ASSERT_EQ(font->listBase, markers + 32);
    clear();
    pixelProjection(kSize, kSize);
    glDisable(GL_TEXTURE_2D);
    glColor3f(0, 0, 1);
    font->bind();
    font->place(0, 0, 0);
    std::string text = "A";
    // This puts a zero byte at index 1, so the length passed on must be text.size(), which is 34;
    // strlen would stop after the A.
    for (int c = 0; c < 32; ++c) text += char(c);
    text += "B";
    font->callLists(text.data(), int(text.size()));
    EXPECT_FLOAT_EQ(penX(), 20) << "only A and B move the pen";
    EXPECT_EQ(test::pixelAt(kSize - 1, kSize - 1).r, 0);
    EXPECT_EQ(test::pixelAt(5, 5).b, 255);
    EXPECT_EQ(font->advance(31), 0);
    font->release();
    glDeleteLists(markers, 32);
}

TEST_F(Fonts, PlaceReplacesOrAddsToTheMatrix) {
    GLTexturedFont* textured = held(new GLTexturedFont(16, 16, 10, nullptr));
    GLOutlineFont* outline = held(new GLOutlineFont(nullptr, "Arial", 16, 0, 0.1f, 400, false));
    // The textured font drops the 100 already in the matrix and leaves 5. The outline font adds to
    // what is there, giving 5 + 100 + 5 = 110, so its text follows the transformation it is drawn
    // under.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(100, 0, 0);
    textured->place(5, 0, 0);
    EXPECT_FLOAT_EQ(penX(), 5);
    glTranslatef(100, 0, 0);
    outline->place(5, 0, 0);
    EXPECT_FLOAT_EQ(penX(), 110);
    textured->release();
    outline->release();
}

// A word in the window's bitmap font and in its regular weight, against the glyphs the face gives.
TEST(BitmapFont, DrawsTheWordBoldAtTheRasterPositionAndAdvancesIt) {
    const int w = 128, h = 48;
    test::OffscreenContext context(w, h);
    ASSERT_TRUE(context.ok());
    // Loading a texture leaves the unpack alignment at 1; the glyph rows want 4.
    const uint8_t rgb[12] = {};
    GLTexture* texture = (new GLTexture(rgb, 2, 2, false, false))->acquire();

    GLBitmapFont* bold = held(new GLBitmapFont(nullptr, "Arial", 16, 0, 700, false));
    GLBitmapFont* regular = held(new GLBitmapFont(nullptr, "Arial", 16, 0, 400, false));
    ASSERT_TRUE(bold->loaded && regular->loaded);
    EXPECT_EQ(bold->height, 16);
    EXPECT_EQ(bold->spacing, 8);
    EXPECT_FALSE(bold->isTextured());
    // The font has a list for each of the 256 byte values, so the last one must exist too.
    EXPECT_TRUE(glIsList(bold->listBase + 255));

    // Opened with the same values as the bold font, so the expected picture can be built from the
    // face's own glyph bitmaps without going through display lists.
    pf::SystemFont face = pf::openSystemFont("Arial", 16, 0, 700, false);
    ASSERT_TRUE(face);
    pf::SystemFontMetrics metrics;
    ASSERT_TRUE(pf::systemFontMetrics(face, metrics));

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    pixelProjection(w, h);
    glColor3f(1, 1, 1);
    const char word[] = "Sallowmere";
    const int penX0 = 3, boldY = 28, regularY = 6;
    bold->bind();
    bold->place(float(penX0), float(boldY), 0);
    bold->callLists(word, 10);
    GLint raster[4];
    // Read before the regular font is placed, because that moves the raster position.
    glGetIntegerv(GL_CURRENT_RASTER_POSITION, raster);
    regular->bind();
    regular->place(float(penX0), float(regularY), 0);
    regular->callLists(word, 10);
    test::savePicture("BitmapFont-word", w, h);

    std::vector<bool> expected(size_t(w) * h, false);
    int x = penX0;
    for (const char* p = word; *p; ++p) {
        pf::GlyphBitmap g;
        ASSERT_TRUE(pf::glyphBitmap(face, *p, g));
        // Rows are stride bytes apart and run upwards from the bottom; within a byte the leftmost
        // pixel is the highest bit. Column 10 is thus byte 1, shifted right by 7 - 2 = 5.
        // Subtracting xorig and yorig puts the glyph's origin on the pen.
        for (int by = 0; by < g.height; ++by)
            for (int bx = 0; bx < g.width; ++bx)
                if ((g.rows[size_t(by) * size_t(g.stride) + size_t(bx / 8)] >> (7 - bx % 8)) & 1)
                    expected[size_t(boldY - g.yorig + by) * w + size_t(x - g.xorig + bx)] = true;
        x += g.advance;
    }
    EXPECT_EQ(raster[0], x) << "advanced by the glyphs' widths";
    EXPECT_EQ(raster[1], boldY);
    // A glyph with no ink still advances.
    pf::GlyphBitmap space;
    ASSERT_TRUE(pf::glyphBitmap(face, ' ', space));
    ASSERT_GT(space.advance, 0);
    bold->bind();
    bold->place(0, 0, 0);
    bold->callLists(" ", 1);
    glGetIntegerv(GL_CURRENT_RASTER_POSITION, raster);
    EXPECT_EQ(raster[0], space.advance);

    std::vector<test::Rgba> pixels = test::readPixels(w, h);
    int wrong = 0, boldInk = 0, regularInk = 0, outsideCell = 0;
    // Row 20 parts the two words: the bold one stands on row 28, the regular one on row 6. Only
    // the bold rows are compared with the expected picture; the regular ink is just counted.
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            const bool on = lit(pixels[size_t(py) * w + size_t(px)]);
            if (py >= 20) {
                wrong += on != expected[size_t(py) * w + size_t(px)];
                boldInk += on;
                outsideCell += on && (py < boldY - metrics.descent || py >= boldY + metrics.ascent);
            } else {
                regularInk += on;
            }
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(outsideCell, 0) << "ink within the 16-pixel cell";
    EXPECT_GT(boldInk, 100);
    // Bold must have more than a quarter more ink: against 200 regular pixels it needs at least
    // 251.
    EXPECT_GT(boldInk, regularInk * 5 / 4) << "bold strokes";

    pf::closeSystemFont(face);
    bold->release();
    regular->release();
    texture->release();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(BitmapFont, TheWindowMakesTheBoldDefaultFont) {
    test::TestApp app;
    app.width = 64;
    app.height = 32;
    ASSERT_TRUE(app.createWindow());
    auto* font = dynamic_cast<GLBitmapFont*>(app.getFont());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->height, 16);
    EXPECT_EQ(font->width, 0);
    // The window's own reference is the only one; killWindow() gives it up and also clears the
    // pointer, so getFont() returns null afterwards.
    EXPECT_EQ(font->count, 1);
    app.killWindow();
    EXPECT_EQ(app.getFont(), nullptr);
}

// An em is 64 pixels, the window spans -0.5 to 0.5 em; depth runs (1 - z) / 2.
class OutlineFonts : public Fonts {
protected:
    // In em units, like the outlines: 0.25 em is 16 pixels seen from the side and 0.125 in depth.
    static constexpr float kExtrusion = 0.25f;

    // The base set-up runs first and the base tear-down last, so the font is made and released
    // between the two.
    void SetUp() override {
        Fonts::SetUp();
        font = held(new GLOutlineFont(nullptr, "Arial", 16, 0, kExtrusion, 400, false));
        ASSERT_TRUE(font->loaded);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-0.5, 0.5, -0.5, 0.5, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glColor3f(1, 1, 1);
    }
    void TearDown() override {
        font->release();
        Fonts::TearDown();
    }
    // Drawing moves the matrix on by the glyph's advance. Push and pop undo that, unless the
    // caller wants to read the pen afterwards.
    void drawI(bool keepPen = false) {
        if (!keepPen) glPushMatrix();
        font->bind();
        font->callLists("I", 1);
        if (!keepPen) glPopMatrix();
    }
    static std::vector<float> depths() {
        std::vector<float> d(size_t(kSize) * kSize);
        glReadPixels(0, 0, kSize, kSize, GL_DEPTH_COMPONENT, GL_FLOAT, d.data());
        return d;
    }
    GLOutlineFont* font = nullptr;
};

TEST_F(OutlineFonts, ExtrusionShowsInTheDepthBuffer) {
    // From the front the face at z = 0; from behind, turned half about y, the
    // back face at z = -extrusion. Back faces are culled, so each view sees
    // only a face turned its way.
    struct View {
        float turn, depth;
    };
    int inks[2] = {0, 0};
    // The front face at z = 0 has depth (1 - 0) / 2 = 0.5. The half turn brings the back face from
    // z = -0.25 to 0.25, which gives (1 - 0.25) / 2 = 0.375.
    const View views[2] = {{0, 0.5f}, {180, 0.5f - kExtrusion / 2}};
    for (int v = 0; v < 2; ++v) {
        glLoadIdentity();
        glRotatef(views[v].turn, 0, 1, 0);
        // GL applies this before the turn, so the letter is first moved near the axis and stays
        // inside the window in both views.
        glTranslatef(-0.15f, -0.35f, 0);
        clear();
        drawI();
        for (float d : depths()) {
            // 1 is the far end of the depth range, where nothing was drawn; the other pixels are
            // ink.
            if (d == 1.0f) continue;
            ++inks[v];
            EXPECT_NEAR(d, views[v].depth, 1e-3f) << "view " << v;
        }
    }
    // The bar of an I: about 0.09 em by 0.72 em.
    EXPECT_GT(inks[0], 150);
    EXPECT_LT(inks[0], 600);
    EXPECT_NEAR(inks[1], inks[0], inks[0] / 20);
}

TEST_F(OutlineFonts, SidesFaceOutwards) {
    // Turned a quarter about y the left side of the bar faces the viewer and
    // spans the extrusion across x; culling keeps only outward faces.
    glRotatef(90, 0, 1, 0);
    // The quarter turn maps z to x and x to -z. The extrusion from z = -0.25 to 0 therefore covers
    // x from -0.25 to 0, which is 16 pixels ending at the middle of the window.
    glTranslatef(0, -0.35f, 0);
    clear();
    drawI();
    test::savePicture("OutlineFont-side", kSize, kSize);
    // These start values make an empty row fail: with no lit pixel the width comes out as -1 -
    // kSize + 1, far below zero.
    int left = kSize, right = -1;
    for (int x = 0; x < kSize; ++x)
        if (lit(test::pixelAt(x, kSize / 2))) left = std::min(left, x), right = std::max(right, x);
    EXPECT_NEAR(right - left + 1, kExtrusion * kSize, 1.5f);
    EXPECT_NEAR(left, kSize / 2 - kExtrusion * kSize, 1.5f);
    // The near side, the bar's left at x = originX, not the far one seen through it.
    float depth = 0;
    glReadPixels((left + right) / 2, kSize / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    // After the turn z is -x, so the depth (1 - z) / 2 becomes (1 + x) / 2, taken at the bar's
    // left edge.
    EXPECT_NEAR(depth, (1 + font->metrics['I'].originX) / 2, 0.01f);
}

TEST_F(OutlineFonts, MetricsAndAdvanceAreTheFacesInEmUnits) {
    pf::SystemFont face = pf::openSystemFont("Arial", 16, 0, 400, false);
    pf::GlyphOutline o;
    ASSERT_TRUE(pf::glyphOutline(face, 'I', 0, o));
    pf::closeSystemFont(face);
    const GLGlyphMetrics& m = font->metrics['I'];
    EXPECT_FLOAT_EQ(m.blackBoxX, o.blackBoxX);
    EXPECT_FLOAT_EQ(m.blackBoxY, o.blackBoxY);
    EXPECT_FLOAT_EQ(m.originX, o.originX);
    EXPECT_FLOAT_EQ(m.originY, o.originY);
    EXPECT_FLOAT_EQ(m.cellIncX, o.advanceX);
    EXPECT_FLOAT_EQ(m.cellIncY, 0);
    EXPECT_GT(font->metrics[' '].cellIncX, 0.2f);
    // A space has an advance but no ink, so its box is empty while the pen still moves.
    EXPECT_EQ(font->metrics[' '].blackBoxX, 0);
    drawI(true);
    EXPECT_FLOAT_EQ(penX(), o.advanceX);
}

TEST_F(OutlineFonts, TextIsCentredOnItsOrigin) {
    GLBasicMaterial* material = new GLBasicMaterial;
    material->lit = 0;
    for (float& e : material->emission) e = 1;
    GLText text("III", font, material);
    // Half the width of the text: three equal advances, halved.
    EXPECT_FLOAT_EQ(text.boundingRadius, 1.5f * font->metrics['I'].cellIncX);
    EXPECT_EQ(font->count, 2);

    clear();
    // Lighting, the clockwise front face and, from SetUp, the disabled texturing are set before
    // drawing so that the checks below can tell which states draw() leaves changed.
    glEnable(GL_LIGHTING);
    glFrontFace(GL_CW);
    glScalef(0.5f, 0.5f, 1);  // the placing matrix carries it, the text's place adds
    text.draw(&camera());
    // The ink of three bars spread evenly about x = 0.
    int left = kSize, right = -1;
    for (int x = 0; x < kSize; ++x)
        if (lit(test::pixelAt(x, kSize / 2 + 4))) left = std::min(left, x), right = std::max(right, x);
    ASSERT_GE(right, left);
    // Ink that is even about the middle satisfies left + right + 1 = kSize: with 64 pixels, 20 and
    // 43 would do.
    EXPECT_NEAR(left + right + 1, kSize, 2.5f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING)) << "an unlit material switches lighting back on";
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint frontFace = 0;
    glGetIntegerv(GL_FRONT_FACE, &frontFace);
    EXPECT_EQ(frontFace, GL_CCW);
    // Without the restore, the text's shift to the left and its three advances would leave the pen
    // off zero.
    EXPECT_FLOAT_EQ(penX(), 0) << "matrix restored";

    GLText empty("", font, nullptr);
    EXPECT_EQ(empty.boundingRadius, 0);
    glDisable(GL_TEXTURE_2D);
    empty.draw(&camera());
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << "the state steps run for an empty text too";
}

}  // namespace
