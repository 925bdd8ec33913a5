/*
 * Checks a viewport that is an overlay item with its own camera and contents, first as a plain
 * object and then as drawn into a window. The ownership test fills it with things that count their
 * own deletions and compares the totals. The drawing tests start from a red window at depth 0.25,
 * so each pixel tells whether its colour, its depth, both or neither was cleared.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/GLOverlay.h"
#include "tests/support/Offscreen.h"
#include "tests/support/RendererWindow.h"
#include "world/GLOverlayViewport.h"
#include "world/GLScenery.h"
#include "world/GLShadow.h"

namespace {

// Things that count their deletions.
struct Deaths {
    int objects = 0, shadows = 0, sceneries = 0;
};

// The counter is held by reference, so the Deaths must be declared before whatever owns the object
// and outlive it.
class CountedObject : public GLObject {
public:
    explicit CountedObject(Deaths& d) : deaths_(d) {}
    ~CountedObject() override { ++deaths_.objects; }
    void draw(GLCamera*) override {}

private:
    Deaths& deaths_;
};

class CountedShadow : public GLShadow {
public:
    CountedShadow(Deaths& d, GLObject* owner) : GLShadow(owner, 1, 1, nullptr), deaths_(d) {}
    ~CountedShadow() override { ++deaths_.shadows; }

private:
    Deaths& deaths_;
};

// The overrides only make the class complete; nothing is rendered in the ownership test, so their
// answers play no part.
class CountedScenery : public GLScenery {
public:
    explicit CountedScenery(Deaths& d) : deaths_(d) {}
    ~CountedScenery() override { ++deaths_.sceneries; }
    bool splitsTranslucent() override { return false; }
    void drawObject(GLCamera*, GLObject*) override {}
    void drawLevel(GLCamera*) override {}
    void drawOpaque(GLCamera*) override {}
    void drawTranslucent(GLCamera*) override {}
    bool isPointVisible(GLCamera*, float, float, float) override { return true; }

private:
    Deaths& deaths_;
};

TEST(OverlayViewport, StartsAsASixtyDegreeCameraOverItsRectangle) {
    GLOverlayViewport v(10, 20, 64, 48);
    EXPECT_EQ(v.viewport[0], 10);
    EXPECT_EQ(v.viewport[1], 20);
    EXPECT_EQ(v.viewport[2], 64);
    EXPECT_EQ(v.viewport[3], 48);
    EXPECT_EQ(v.fieldOfView, 60);
    EXPECT_FLOAT_EQ(v.nearDistance, 0.1f);
    EXPECT_EQ(v.farDistance, 1000);
    EXPECT_FALSE(v.orthographic);
    EXPECT_FALSE(v.visible);
    EXPECT_EQ(v.depth, 0);
    // This is the clear colour's alpha. At 0 a drawn viewport clears depth alone.
    EXPECT_EQ(v.a, 0);
    EXPECT_EQ(v.ambient[0], 1);
    EXPECT_EQ(v.fogColor[3], 1);
    EXPECT_FALSE(v.fogOn);
    EXPECT_EQ(v.scenery, nullptr);
}

TEST(OverlayViewport, OwnsItsContents) {
    Deaths deaths;
    auto* owner = new CountedObject(deaths);
    {
        GLOverlayViewport v(0, 0, 8, 8);
        v.opaqueObjects.add(owner);
        auto* other = new CountedObject(deaths);
        v.transparentObjects.add(other);
        v.shadows.add(new CountedShadow(deaths, nullptr));
        auto* first = new CountedShadow(deaths, owner);
        v.shadows.add(first);
        v.shadows.add(new CountedShadow(deaths, owner));

        // The list holds the ownerless shadow, then two of this owner. Only the first match is
        // deleted, and the last shadow moves from index 2 to 1.
        EXPECT_TRUE(v.removeShadow(owner));
        EXPECT_EQ(deaths.shadows, 1);
        ASSERT_EQ(v.shadows.count, 2);
        EXPECT_EQ(v.shadows.data[1]->owner, owner) << "the later one moved down";
        // This object is in the viewport but has no shadow, so nothing is removed.
        EXPECT_FALSE(v.removeShadow(other));
        EXPECT_EQ(v.shadows.count, 2);

        auto* scenery = new CountedScenery(deaths);
        v.setScenery(scenery);
        v.setScenery(scenery);  // the one held: kept, not deleted
        EXPECT_EQ(deaths.sceneries, 0);
        v.setScenery(new CountedScenery(deaths));
        EXPECT_EQ(deaths.sceneries, 1);
        v.setScenery(nullptr);
        EXPECT_EQ(deaths.sceneries, 2);
        // This one is left in place for the destructor to delete.
        v.setScenery(new CountedScenery(deaths));
    }
    // Read after the block, once the viewport is gone: one object from each list, one shadow
    // removed and two still held, two sceneries replaced and one still held.
    EXPECT_EQ(deaths.objects, 2);
    EXPECT_EQ(deaths.shadows, 3);
    EXPECT_EQ(deaths.sceneries, 3);
}

// The window red with depth 0.25 everywhere, then the viewport drawn by the renderer's 2-D pass.
class ViewportPass : public ::testing::Test {
protected:
    static constexpr int kWidth = 96, kHeight = 64;

    void SetUp() override {
        ASSERT_TRUE(context_.ok());
        window_ = new test::RendererWindow(kWidth, kHeight);
        // The fractions are dropped, not rounded: 16.7 becomes 16 and 24.9 becomes 24, giving x
        // from 16 to 48 and y from 8 to 32, as inside() has it.
        viewport_ = new GLOverlayViewport(16.7f, 8, 32, 24.9f);
        viewport_->visible = 1;
        window_->overlay->add(viewport_, -1, -1);
        glClearColor(1, 0, 0, 1);
        glClearDepth(0.25);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Back to black and 1, so that red and 0.25 can only come from the clear above, and a
        // clear colour left behind by the viewport would be noticed.
        glClearColor(0, 0, 0, 1);
        glClearDepth(1);
    }
    void TearDown() override {
        // The viewport was handed to the window's overlay and is not deleted here. The error check
        // comes last so that it covers the window's teardown too.
        delete window_;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    static bool inside(int x, int y) { return x >= 16 && x < 48 && y >= 8 && y < 32; }
    static float depthAt(int x, int y) {
        float d = 0;
        glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
        return d;
    }
    // Every pixel against what it should be inside and outside the rectangle.
    static void expectPixels(const test::Rgba& in, float depthIn) {
        // Mismatches are added up and checked once, instead of reporting up to 96 * 64 = 6144
        // pixels singly. Alpha is not compared.
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                test::Rgba p = test::pixelAt(x, y);
                const test::Rgba want = inside(x, y) ? in : test::Rgba{255, 0, 0, 255};
                const float d = depthAt(x, y);
                wrong += p.r != want.r || p.g != want.g || p.b != want.b ||
                         std::abs(d - (inside(x, y) ? depthIn : 0.25f)) > 1e-3f;
            }
        EXPECT_EQ(wrong, 0);
    }

    // As a member, the context is made before SetUp and destroyed after TearDown, so it is there
    // while the window is deleted.
    test::OffscreenContext context_{kWidth, kHeight};
    test::RendererWindow* window_ = nullptr;
    GLOverlayViewport* viewport_ = nullptr;
};

TEST_F(ViewportPass, ClearsColourAndDepthInsideItsRectangleOnly) {
    viewport_->r = 0, viewport_->g = 1, viewport_->b = 0, viewport_->a = 1;
    window_->renderFrame();
    test::savePicture("OverlayViewport-clear", kWidth, kHeight);
    expectPixels({0, 255, 0, 255}, 1.0f);

    // The viewport must put back the state it changes. A matrix stack depth of 1 is the lowest
    // there is, so it shows that each push was popped.
    GLint box[4];
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(box[2], kWidth) << "back to the whole window";
    EXPECT_EQ(box[3], kHeight);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    GLfloat clearColour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    // The viewport cleared with green at 1; SetUp had left it at 0.
    EXPECT_EQ(clearColour[1], 0);
    GLint stack = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &stack);
    EXPECT_EQ(stack, 1);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &stack);
    EXPECT_EQ(stack, 1);
}

TEST_F(ViewportPass, WithClearAlphaZeroOnlyDepthIsCleared) {
    // Green is set but alpha stays 0, so a colour clear made by mistake would show as green over
    // the red.
    viewport_->g = 1;
    window_->renderFrame();
    expectPixels({255, 0, 0, 255}, 1.0f);
}

TEST_F(ViewportPass, LeavesTheItemsAfterItTheWholeWindow) {
    auto* fill = new GLOverlayFill(0, 0, 1, 1);
    fill->visible = 1;
    fill->depth = -0.5f;  // after the viewport
    window_->overlay->add(fill, -1, -1);
    window_->renderFrame();
    // The first two pixels are opposite corners of the window, outside the viewport's rectangle;
    // they would stay red if its scissor were still on. The third lies inside it.
    EXPECT_EQ(test::pixelAt(0, 0).b, 255);
    EXPECT_EQ(test::pixelAt(kWidth - 1, kHeight - 1).b, 255);
    EXPECT_EQ(test::pixelAt(20, 10).b, 255);
}

}  // namespace
