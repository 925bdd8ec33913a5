/*
 * Checks system fonts from opening a face to its pixels and outlines. A face name, size, weight
 * and slant are resolved to a font file; glyphs are then taken by single-byte Windows-1252 code,
 * as bitmaps laid out for glBitmap or as contours measured in fractions of the em. The helpers
 * count set pixels and measure contour areas, so most checks compare glyphs with each other
 * instead of with stored pictures. Which file is found depends on the fonts installed, and the
 * tests allow for that.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cmath>
#include <memory>
#include <string>

#include "platform/SystemFont.h"
#include "tests/support/Offscreen.h"

namespace {

struct FontCloser {
    void operator()(pf::SystemFontRecord* font) const { pf::closeSystemFont(font); }
};
using Font = std::unique_ptr<pf::SystemFontRecord, FontCloser>;

// Left to its defaults, this opens a bold upright face with a 16-pixel cell and its natural width.
// The returned pointer closes the font and is null when opening fails.
Font openFont(const char* face, int height = 16, int width = 0, int weight = 700, bool italic = false) {
    return Font(pf::openSystemFont(face, height, width, weight, italic));
}

// The font must be open: for a null one systemFontFile returns null, which a std::string cannot be
// built from.
std::string fileName(const Font& font) {
    std::string path = pf::systemFontFile(font.get());
    return path.substr(path.rfind('/') + 1);
}

// The leftmost pixel is the highest bit of its byte. For x = 10 this reads byte 1 of the row and
// shifts it right by 5. Row 0 is the bottom one.
bool bit(const pf::GlyphBitmap& g, int x, int y) {
    return (g.rows[size_t(y) * size_t(g.stride) + size_t(x / 8)] >> (7 - x % 8)) & 1;
}

int ink(const pf::GlyphBitmap& g) {
    int n = 0;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) n += bit(g, x, y);
    return n;
}

int rowInk(const pf::GlyphBitmap& g, int y) {
    int n = 0;
    for (int x = 0; x < g.width; ++x) n += bit(g, x, y);
    return n;
}

// A function that returns a value cannot use ASSERT, so a failure is recorded here and the caller
// goes on with whatever g holds.
pf::GlyphBitmap bitmapOf(const Font& font, int code) {
    pf::GlyphBitmap g;
    EXPECT_TRUE(pf::glyphBitmap(font.get(), code, g)) << "code " << code;
    return g;
}

// Shoelace formula over x, y pairs stored flat; j wraps to the first point, since contours do not
// repeat it. The unit square 0,0 1,0 1,1 0,1 sums to 2 and gives 1; the same points in reverse
// give -1, so the sign tells the winding.
float signedArea(const std::vector<float>& c) {
    float a = 0;
    for (size_t i = 0; i < c.size(); i += 2) {
        size_t j = (i + 2) % c.size();
        a += c[i] * c[j + 1] - c[j] * c[i + 1];
    }
    return a / 2;
}

const char kWord[] = "Sallowmere";

}  // namespace

TEST(SystemFont, ArialResolvesToLiberationSansSizedByCellHeight) {
    Font font = openFont("Arial", 16, 0, 400);
    ASSERT_TRUE(font);
    struct stat st;
    // The expected file follows from what is installed: Liberation Sans if its file is there,
    // otherwise DejaVu Sans.
    bool liberation = ::stat("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", &st) == 0;
    EXPECT_EQ(fileName(font), liberation ? "LiberationSans-Regular.ttf" : "DejaVuSans.ttf");

    // A positive height is the cell (ascent + descent), so the em is smaller; a
    // negative one is the em itself.
    pf::SystemFontMetrics m;
    ASSERT_TRUE(pf::systemFontMetrics(font.get(), m));
    EXPECT_NEAR(m.ascent + m.descent, 16, 1);
    EXPECT_GT(m.ascent, m.descent);
    EXPECT_LT(m.emPixels, 15.5f);
    EXPECT_GT(m.emPixels, 12.0f);
    Font em = openFont("Arial", -16, 0, 400);
    ASSERT_TRUE(pf::systemFontMetrics(em.get(), m));
    EXPECT_FLOAT_EQ(m.emPixels, 16);
    EXPECT_GT(m.ascent + m.descent, 16);
}

// A requested weight and slant, and whether the chosen file's name should say bold and slanted.
struct StyleCase {
    int weight;
    bool italic;
    bool bold, slanted;
};

class SystemFontStyle : public ::testing::TestWithParam<StyleCase> {};

TEST_P(SystemFontStyle, PicksTheFaceOfTheStyle) {
    const StyleCase& c = GetParam();
    Font font = openFont("Arial", 16, 0, c.weight, c.italic);
    ASSERT_TRUE(font);
    std::string name = fileName(font);
    EXPECT_EQ(name.find("Bold") != std::string::npos, c.bold) << name;
    // Families differ in the word they use: Liberation Sans has Italic files, DejaVu Sans has
    // Oblique ones.
    EXPECT_EQ(name.find("Italic") != std::string::npos || name.find("Oblique") != std::string::npos, c.slanted) << name;
}

// Weight 0 leaves the choice open and gets the regular face, while 900 gets the bold one just as
// 700 does. The suffix is built from weight and slant, so two cases may not share both.
INSTANTIATE_TEST_SUITE_P(Weights, SystemFontStyle,
                         ::testing::Values(StyleCase{400, false, false, false}, StyleCase{0, false, false, false},
                                           StyleCase{700, false, true, false}, StyleCase{900, false, true, false},
                                           StyleCase{400, true, false, true}, StyleCase{700, true, true, true}),
                         [](const ::testing::TestParamInfo<StyleCase>& info) {
                             return "Weight" + std::to_string(info.param.weight) + (info.param.italic ? "Italic" : "");
                         });

TEST(SystemFont, BoldStrokesAreWider) {
    Font regular = openFont("Arial", 16, 0, 400), bold = openFont("Arial", 16, 0, 700);
    int regularInk = 0, boldInk = 0;
    for (const char* p = kWord; *p; ++p) {
        regularInk += ink(bitmapOf(regular, *p));
        boldInk += ink(bitmapOf(bold, *p));
    }
    // Asks for over a quarter more ink across the whole word, so rounding in a single letter does
    // not decide it.
    EXPECT_GT(boldInk, regularInk * 5 / 4);
}

TEST(SystemFont, WordBitmapsHaveInkAndPlausibleAdvances) {
    Font font = openFont("Arial");
    ASSERT_TRUE(font);
    int width = 0;
    for (const char* p = kWord; *p; ++p) {
        pf::GlyphBitmap g = bitmapOf(font, *p);
        EXPECT_GT(ink(g), 4) << *p;
        EXPECT_LE(g.height, 16) << *p;
        // Rows are padded to four bytes, the alignment OpenGL assumes unless told otherwise: a
        // glyph 9 pixels wide takes 4 bytes a row, one 33 wide takes 8. The drawing test below
        // hands rows to glBitmap without setting the alignment.
        EXPECT_EQ(g.stride % 4, 0);
        EXPECT_GE(g.stride * 8, g.width);
        EXPECT_EQ(g.rows.size(), size_t(g.stride) * size_t(g.height));
        EXPECT_GE(g.advance, 3) << *p;
        EXPECT_LE(g.advance, 16) << *p;
        width += g.advance;
    }
    // Ten letters of a 16-pixel bold sans are about 80 pixels wide.
    EXPECT_GT(width, 60);
    EXPECT_LT(width, 110);
}

TEST(SystemFont, BitmapsRunBottomUpFromTheBaseline) {
    Font font = openFont("Arial");
    pf::GlyphBitmap t = bitmapOf(font, 'T'), g = bitmapOf(font, 'g');
    ASSERT_GT(t.height, 2);
    // The bar of the T is the last row, its stem the first; it stands on the baseline.
    EXPECT_EQ(rowInk(t, t.height - 1), t.width);
    EXPECT_LT(rowInk(t, 0), t.width / 2);
    EXPECT_EQ(t.yorig, 0);
    EXPECT_GT(g.yorig, 1);  // the descender hangs below the pen
}

TEST(SystemFont, GlBitmapDrawsTheGlyphsAlongThePen) {
    // Must exist before the first GL call. The word is under 110 pixels wide by the test above, so
    // from x = 4 it ends within 128.
    test::OffscreenContext context(128, 32);
    ASSERT_TRUE(context.ok());
    Font font = openFont("Arial");
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel with the origin at the bottom left, so raster positions can be read as
    // pixel coordinates.
    glOrtho(0, 128, 0, 32, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Has to come before glRasterPos2i: the current colour is stored with the raster position
    // there, and glBitmap draws with the stored one.
    glColor3f(1, 1, 1);
    const int penX = 4, penY = 10;
    glRasterPos2i(penX, penY);

    std::vector<bool> expected(128 * 32, false);
    int x = penX;
    for (const char* p = kWord; *p; ++p) {
        pf::GlyphBitmap g = bitmapOf(font, *p);
        glBitmap(g.width, g.height, float(g.xorig), float(g.yorig), float(g.advance), 0, g.rows.data());
        // Repeats in plain code what glBitmap should do: the glyph's corner lies at the pen minus
        // its origin, and rows go upwards. For a T, whose yorig is 0, row 0 lands on y = 10.
        for (int by = 0; by < g.height; ++by)
            for (int bx = 0; bx < g.width; ++bx)
                if (bit(g, bx, by)) expected[size_t(penY - g.yorig + by) * 128 + size_t(x - g.xorig + bx)] = true;
        x += g.advance;
    }
    GLint raster[4];
    glGetIntegerv(GL_CURRENT_RASTER_POSITION, raster);
    // glBitmap moves the raster position by each advance, so after the word it must agree with the
    // sum kept in x.
    EXPECT_EQ(raster[0], x);
    test::savePicture("SystemFont-word", 128, 32);

    std::vector<test::Rgba> pixels = test::readPixels(128, 32);
    int wrong = 0;
    // Counts the differing pixels, so a shifted word gives one failure and not one for each of up
    // to 4096 pixels.
    for (size_t i = 0; i < pixels.size(); ++i) wrong += (pixels[i].r > 128) != expected[i];
    EXPECT_EQ(wrong, 0);
}

// A code that draws nothing. If advances is set it must also move the pen, as a space does;
// otherwise its advance need only not be negative.
struct InklessCase {
    int code;
    bool advances;
};

class SystemFontInkless : public ::testing::TestWithParam<InklessCase> {};

TEST_P(SystemFontInkless, HasAnAdvanceAndNoInk) {
    Font font = openFont("Arial");
    pf::GlyphBitmap g;
    ASSERT_TRUE(pf::glyphBitmap(font.get(), GetParam().code, g));
    // The product is zero if either side is, so a box with a width but no height passes too.
    EXPECT_EQ(g.width * g.height, 0);
    EXPECT_TRUE(g.rows.empty());
    pf::GlyphOutline o;
    ASSERT_TRUE(pf::glyphOutline(font.get(), GetParam().code, 0, o));
    EXPECT_TRUE(o.contours.empty());
    EXPECT_EQ(o.blackBoxX, 0);
    if (GetParam().advances) {
        EXPECT_GT(g.advance, 2);
        // Outline measures are fractions of the em, bitmap measures whole pixels, hence the
        // different limits.
        EXPECT_GT(o.advanceX, 0.2f);
    }
    EXPECT_GE(g.advance, 0);
}

// Space and no-break space, control codes, and the codes Windows-1252 leaves undefined.
INSTANTIATE_TEST_SUITE_P(Codes, SystemFontInkless,
                         ::testing::Values(InklessCase{' ', true}, InklessCase{0xA0, true}, InklessCase{0, false},
                                           InklessCase{'\t', false}, InklessCase{0x7F, false}, InklessCase{0x81, false},
                                           InklessCase{0x8D, false}, InklessCase{0x9D, false}),
                         [](const ::testing::TestParamInfo<InklessCase>& info) {
                             return "Code" + std::to_string(info.param.code);
                         });

TEST(SystemFont, UpperCodesMapToTheirWindows1252Characters) {
    Font font = openFont("Arial");
    pf::GlyphBitmap euro = bitmapOf(font, 0x80);
    EXPECT_GT(ink(euro), 10);
    // Capitals with a caron or diaeresis rise above their plain letter.
    const std::pair<int, char> accented[] = {{0x8A, 'S'}, {0x8E, 'Z'}, {0x9F, 'Y'}, {0x9A, 's'}};
    for (auto [code, plain] : accented) {
        pf::GlyphBitmap a = bitmapOf(font, code), b = bitmapOf(font, plain);
        // Height less yorig is the number of rows above the baseline, which keeps any part below
        // it out of the comparison.
        EXPECT_GT(a.height - a.yorig, b.height - b.yorig + 1) << code;
        EXPECT_EQ(a.advance, b.advance) << code;
    }
    // The en and em dashes are one bar each, the em dash the longer.
    pf::GlyphBitmap en = bitmapOf(font, 0x96), em = bitmapOf(font, 0x97);
    EXPECT_GT(ink(en), 4);
    EXPECT_LT(en.height, 4);
    EXPECT_GT(em.width, en.width);
}

TEST(SystemFont, OutlineOfOHasTwoClosedContoursWithinItsBox) {
    Font font = openFont("Arial", 16, 0, 400);
    pf::GlyphOutline o;
    ASSERT_TRUE(pf::glyphOutline(font.get(), 'O', 0, o));
    ASSERT_EQ(o.contours.size(), 2u);
    float area[2];
    for (int i = 0; i < 2; ++i) {
        const std::vector<float>& c = o.contours[size_t(i)];
        ASSERT_GE(c.size(), 16u);
        ASSERT_EQ(c.size() % 2, 0u);
        // Closed without repeating the start point.
        EXPECT_FALSE(c[0] == c[c.size() - 2] && c[1] == c.back());
        for (size_t k = 0; k < c.size(); k += 2) {
            // The origin is the top left of the box and y grows upwards, so the box reaches from
            // originY down to originY - blackBoxY. The small margin takes up float rounding.
            EXPECT_GE(c[k], o.originX - 1e-4f);
            EXPECT_LE(c[k], o.originX + o.blackBoxX + 1e-4f);
            EXPECT_LE(c[k + 1], o.originY + 1e-4f);
            EXPECT_GE(c[k + 1], o.originY - o.blackBoxY - 1e-4f);
        }
        area[i] = signedArea(c);
    }
    // Opposite signs mean opposite winding. Which contour turns which way is left open, since that
    // may differ between fonts.
    EXPECT_LT(area[0] * area[1], 0) << "the hole winds against the outer contour";
    EXPECT_GT(std::abs(area[0]) + std::abs(area[1]), 0.2f);

    // Liberation Sans and DejaVu Sans both draw a round O about 0.7 em tall and wide.
    EXPECT_GT(o.blackBoxX, 0.55f);
    EXPECT_LT(o.blackBoxX, 0.8f);
    EXPECT_GT(o.blackBoxY, 0.65f);
    EXPECT_LT(o.blackBoxY, 0.8f);
    EXPECT_GT(o.originX, 0.0f);
    EXPECT_LT(o.originX, 0.1f);
    EXPECT_NEAR(o.originY - o.blackBoxY, 0, 0.03f);  // on the baseline, with its overshoot
    EXPECT_GT(o.advanceX, o.originX + o.blackBoxX);
    EXPECT_LT(o.advanceX, 0.9f);
    EXPECT_EQ(o.advanceY, 0);

    // A coarser deviation takes fewer points; a fine one stays on the curve.
    pf::GlyphOutline coarse;
    // The fourth argument is the deviation allowed from the true curve, in em. The sizes compared
    // below count floats, so at least 8 means four points or more, and the area may be off by a
    // tenth.
    ASSERT_TRUE(pf::glyphOutline(font.get(), 'O', 0.05f, coarse));
    ASSERT_EQ(coarse.contours.size(), 2u);
    EXPECT_LT(coarse.contours[0].size(), o.contours[0].size());
    EXPECT_GE(coarse.contours[0].size(), 8u);
    EXPECT_NEAR(signedArea(coarse.contours[0]), area[0], std::abs(area[0]) * 0.1f);
}

TEST(SystemFont, WidthStretchesBitmapsAndOutlines) {
    Font natural = openFont("Arial", 16, 0), wide = openFont("Arial", 16, 16);
    ASSERT_TRUE(natural && wide);
    // The face's average width is about half the em, so 16 pixels wide is nearly twice as wide.
    EXPECT_GT(bitmapOf(wide, 'o').advance, bitmapOf(natural, 'o').advance * 3 / 2);
    pf::GlyphOutline a, b;
    ASSERT_TRUE(pf::glyphOutline(natural.get(), 'o', 0, a));
    ASSERT_TRUE(pf::glyphOutline(wide.get(), 'o', 0, b));
    EXPECT_GT(b.advanceX, a.advanceX * 1.5f);
    // The width stretches x only; the height must stay as it was.
    EXPECT_NEAR(b.blackBoxY, a.blackBoxY, 1e-4f);
}

TEST(SystemFont, UnknownFaceFallsBackToTheDefaultSans) {
    Font font = openFont("No Such Face Anywhere");
    ASSERT_TRUE(font);
    Font sans = openFont("sans-serif");
    ASSERT_TRUE(sans);
    EXPECT_EQ(fileName(font), fileName(sans));
    EXPECT_GT(ink(bitmapOf(font, 'A')), 10);
    Font unnamed = openFont(nullptr);
    ASSERT_TRUE(unnamed);
    EXPECT_GT(ink(bitmapOf(unnamed, 'A')), 10);
}

TEST(SystemFont, RefusesBadArguments) {
    Font font = openFont("Arial");
    pf::GlyphBitmap g;
    pf::GlyphOutline o;
    pf::SystemFontMetrics m;
    // The first two lie just outside the valid codes, 0 to 255.
    for (int code : {-1, 256, 1 << 20}) {
        EXPECT_FALSE(pf::glyphBitmap(font.get(), code, g));
        EXPECT_FALSE(pf::glyphOutline(font.get(), code, 0, o));
    }
    EXPECT_FALSE(pf::glyphBitmap(nullptr, 'A', g));
    EXPECT_FALSE(pf::glyphOutline(nullptr, 'A', 0, o));
    EXPECT_FALSE(pf::systemFontMetrics(nullptr, m));
    EXPECT_EQ(pf::systemFontFile(nullptr), nullptr);
    // Called directly because a null unique_ptr does not run its deleter. The check is simply that
    // the call returns.
    pf::closeSystemFont(nullptr);
    EXPECT_FALSE(openFont("Arial", 100000));
    EXPECT_FALSE(openFont("Arial", 16, -100000));
    // A negative height is negated to give the em, and this value has no positive counterpart in
    // 32 bits, so it has to be refused.
    EXPECT_FALSE(openFont("Arial", INT32_MIN));
}

TEST(SystemFont, SynthesisesBoldAndSlantForAFamilyWithout) {
    // A family with one regular face only: fontconfig asks for synthetic bold and slant.
    const char* face = "DejaVu Math TeX Gyre";
    // At an em of 32 pixels, a 24th is about 1.3 pixels, enough for the widening to show in a
    // bitmap.
    Font regular = openFont(face, -32, 0, 400), bold = openFont(face, -32, 0, 700),
         italic = openFont(face, -32, 0, 400, true);
    ASSERT_TRUE(regular && bold && italic);
    // Comes after the opens because a missing family still opens, as a fallback; only the file
    // name tells.
    if (fileName(regular) != "DejaVuMathTeXGyre.ttf") GTEST_SKIP() << "the one-face family is not installed";
    EXPECT_EQ(fileName(bold), fileName(regular));
    EXPECT_EQ(fileName(italic), fileName(regular));

    // A bar: bold widens it by a 24th of the em, the slant shears it by a fifth of its height.
    pf::GlyphBitmap r = bitmapOf(regular, '|'), b = bitmapOf(bold, '|'), i = bitmapOf(italic, '|');
    EXPECT_GT(ink(b), ink(r) * 5 / 4);
    EXPECT_GT(b.advance, r.advance);
    // Asks for a sixth of the height where the shear is a fifth, to leave room for rounding: a bar
    // 30 rows high leans by 6 pixels and must gain more than 5.
    EXPECT_GT(i.width, r.width + i.height / 6);

    pf::GlyphOutline ro, bo, io;
    ASSERT_TRUE(pf::glyphOutline(regular.get(), '|', 0, ro));
    ASSERT_TRUE(pf::glyphOutline(bold.get(), '|', 0, bo));
    ASSERT_TRUE(pf::glyphOutline(italic.get(), '|', 0, io));
    EXPECT_NEAR(bo.blackBoxX - ro.blackBoxX, 1 / 24.0f, 0.005f);
    EXPECT_NEAR(bo.advanceX - ro.advanceX, 1 / 24.0f, 0.005f);
    EXPECT_NEAR(io.blackBoxX - ro.blackBoxX, 0.2f * ro.blackBoxY, 0.01f);
    // The slant leaves the advance alone, whereas synthetic bold adds the same 24th to it as to
    // the box.
    EXPECT_NEAR(io.advanceX, ro.advanceX, 1e-4f);
}
