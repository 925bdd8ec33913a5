/*
 * Checks a list of 2-D overlay items in two stages: first as plain data without a GL context, then
 * by drawing into a small offscreen window and reading pixels back. The data tests cover sorting
 * by depth, ownership, replacing the current item and clamping its moves. The drawing tests share
 * a fixture that creates the context, then a renderer window, then a white texture. They add items
 * to that window's overlay, render a frame and measure which columns of a row are lit. Several
 * also check that the pass puts back the GL state that later 3-D drawing expects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/DRImage.h"
#include "core/GLFont.h"
#include "core/GLOverlay.h"
#include "core/GLTexture.h"
#include "tests/core/GlyphGrid.h"
#include "tests/support/Offscreen.h"
#include "tests/support/RendererWindow.h"

namespace {

// An item that logs its draws and its deletion.
class Probe : public GLOverlayObject {
public:
    // The log is held by reference and written to again on deletion, so it must outlive the
    // overlay that owns the probe.
    Probe(std::vector<std::string>& log, std::string name, float d, bool shown) : log_(log), name_(std::move(name)) {
        depth = d;
        visible = shown;
    }
    ~Probe() override { log_.push_back("~" + name_); }
    void draw(GLCamera*) override { log_.push_back(name_); }

private:
    std::vector<std::string>& log_;
    std::string name_;
};

// The log sits outside the inner block because the probes write to it once more when the overlay
// goes out of scope.
TEST(OverlayRoot, DrawsVisibleItemsDeepestFirstAndDeletesThemAll) {
    std::vector<std::string> log;
    {
        GLOverlay overlay;
        overlay.add(new Probe(log, "a", 0.2f, true), -1, -1);
        overlay.add(new Probe(log, "b", 0.5f, true), -1, -1);
        overlay.add(new Probe(log, "hidden", 0.9f, false), -1, -1);
        overlay.add(new Probe(log, "c", 0.3f, true), -1, -1);
        overlay.draw(nullptr);
        // Depths 0.5, 0.3 and 0.2 give b, c, a. The item at 0.9 would come first but is skipped as
        // invisible.
        EXPECT_EQ(log, (std::vector<std::string>{"b", "c", "a"}));
        EXPECT_EQ(overlay.items.data[0]->depth, 0.9f) << "invisible items are sorted too";
        // Drops the draw entries so that the count below sees deletions alone: four probes, the
        // hidden one included.
        log.clear();
    }
    EXPECT_EQ(log.size(), 4u);
}

// Replacing the current item takes the old one out of the list without deleting it, which is why a
// can be added again later and has to be deleted by hand at the end.
TEST(OverlayRoot, SetCurrentSwapsTheItemAndPlacesIt) {
    GLOverlay overlay;
    auto* a = new GLOverlaySprite(32, 32, nullptr, false, 0, 0, 1, 1, 1, 2);
    auto* b = new GLOverlaySprite(32, 32, nullptr, false, 0, 0, 1, 1, 7, 8);
    overlay.setCurrent(a, 10, 20);
    EXPECT_EQ(a->x, 10);
    EXPECT_EQ(a->y, 20);
    // The two coordinates are judged separately: -1 leaves x at the 7 given to the constructor,
    // while 100 replaces the 8 in y.
    overlay.setCurrent(b, -1, 100);
    ASSERT_EQ(overlay.items.count, 1);
    EXPECT_EQ(overlay.items.data[0], b);
    EXPECT_EQ(overlay.current, b);
    EXPECT_EQ(b->x, 7) << "a negative coordinate keeps its own";
    EXPECT_EQ(b->y, 100);
    // add keeps the previous current item; an item already listed is not listed again.
    overlay.add(a, -1, -1);
    overlay.add(a, -1, -1);
    EXPECT_EQ(overlay.items.count, 2);
    EXPECT_EQ(overlay.current, a);
    // A null item removes the current one, a, and puts nothing in its place. Item b stays listed
    // because the add calls had already made a the current item.
    overlay.setCurrent(nullptr, 0, 0);
    EXPECT_EQ(overlay.current, nullptr);
    ASSERT_EQ(overlay.items.count, 1);
    EXPECT_EQ(overlay.items.data[0], b);
    delete a;  // taken out: the caller's

    // An item without a location is listed and left as it is.
    auto* fill = new GLOverlayFill(1, 0, 0, 1);
    overlay.setCurrent(fill, 5, 5);
    // Invisible items are not moved, so the fill is made visible to leave its missing location as
    // the one reason for moveCurrent to pass it by.
    fill->visible = 1;
    overlay.moveCurrent(10, 10, 640, 480, 0, 0);
    EXPECT_EQ(overlay.items.count, 2);
}

// A start position, a step and the position expected after moveCurrent.
struct MoveCase {
    float x, y, dx, dy;
    bool visible;
    float wantX, wantY;
};

class OverlayMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(OverlayMove, ClampsToTheScreenLessTheItemSize) {
    const MoveCase& c = GetParam();
    GLOverlay overlay;
    // The fractional width shows that the size is truncated before it is used: 32.7 counts as 32,
    // so the largest x is 640 - 32 - 1 = 607.
    auto* sprite = new GLOverlaySprite(32.7f, 20, nullptr, false, 0, 0, 1, 1, c.x, c.y);
    sprite->visible = c.visible;
    // Negative coordinates keep the start position that the constructor was given.
    overlay.setCurrent(sprite, -1, -1);
    // The last two arguments are the lower limits, 0 for x and 4 for y, so a clamp at the bottom
    // can be told from one at zero.
    overlay.moveCurrent(c.dx, c.dy, 640, 480, 0, 4);
    EXPECT_EQ(sprite->x, c.wantX);
    EXPECT_EQ(sprite->y, c.wantY);
}

// The upper limit applies once the moved position reaches screen less size: 600 + 8 = 608 becomes
// 607, and 455 + 5 = 460 becomes 459. At the lower end 5 - 10 becomes 0, and 10 - 10 becomes 4. A
// zero step leaves even a position off the screen alone, and so does an invisible item.
INSTANTIATE_TEST_SUITE_P(Cases, OverlayMove,
                         ::testing::Values(MoveCase{600, 100, 8, 0, true, 607, 100},  // reaches 640 - 32
                                           MoveCase{600, 100, 7, 0, true, 607, 100},  // stays below it
                                           MoveCase{600, 100, 6, 0, true, 606, 100},
                                           MoveCase{5, 455, -10, 5, true, 0, 459},    // 480 - 20 - 1
                                           MoveCase{5, 10, 0, -10, true, 5, 4},       // minY
                                           MoveCase{700, 900, 0, 0, true, 700, 900},  // no move, no clamp
                                           MoveCase{600, 100, 50, 0, false, 600, 100}));

// A group counts as having no width, so 635 + 5 = 640 reaches the screen edge itself and is set
// back to 639. The group needs no font here because it is not drawn.
TEST(OverlayRoot, MovesAGroupByItsLocationWithNoSize) {
    GLOverlay overlay;
    auto* texts = new GLOverlayTexts(nullptr);
    texts->visible = 1;
    overlay.setCurrent(texts, 635, 10);
    overlay.moveCurrent(5, 0, 640, 480, 0, 0);
    EXPECT_EQ(texts->x, 639);
    EXPECT_EQ(texts->y, 10);
}

TEST(OverlayParts, RotationTakesRadiansAndKeepsDegrees) {
    EXPECT_FLOAT_EQ(GLOverlayRotation(float(M_PI / 2)).angle, 90);
    GLOverlayTextureCoord t(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(t.leftS, 0.1f);
    EXPECT_EQ(t.bottomT, 0.2f);
    EXPECT_EQ(t.rightS, 0.3f);
    EXPECT_EQ(t.topT, 0.4f);
}

// The renderer's 2-D pass over a small window.
class OverlayPass : public ::testing::Test {
protected:
    // The pixel positions in the tests below are worked out for this size; changing it moves the
    // edges they check.
    static constexpr int kWidth = 128, kHeight = 96;

    // The context comes first because the window and the texture both make GL calls. A fatal
    // failure here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(context_.ok());
        window_ = new test::RendererWindow(kWidth, kHeight);
        white_ = texture(255, 255, 255, 255);
    }
    // The error check comes last so that it also covers GL calls made while the texture and window
    // are released. The context is a member, so it still exists at this point.
    void TearDown() override {
        dmRelease(white_);
        delete window_;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    GLOverlay& overlay() { return *window_->overlay; }
    // A 2 x 2 texture of one colour.
    static GLTexture* texture(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        // The block is handed to the image rather than freed here, so it has to come from malloc
        // and not from the stack.
        auto* pixels = static_cast<uint8_t*>(std::malloc(16));
        for (int i = 0; i < 4; ++i)
            pixels[4 * i] = r, pixels[4 * i + 1] = g, pixels[4 * i + 2] = b, pixels[4 * i + 3] = a;
        DRImage image(2, 2, pixels, true, false, true);
        // The caller receives a reference of its own and has to give it back with dmRelease.
        return (new GLTexture(image, false, false, GL_TEXTURE_2D))->acquire();
    }
    // Adds a visible sprite centred on (x, y) and tinted by r, g, b over the white texture. The
    // overlay owns it, so tests may change the returned sprite but must not delete it.
    GLOverlaySprite* sprite(float w, float h, float x, float y, float r, float g, float b, float depth) {
        auto* s = new GLOverlaySprite(w, h, white_, false, 0, 0, 1, 1, x, y);
        s->r = r, s->g = g, s->b = b;
        s->depth = depth;
        s->visible = 1;
        overlay().add(s, -1, -1);
        return s;
    }
    // Clears to black first, because the tests read a channel value of 0 as "nothing drawn here".
    void render() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        window_->renderFrame();
    }
    // The first and last columns in a row whose colour has this channel lit.
    static std::pair<int, int> span(int y, int channel) {
        // Starts out inverted, so a row with nothing lit returns (128, -1); tests look for the -1
        // to prove that a row is empty.
        std::pair<int, int> s{kWidth, -1};
        for (int x = 0; x < kWidth; ++x) {
            test::Rgba p = test::pixelAt(x, y);
            const uint8_t v = channel == 0 ? p.r : channel == 1 ? p.g : p.b;
            // A value of exactly 128, such as a half blended colour, does not count as lit.
            if (v > 128) s.first = std::min(s.first, x), s.second = std::max(s.second, x);
        }
        return s;
    }
    // The 2-D pass changes culling, blending, depth writes and the matrix stack. Anything it left
    // changed would leak into the drawing that follows.
    static void expectWorldState() {
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
        // Starts as false so that a query that writes nothing cannot pass the check.
        GLboolean depthWrites = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        EXPECT_TRUE(depthWrites);
        GLint stack = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &stack);
        // A depth of 1 means that each matrix pushed during the pass was popped again.
        EXPECT_EQ(stack, 1);
    }

    test::OffscreenContext context_{kWidth, kHeight};
    test::RendererWindow* window_ = nullptr;
    GLTexture* white_ = nullptr;
};

TEST_F(OverlayPass, SpritesCoverTheirPixelsInDepthOrder) {
    // Added nearest first: the sort must put the deep red one under the green one.
    sprite(32, 32, 64, 48, 0, 1, 0, 0.2f);
    sprite(32, 32, 50, 40, 1, 0, 0, 0.5f);
    // Covers both other sprites and has the smallest depth, so it would hide them if the visible
    // flag were ignored.
    GLOverlaySprite* hidden = sprite(100, 100, 64, 48, 0, 0, 1, 0.1f);
    hidden->visible = 0;
    render();
    test::savePicture("Overlay-sprites", kWidth, kHeight);
    // Centred on (64, 48): 48 to 80 across, 32 to 64 up.
    EXPECT_EQ(span(40, 1), std::make_pair(48, 79));
    // The red sprite spans 34 to 66, but from column 48 on the green one lies over it.
    EXPECT_EQ(span(40, 0), std::make_pair(34, 47));
    EXPECT_EQ(span(33, 1), std::make_pair(48, 79));
    EXPECT_EQ(test::pixelAt(64, 31).g, 0);
    EXPECT_EQ(test::pixelAt(64, 63).g, 255);
    EXPECT_EQ(test::pixelAt(64, 64).g, 0);
    // This point is inside the hidden blue sprite and outside the other two.
    EXPECT_EQ(test::pixelAt(100, 80).b, 0) << "invisible";
    expectWorldState();
}

TEST_F(OverlayPass, RotationTurnsSpritesClockwise) {
    // Red on the left half of the texture, green on the right.
    auto* pixels = static_cast<uint8_t*>(std::malloc(16));
    // Both rows hold red then green, so the colour depends on the horizontal position alone and
    // row order cannot affect the result.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255};
    std::copy(texels, texels + 16, pixels);
    DRImage image(2, 2, pixels, true, false, true);
    // No reference is taken here, unlike in texture(), so there is none to release at the end.
    GLTexture* halves = new GLTexture(image, false, false, GL_TEXTURE_2D);
    auto* s = new GLOverlaySprite(60, 10, halves, false, 0, 0, 1, 1, 64, 48);
    s->angle = GLOverlayRotation(float(M_PI / 2)).angle;
    s->visible = 1;
    overlay().add(s, -1, -1);
    render();
    // A quarter turn clockwise stands the bar up with its right end at the bottom.
    test::Rgba top = test::pixelAt(64, 48 + 25), bottom = test::pixelAt(64, 48 - 25);
    EXPECT_EQ(top.r, 255);
    EXPECT_EQ(bottom.g, 255);
    EXPECT_EQ(span(48 + 25, 0), std::make_pair(59, 68));
    EXPECT_EQ(test::pixelAt(64, 48 + 31).r, 0);
}

struct BlendCase {
    bool blend;
    float alpha;
    int red;  // over black, from a texture of alpha 128
};

// The fixture already derives from ::testing::Test, so the parameter comes in through the
// interface class instead of TestWithParam.
class SpriteBlend : public OverlayPass, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(SpriteBlend, BlendsOnlyWhenAskedOrTranslucent) {
    const BlendCase& c = GetParam();
    GLTexture* half = texture(255, 0, 0, 128);
    auto* s = new GLOverlaySprite(20, 20, half, c.blend, 0, 0, 1, 1, 64, 48);
    s->a = c.alpha;
    s->visible = 1;
    overlay().add(s, -1, -1);
    // The sprite holds its own reference, so the texture survives this release until it is drawn.
    dmRelease(half);
    render();
    EXPECT_NEAR(test::pixelAt(64, 48).r, c.red, 2);
    expectWorldState();
}

// Without blending the texture's alpha is ignored and red stays 255. With it, 255 x 128/255 = 128.
// An item alpha of 0.5 turns blending on by itself and halves that to 64.
INSTANTIATE_TEST_SUITE_P(Cases, SpriteBlend,
                         ::testing::Values(BlendCase{false, 1, 255}, BlendCase{true, 1, 128},
                                           BlendCase{false, 0.5f, 64}));

TEST_F(OverlayPass, FillCoversTheWindow) {
    auto* fill = new GLOverlayFill(0, 0, 1, 0.5f);
    fill->visible = 1;
    overlay().add(fill, -1, -1);
    sprite(20, 20, 10, 10, 1, 0, 0, 1);  // deeper: drawn first, under the fill
    render();
    EXPECT_NEAR(test::pixelAt(kWidth - 1, kHeight - 1).b, 128, 2);
    EXPECT_NEAR(test::pixelAt(0, 0).b, 128, 2);
    // The red sprite is drawn at 255 and then half covered by the fill, which leaves about 128.
    EXPECT_NEAR(test::pixelAt(10, 10).r, 128, 2);
    expectWorldState();
    fill->a = 0;
    render();
    EXPECT_EQ(test::pixelAt(kWidth - 1, kHeight - 1).b, 0) << "nothing at alpha 0";
}

class OverlayTexts : public OverlayPass {
protected:
    void SetUp() override {
        OverlayPass::SetUp();
        // White glyphs leave the text colour unchanged, so the yellow used below can be checked
        // per channel.
        GLTexture* grid = test::makeGlyphGrid([](int) { return test::Rgba{255, 255, 255, 255}; });
        font = new GLTexturedFont(16, 16, 10, grid);
        group = new GLOverlayTexts(font);
        group->visible = 1;
        overlay().add(group, -1, -1);
    }
    // Adds a visible yellow line to the group, which takes it over. Its position is relative to
    // the group's.
    GLOverlayText* text(const char* s, float x, float y, int alignment) {
        auto* t = new GLOverlayText(s, 1, 1, 0, x, y);
        t->alignment = alignment;
        t->visible = 1;
        group->add(t);
        return t;
    }
    GLTexturedFont* font = nullptr;
    GLOverlayTexts* group = nullptr;
};

TEST_F(OverlayTexts, AlignmentPlacesTheLine) {
    EXPECT_EQ(font->count, 1);
    // Five glyphs 10 apart, each 15 wide: 55 pixels from the line's start.
    const std::pair<int, int> starts[] = {{0, 60}, {1, 35}, {2, 10}};
    for (auto [alignment, start] : starts) {
        // Without this the line from the previous round would still be drawn and widen the
        // measured span.
        group->clear();
        text("ABCDE", 60, 20, alignment);
        render();
        EXPECT_EQ(span(27, 1), std::make_pair(start, start + 54)) << "alignment " << alignment;
        EXPECT_EQ(test::pixelAt(start + 5, 27).b, 0) << "yellow";
    }
    // The group's location and a hidden line.
    group->x = 5;
    group->y = 30;
    text("Z", 0, 0, 0)->visible = 0;
    render();
    EXPECT_EQ(span(57, 1), std::make_pair(15, 15 + 54));
    EXPECT_EQ(span(35, 1).second, -1);
    expectWorldState();
}

TEST_F(OverlayTexts, TextAtFindsTheBoxOfTheFirstVisibleLine) {
    group->x = 10;
    group->y = 5;
    group->angle = 90;  // not applied
    GLOverlayText* left = text("ABCDE", 50, 20, 0);
    GLOverlayText* centred = text("ABCDE", 50, 60, 1);
    GLOverlayText* right = text("ABCDE", 50, 100, 2);
    right->scale = 1.25f;  // 62.5 wide, truncated to 62 on the left
    GLOverlayText* hidden = text("ABCDE", 50, 20, 0);
    hidden->visible = 0;
    // Starts at the same place as the first line but is twice as long, so it is found only where
    // the shorter line ends.
    GLOverlayText* under = text("ABCDEFGHIJ", 50, 20, 0);
    struct Case {
        float x, y;
        GLOverlayText* want;
    };
    // Boxes include their edges and the group's offset of (10, 5). The first line covers 60 to 110
    // across and 25 to 41 up, so 110 finds it while 110.5 falls through to the longer one. The
    // scaled line is 16 x 1.25 = 20 high, from 105 to 125, and starts at 60 - 62 = -2.
    const Case cases[] = {
        {60, 25, left},       {110, 41, left},       {110.5f, 30, under}, {59.9f, 30, nullptr},
        {60, 41.1f, nullptr}, {35, 65, centred},     {85, 81, centred},   {34.9f, 70, nullptr},
        {-2, 105, right},     {-2.4f, 105, nullptr}, {60, 125, right},    {60, 125.1f, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(group->textAt(c.x, c.y), c.want) << c.x << ", " << c.y;
}

TEST_F(OverlayPass, BitmapFontLinesStartAtTheirOwnPlaces) {
    auto* group = new GLOverlayTexts(new GLBitmapFont(nullptr, "Arial", 16, 0, 700, false));
    group->visible = 1;
    overlay().add(group, -1, -1);
    // The lines differ in both directions and share no row, so a row's span measures one of them,
    // and a second line that simply continued the first would be noticed.
    const float places[2][2] = {{10, 10}, {70, 60}};
    for (const auto& p : places) {
        auto* t = new GLOverlayText("HH", p[0], p[1]);
        t->alignment = 0;
        t->visible = 1;
        group->add(t);
    }
    render();
    // The H stands on the line's y from a pixel or two right of its x.
    for (const auto& p : places) {
        std::pair<int, int> ink = span(int(p[1]) + 4, 0);
        EXPECT_NEAR(ink.first, p[0] + 1, 1.5f);
        EXPECT_LT(ink.second, p[0] + 30);
        // An H has no part below the baseline, so the row just under it must be empty.
        EXPECT_EQ(span(int(p[1]) - 1, 0).second, -1);
    }
    expectWorldState();
}

}  // namespace
