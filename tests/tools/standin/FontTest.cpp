// The font grid made into the game's font and drawn as the HUD draws text.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/DRImage.h"
#include "core/GLFont.h"
#include "core/GLTexture.h"
#include "tests/support/Offscreen.h"
#include "tests/tools/standin/GameContext.h"
#include "tests/tools/standin/StandinArchive.h"

namespace {

constexpr int kWidth = 320, kHeight = 320;

void pixelProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, 0, kHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
}

// Lit pixels in a window rectangle [x0, x1) x [y0, y1), y up.
int inked(const std::vector<test::Rgba>& pixels, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += pixels[size_t(y) * kWidth + size_t(x)].g > 100;
    return n;
}

TEST(StandinFont, DrawsTheHudsText) {
    test::GameContext context(kWidth, kHeight);
    ASSERT_TRUE(context.ok());
    const test::StandinArchive& archive = test::StandinArchive::get();
    ASSERT_TRUE(archive.ok()) << archive.error();
    auto zip = archive.open();
    // As the game makes its font: the grey level becomes alpha as well.
    std::unique_ptr<DRImage> grid(zip->loadImage("images/font.png"));
    ASSERT_TRUE(grid);
    ASSERT_TRUE(grid->combineAlpha(*grid, -1, 0));
    GLTexture* texture = (new GLTexture(*grid, false, true, GL_TEXTURE_2D))->acquire();
    GLTexturedFont* font = (new GLTexturedFont(16, 16, 10, texture))->acquire();

    glClearColor(0.1f, 0.12f, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    pixelProjection();
    glEnable(GL_TEXTURE_2D);
    texture->bind();
    // The whole grid at the top, for a person to look at.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(32, 64);
    glTexCoord2f(1, 0), glVertex2f(288, 64);
    glTexCoord2f(1, 1), glVertex2f(288, 320);
    glTexCoord2f(0, 1), glVertex2f(32, 320);
    glEnd();
    glDisable(GL_BLEND);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.1f);
    const char* lines[] = {"Sallowmere  12:00", "Health 100  Money 25 \x80", "Ammo 10/5  \xC4\xD6\xDC\xDF \xE9"};
    font->bind();
    glColor4f(0.4f, 1, 0.4f, 1);
    for (int i = 0; i < 3; ++i) {
        font->place(8, float(40 - 18 * i), 0);
        font->callLists(lines[i], int(std::strlen(lines[i])));
    }
    glDisable(GL_ALPHA_TEST);
    test::savePicture("standin-font", kWidth, kHeight);
    const std::vector<test::Rgba> pixels = test::readPixels(kWidth, kHeight);

    // "Sallowmere" on the first line: ink in every glyph's slot of 10 pixels,
    // none in the two spaces after it, none between the lines.
    for (int k = 0; k < 10; ++k) EXPECT_GT(inked(pixels, 8 + 10 * k, 40, 18 + 10 * k, 55), 4) << "glyph " << k;
    EXPECT_EQ(inked(pixels, 8 + 100 + 2, 40, 8 + 120, 55), 0);
    EXPECT_EQ(inked(pixels, 0, 0, kWidth, 4), 0);
    EXPECT_GT(inked(pixels, 8, 4, 200, 20), 60) << "the accented letters draw too";

    font->release();
    texture->release();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
