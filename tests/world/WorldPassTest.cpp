/*
 * Renders worlds filled with recording objects and compares the log of their calls with the order
 * expected from the pass. Where a log can't show the result, the tests read pixels, depth, stencil
 * or GL state after the frame. The fixture shares one log and one world between the helpers and
 * the test body, so tests that loop over cases empty both before they refill them. The last two
 * tests leave the pass aside and follow ownership: what the world deletes, keeps or hands back,
 * and how the app creates and destroys its world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/GLFixture.h"
#include "tests/world/WorldRecorders.h"
#include "world/GLWorld.h"
#include "world/GLWorldApp.h"

namespace {

using worldtest::Item;
using worldtest::Log;

// The camera 10 units above the origin looking down; the window is not a custom viewport.
class WorldPass : public test::GLFixture {
protected:
    void SetUp() override {
        GLFixture::SetUp();
        lookDown();
        camera().customViewport = 0;
    }
    // The items of the order tests: two opaque, two transparent, with the near
    // ones 5 and 3 units from the camera and the far ones 8 and 9.
    void addOrderedItems() {
        // The opaque pair is added nearest first, which is already its drawing order, but the
        // transparent pair is added nearest first too and has to be reversed. The world's lists
        // hold the items, so these pointers are good until the lists are cleared, and calling this
        // again replaces them.
        world.addObject(nearOpaque = new Item(log, "A", 0, 5, 0));
        world.addObject(farOpaque = new Item(log, "B", 0, 2, 0));
        world.addObject(nearTransparent = new Item(log, "E", 0, 7, 0, true));
        world.addObject(farTransparent = new Item(log, "F", 0, 1, 0, true));
    }
    // Goes beyond the general state check to what a pass may change for itself: the scissor test,
    // the culled side, which matters when a mirrored image reverses the winding, and the matrix
    // mode.
    static void expectPassState() {
        expectWorldState();
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        GLint cull = 0, mode = 0;
        glGetIntegerv(GL_CULL_FACE_MODE, &cull);
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(cull, GL_BACK);
        EXPECT_EQ(mode, GL_MODELVIEW);
    }

    // Declared before the world so that it is destroyed after it: recorders held by the world may
    // still write to the log while they are being deleted.
    Log log;
    GLWorld world;
    Item* nearOpaque = nullptr;
    Item* farOpaque = nullptr;
    Item* nearTransparent = nullptr;
    Item* farTransparent = nullptr;
};

TEST_F(WorldPass, LevelPathCallsInOrder) {
    for (bool split : {false, true}) {
        SCOPED_TRACE(split ? "two passes" : "one pass");
        log.calls.clear();
        GLWorld& w = world;
        // The object and shadow lists are emptied one by one because clear() leaves them as they
        // are and lets go of the scenery and the backgrounds. Without this, the second round would
        // draw the first round's items as well.
        w.opaqueObjects.clear();
        w.transparentObjects.clear();
        w.shadows.clear();
        w.lights.clear();
        w.clear();

        auto* level = new worldtest::Scenery(log);
        level->split = split;
        level->shadowsOn = 1;
        level->furniture.add(new worldtest::Furniture(log));
        w.setScenery(level);
        auto* terrain = new worldtest::Terrain(log, false, false, false);
        w.setTerrain(terrain);
        w.addCloudLayer(new worldtest::Cloud(log), true);
        w.setSun(new worldtest::Sun(log, M3tVectorf(0, -1, 0)));
        w.setMoon(new worldtest::Moon(log, M3tVectorf(0.1f, -1, 0)));
        w.lights.add(new worldtest::Light(log, "L", 0, 6, 0));
        addOrderedItems();
        auto* hidden = new Item(log, "C", 0, 6, 0);
        // Three items must be missing from the log for three different reasons: C is switched off,
        // D is reported hidden by the level, and O lies outside the view.
        hidden->visible = 0;
        w.addObject(hidden);
        auto* unseen = new Item(log, "D", 0, 4, 0);
        level->hidden.push_back(unseen);
        w.addObject(unseen);
        w.addObject(new Item(log, "O", 50, 5, 0));  // outside the view
        w.shadows.add(new GLShadow(farOpaque, 1, 1, nullptr));
        // This shadow's caster is hidden by the level, so the shadow has to be skipped with it;
        // the log expects the one under B alone.
        w.shadows.add(new GLShadow(unseen, 1, 1, nullptr));

        w.render(&camera());
        const std::string middle = split ? "opaque" : "level";
        // The sky comes first, then the level and its furniture, opaque items nearest first,
        // terrain, shadows and clouds. Transparent items follow farthest first, and halos and the
        // sun's glow close the frame. A split level draws its opaque part early and its
        // translucent part after the clouds, so that what lies behind it is already there.
        EXPECT_EQ(log.joined(), "sun moon setup " + middle + " prepare furnish light A light B terrain shadow B cloud" +
                                    (split ? " translucent" : "") + " light F light E halo L glow");
        expectPassState();
    }
}

TEST_F(WorldPass, TerrainPathLightsTheNearestAndMirrors) {
    auto* level = new worldtest::Scenery(log);
    level->visible = 0;  // set but hidden: the terrain path
    world.setScenery(level);
    world.setTerrain(new worldtest::Terrain(log, true, false, true));
    world.addCloudLayer(new worldtest::Cloud(log), true);
    const M3tVectorf towardsSun = M3tVectorf(0, 0.6f, 0.8f);  // behind the camera: neither disc nor glow
    world.setSun(new worldtest::Sun(log, towardsSun));
    world.setMoon(new worldtest::Moon(log, M3tVectorf(0, -1, 0)));
    auto* dark = new worldtest::Light(log, "L0", 0, 9, 0);
    // The nearest light of all but switched off, so it may take no GL light, draw no halo and not
    // become the main light.
    dark->visible = 0;
    world.lights.add(dark);
    // Light i hangs at y = 9.5 - i, which is i + 0.5 from the camera. They are added farthest
    // first, so picking the nearest needs a real comparison of distances and can't succeed by list
    // order.
    for (int i = 9; i >= 1; --i) world.lights.add(new worldtest::Light(log, "L" + std::to_string(i), 0, 9.5f - i, 0));
    world.addObject(new Item(log, "A", 0, 5, 0));
    world.addObject(new Item(log, "E", 0, 7, 0, true));
    world.shadows.add(new GLShadow(world.opaqueObjects.data[0], 1, 1, nullptr));

    world.render(&camera());
    // The sun takes GL light 0, which leaves seven of the eight for the nearest listed lights, L1
    // to L7. L8 and L9 light nothing but still draw their halos, and halos follow the list, not
    // the distance.
    std::string lights = "apply 0 sun";
    for (int i = 1; i <= 7; ++i) lights += " apply " + std::to_string(i) + " L" + std::to_string(i);
    std::string halos;
    for (int i = 9; i >= 1; --i) halos += " halo L" + std::to_string(i);
    // The mirrored image, marked (m), is drawn completely before the normal one and has neither
    // terrain nor shadows. Unlike on the level path, the terrain here comes before the opaque
    // items.
    EXPECT_EQ(log.joined(), "moon " + lights + " A(m) cloud(m) E(m) terrain A shadow A cloud E" + halos);

    // The nearest listed light is the main one: a point light, by its position.
    EXPECT_FALSE(camera().mainLightSet);
    // L1 is the nearest visible light and hangs at y = 9.5 - 1 = 8.5. For a point light this field
    // carries the position, which the cleared flag above tells apart from a direction.
    EXPECT_FLOAT_EQ(camera().mainLightDirection[1], 8.5f);
    EXPECT_FALSE(camera().mirroredPass);
    EXPECT_TRUE(camera().terrainShadows);
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(glIsEnabled(GLenum(GL_LIGHT0 + i))) << i;

    // The sun's direction was sent again in the unmirrored frame.
    float position[4];
    // GL stores a light's position in eye space, multiplied by the modelview matrix in force when
    // it was sent. Multiplying the world direction by the camera's final matrix must give the same
    // numbers; a direction last sent in the mirrored frame would not match. A fourth component of
    // 0 marks a directional light.
    glGetLightfv(GL_LIGHT0, GL_POSITION, position);
    const double* mv = camera().modelView;
    const float d[3] = {towardsSun.x, towardsSun.y, towardsSun.z};
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(position[r], mv[r] * d[0] + mv[4 + r] * d[1] + mv[8 + r] * d[2], 1e-5) << r;
    EXPECT_EQ(position[3], 0.0f);
    expectPassState();
}

TEST_F(WorldPass, NoListedLightLeavesTheSunAsMainLight) {
    // The direction has length 5 on purpose: the main light must come out as a unit vector, (0,
    // 0.6, 0.8). It also points away from where the camera looks, so no disc or glow is logged.
    world.setSun(new worldtest::Sun(log, M3tVectorf(0, 3, 4)));
    world.render(&camera());
    EXPECT_EQ(log.joined(), "apply 0 sun");
    EXPECT_TRUE(camera().mainLightSet);
    EXPECT_FLOAT_EQ(camera().mainLightDirection[1], 0.6f);
    EXPECT_FLOAT_EQ(camera().mainLightDirection[2], 0.8f);
}

TEST_F(WorldPass, ClearsAsTheLayersAsk) {
    struct Case {
        const char* label;
        int layers;  // 0 none; 1 an invisible base and a visible later layer; 2 a visible base and two later
        bool customViewport;
        const char* drawn;
        uint8_t blueAtCentre;  // the colour from before the pass survives
    };
    // The colour buffer is left alone when a visible base layer will cover the whole window. An
    // invisible base stops the later layers too, so the clear is needed. With a custom viewport
    // the window is cleared even though the base is drawn.
    const Case cases[] = {
        {"no layers", 0, false, "", 0},
        {"invisible base", 1, false, "", 0},
        {"visible base", 2, false, "base later blended", 255},
        {"custom viewport", 2, true, "base later blended", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        log.calls.clear();
        world.backgrounds.clear();
        if (c.layers > 0) {
            auto* base = new worldtest::Layer(log, "base");
            base->visible = c.layers == 2;
            world.backgrounds.add(base);
            world.backgrounds.add(new worldtest::Layer(log, "later"));
            if (c.layers == 2) {
                auto* hidden = new worldtest::Layer(log, "hidden");
                hidden->visible = 0;
                world.backgrounds.add(hidden);
            }
        }
        // Layers log their own deletion, so the log is emptied again here; otherwise the previous
        // case's layers could appear in front of this one's calls.
        log.calls.clear();
        setFloat4(world.clearColor, 1, 0, 0, 0);
        camera().setViewport(0, 0, c.customViewport ? 32 : kSize, c.customViewport ? 32 : kSize);
        camera().customViewport = c.customViewport;
        // Fills all three buffers with values the pass would not produce, so a clear that was left
        // out shows up in the reads below.
        glClearColor(0, 0, 1, 1);
        glClearDepth(0.5);
        glClearStencil(7);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // Clear values are GL state that outlives the clear. Both go back to their defaults, or
        // the pass's own clear could write 0.5 and 7 again and fail for the wrong reason.
        glClearDepth(1.0);
        glClearStencil(0);

        world.render(&camera());
        EXPECT_EQ(log.joined(), c.drawn);
        // This point lies outside the 32 x 32 custom viewport, so that case also shows that the
        // clear reaches beyond the viewport.
        test::Rgba far = test::pixelAt(48, 48);
        EXPECT_EQ(far.b, c.blueAtCentre);
        EXPECT_EQ(far.r, 255 - c.blueAtCentre);
        float depth = 0;
        glReadPixels(48, 48, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        EXPECT_EQ(depth, 1.0f);
        // The stencil is cleared with the depth, one fill of the buffer they share.
        GLint stencilBits = 0;
        glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
        ASSERT_GT(stencilBits, 0);
        // Starts at a value that fails, in case the read writes nothing.
        GLubyte stencil = 0xFF;
        glReadPixels(48, 48, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
        EXPECT_EQ(stencil, 0);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], c.customViewport ? 32 : kSize);
        expectPassState();
    }
}

// The last square painted shows: opaque items nearest first, transparent ones farthest first.
TEST_F(WorldPass, DrawingOrderShowsInThePixels) {
    for (bool levelPath : {true, false}) {
        SCOPED_TRACE(levelPath ? "level path" : "terrain path");
        world.opaqueObjects.clear();
        world.transparentObjects.clear();
        world.setScenery(levelPath ? new worldtest::Scenery(log) : nullptr);
        addOrderedItems();
        // The far opaque item is green and must cover the near red one, while the near blue
        // transparent item must cover the far yellow one. The result depends on painting order
        // alone; if depth decided, the near opaque item would win.
        nearOpaque->paint(1, 0, 0);
        farOpaque->paint(0, 1, 0);
        nearTransparent->paint(0, 0, 1);
        farTransparent->paint(1, 1, 0);
        for (int frame = 0; frame < 2; ++frame) {  // the second from the first frame's order
            world.render(&camera());
            test::Rgba opaque = test::pixelAt(16, 32), transparent = test::pixelAt(48, 32);
            EXPECT_EQ(opaque.g, 255);
            EXPECT_EQ(opaque.r, 0);
            EXPECT_EQ(transparent.b, 255);
            EXPECT_EQ(transparent.r, 0);
        }
        // Farther away now: the order follows.
        nearOpaque->m[13] = 0;
        world.render(&camera());
        EXPECT_EQ(test::pixelAt(16, 32).r, 255);
    }
}

// A stencil shadow caster that marks the left half of the window.
class Marker : public Item {
public:
    bool marks = true;
    using Item::Item;
    // Writes 1 into the stencil wherever the square passes, with colour writes masked so that
    // nothing is visible yet; the darkening is left to the pass. The attribute push undoes
    // whatever the square enables or disables, and the mask and the stencil test are put back by
    // hand because later drawing relies on them.
    void drawShadowTransformed(int, const M3tVectorf&, GLShadowedDelegate*, const M3tMatrixf*) override {
        if (!marks) return;
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 1, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        const float none[3] = {0, 0, 0};
        glPushAttrib(GL_ENABLE_BIT);
        worldtest::paintSquare(none, true);
        glPopAttrib();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_STENCIL_TEST);
    }
};

TEST_F(WorldPass, StencilShadowsDarkenWhatTheyMarked) {
    gHasStencil = 1;
    auto* level = new worldtest::Scenery(log);
    level->shadowsOn = 1;
    // Half darkness over the white clear colour gives 255 x 0.5, about 128, where the stencil was
    // marked.
    level->darkness = 0.5f;
    world.setScenery(level);
    setFloat4(world.clearColor, 1, 1, 1, 1);
    auto* caster = new Marker(log, "M", 0, 5, 0);
    world.addObject(caster);
    auto* shadow = new GLShadow(caster, 1, 1, nullptr);
    shadow->kind = GLShadow::STENCIL;
    world.shadows.add(shadow);
    // The shadow is put straight into the list, so the test keeps this count itself. The pass goes
    // by it: at 0 nothing is darkened even though the caster would mark.
    world.stencilShadowCount = 1;

    struct Case {
        const char* label;
        bool marks;
        int stencilShadows;
        bool darkened;
    };
    // The order matters: the second case runs right after a marked frame, so stencil values that
    // survived from it would darken the left half again.
    const Case cases[] = {
        {"marked", true, 1, true},
        {"nothing marked this frame", false, 1, false},  // the last frame's marks were cleared
        {"no stencil shadow counted", true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        caster->marks = c.marks;
        world.stencilShadowCount = c.stencilShadows;
        world.render(&camera());
        test::Rgba marked = test::pixelAt(16, 32), clear = test::pixelAt(48, 32);
        EXPECT_NEAR(marked.r, c.darkened ? 128 : 255, 1);
        EXPECT_EQ(clear.r, 255);
        expectPassState();
    }
    // The last case left the count at 0. It is set back to match the one shadow in the list, so
    // that removing the shadow can be seen to lower it; a second removal finds nothing and returns
    // false.
    world.stencilShadowCount = 1;
    EXPECT_TRUE(world.removeShadow(caster));
    EXPECT_EQ(world.stencilShadowCount, 0);
    EXPECT_FALSE(world.removeShadow(caster));
}

TEST_F(WorldPass, AmbientAndFog) {
    setFloat4(world.ambient, 0.2f, 0.3f, 0.4f, 1);
    setFloat4(world.fogColor, 0.5f, 0.5f, 0.5f, 1);
    world.fogDistance = 100;
    // On comes before off, so the second frame has to disable fog actively and can't pass just
    // because it was never enabled.
    for (bool fog : {true, false}) {
        world.fogOn = fog;
        world.render(&camera());
        EXPECT_EQ(bool(glIsEnabled(GL_FOG)), fog);
        float ambient[4], density = 0;
        glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
        EXPECT_FLOAT_EQ(ambient[1], 0.3f);
        if (!fog) continue;
        GLint mode = 0;
        glGetIntegerv(GL_FOG_MODE, &mode);
        glGetFloatv(GL_FOG_DENSITY, &density);
        EXPECT_EQ(mode, GL_EXP2);
        // The fog factor falls to 0.01 at the fog distance.
        EXPECT_NEAR(std::exp(-std::pow(density * 100, 2)), 0.01, 1e-6);
    }
    glDisable(GL_FOG);
}

TEST(WorldContainer, ListsAndOwnership) {
    // Lives outside the inner block so that it is still there when the world at the block's end
    // deletes what it holds.
    Log log;
    {
        GLWorld world;
        auto* first = new worldtest::Layer(log, "first");
        EXPECT_EQ(world.addBackground(first, false), nullptr);
        EXPECT_EQ(world.backgrounds.count, 1);
        auto* second = new worldtest::Layer(log, "second");
        // With false, the replaced base is returned and the caller has to delete it, as the next
        // line does. With true, the world deletes it itself, which is how the second layer goes
        // when the third arrives. Adding the base already held must delete nothing, or the world
        // would keep a dangling pointer.
        EXPECT_EQ(world.addBackground(second, false), first);  // handed back, the caller's now
        delete first;
        EXPECT_EQ(world.addBackground(second, true), nullptr);  // already held: kept
        EXPECT_EQ(world.backgrounds.count, 1);
        world.addBackground(new worldtest::Layer(log, "third"), true);
        EXPECT_EQ(log.joined(), "~first ~second");

        Item* item = new Item(log, "T", 0, 0, 0, true);
        world.addObject(item);
        item->translucent = 0;  // the list was chosen when it was added
        world.addObject(new Item(log, "O", 0, 0, 0));
        EXPECT_EQ(world.transparentObjects.at(0), item);
        EXPECT_EQ(world.opaqueObjects.count, 1);

        auto* level = new worldtest::Scenery(log);
        world.setScenery(level);
        world.setScenery(level);  // the same one again is kept, not deleted
        EXPECT_EQ(world.scenery, level);
        world.shadows.add(new GLShadow(item, 1, 1, nullptr));
        // The shadow belongs to the transparent item, so asking for the opaque one's removes
        // nothing and the count is still 1 below.
        EXPECT_FALSE(world.removeShadow(world.opaqueObjects.at(0)));

        log.calls.clear();
        // Deletes the backgrounds and drops the scenery but leaves the object and shadow lists, so
        // a caller that refills the world has to empty those separately.
        world.clear();
        EXPECT_EQ(log.joined(), "~third");
        EXPECT_EQ(world.scenery, nullptr);
        EXPECT_EQ(world.backgrounds.count, 0);
        EXPECT_EQ(world.transparentObjects.count, 1);
        EXPECT_EQ(world.shadows.count, 1);
    }
}

class App : public GLWorldApp {
public:
    // Releases the GL side here, even when an assertion ends the test early. After a full run it
    // is the second call, so releasing with no world left must do no harm.
    ~App() override { releaseGL(); }
    bool initScene() override { return true; }
    void shutdown() override {}
    void update() override {}
};

TEST(WorldApp, MakesDrawsAndDeletesTheWorld) {
    // Locals are destroyed in reverse order: the app goes first, while the log its layers write to
    // and the GL context its release needs still exist. Changing the order of these declarations
    // would break that.
    test::OffscreenContext context(32, 32);
    ASSERT_TRUE(context.ok());
    test::CapabilityFlags flags;
    Log log;
    App app;
    app.width = app.height = 32;
    app.initGL();
    ASSERT_NE(app.world, nullptr);
    app.world->addBackground(new worldtest::Layer(log, "sky"), true);
    app.renderFrame();
    EXPECT_EQ(log.joined(), "sky");
    // Deletes the world together with the layer it was given and sets the pointer to null, which
    // is why the log gains the layer's deletion.
    app.releaseGL();
    EXPECT_EQ(app.world, nullptr);
    EXPECT_EQ(log.joined(), "sky ~sky");
}

}  // namespace
