// Models drawn on an offscreen context: both drawing paths, the skins the
// loader gives them, objects hung on tags and shadows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/DRZipFile.h"
#include "core/GLProgram.h"
#include "core/GLTexture.h"
#include "core/GLVertexBuffer.h"
#include "tests/support/GLFixture.h"
#include "tests/world/model/ModelFixture.h"
#include "tools/fixtures/ImageFixtures.h"
#include "tools/model/Shapes.h"
#include "world/GLBone.h"
#include "world/ModelLoader.h"

namespace {

const uint8_t kLeft[3] = {250, 40, 10}, kRight[3] = {20, 60, 240};

// Seen from above: a box from x -4 to -1 in frame 0, moved 5 along x in frame 1,
// lit by light 0 only, skinned red on the left and blue on the right.
class ModelDraw : public test::GLFixture {
protected:
    // The fixture's own setup runs first because the calls below need its context. lookDown
    // precedes the light because OpenGL takes a light's position through the modelview matrix
    // current at that call. The light's last component 0 makes it a direction, of length 1, and it
    // meets an upward face at 0.8 strength.
    void SetUp() override {
        test::GLFixture::SetUp();
        lookDown();
        const float light[4] = {0.6f, 0.8f, 0, 0}, white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, light);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glLightfv(GL_LIGHT0, GL_AMBIENT, black);
        glLightfv(GL_LIGHT0, GL_SPECULAR, black);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
        glEnable(GL_LIGHT0);
    }
    // Undoes the light while the context still exists, hence before the fixture's own teardown.
    void TearDown() override {
        glDisable(GL_LIGHT0);
        test::GLFixture::TearDown();
    }

    std::vector<fixtures::ZipEntry> entries(const modelwriter::Model& m) {
        return {{"models/m/box.md3", test::bytesOf(m, test::Layout::MD3), true},
                {"models/m/skin.tga", test::splitSkin(kLeft, kRight), true},
                {"models/m/mask.tga", test::skinOf(128, 128, 128), true},
                {"models/m/big.tga", test::skinOf(128, 128, 128, 4, 4), true}};
    }
    std::unique_ptr<GLModel> load(const char* skin = "models/m/skin.tga", const char* mask = nullptr) {
        // The archive is closed when this returns, so the model must have taken everything it
        // needs out of it by then.
        test::Archive archive(entries(test::movingBox(2, {-4, -1, -3}, {-1, 1, 3}, {5, 0, 0})));
        return std::unique_ptr<GLModel>(loadModel(archive.zip(), "models/m/box.md3", skin, mask, false));
    }
    std::vector<test::Rgba> drawn(GLModel& model, bool inWorldState = true) {
        clear();
        model.draw(&camera());
        // Checks that draw put the world's GL state back. Skipped when the caller has itself left
        // that state, as with lighting switched off.
        if (inWorldState) expectWorldState();
        return test::readPixels(kSize, kSize);
    }
    // Window pixels where something was drawn.
    static int covered(const std::vector<test::Rgba>& pixels, int x0, int x1) {
        // Counts over the full height, in columns x0 up to but not including x1. Only red and blue
        // are looked at, which is enough for the skin's colours on a black background.
        int n = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = x0; x < x1; ++x) n += pixels[size_t(y * kSize + x)].r + pixels[size_t(y * kSize + x)].b > 0;
        return n;
    }
};

// How the scene is lit when both paths draw: a blended frame must be lit as
// the unblended frames around it, whatever the light.
struct Lighting {
    const char* what;
    // Changes GL state without undoing it; the caller wraps it in glPushAttrib and glPopAttrib.
    void (*set)();
    bool inWorldState = true;
};

const Lighting kLightings[] = {
    {"directional light 0", [] {}},
    {"light 0 off, scene ambient",
     [] {
         // With the light off only the scene's ambient term is left, and its three channels differ
         // so that one used for another would show.
         const float grey[4] = {0.5f, 0.4f, 0.3f, 1};
         glDisable(GL_LIGHT0);
         glLightModelfv(GL_LIGHT_MODEL_AMBIENT, grey);
     }},
    {"lighting off, a current colour",
     [] {
         // Unlit drawing takes the current colour instead of a material. Lighting being off is
         // itself a departure from the world state, hence the false below.
         glDisable(GL_LIGHTING);
         glColor4f(0.2f, 0.9f, 0.5f, 1);
     },
     false},
    {"long direction, ambient and specular",
     [] {
         // This direction is about 5.1 long. The fixed pipeline makes it unit length before
         // lighting, so a path that used it as given would come out far too bright.
         const float light[4] = {3, 4, 1, 0}, dim[4] = {0.3f, 0.3f, 0.3f, 1}, grey[4] = {0.2f, 0.2f, 0.2f, 1};
         glLightfv(GL_LIGHT0, GL_POSITION, light);
         glLightfv(GL_LIGHT0, GL_AMBIENT, dim);
         glLightfv(GL_LIGHT0, GL_SPECULAR, dim);
         glLightModelfv(GL_LIGHT_MODEL_AMBIENT, grey);
     }},
    {"positional, attenuated",
     [] {
         // The last component 1 makes this a point 6 above the origin, so the direction and
         // distance differ from vertex to vertex. Straight below it on the box's top, 5 away, the
         // light falls to 1 / (1 + 0.25 + 0.25) = 0.67.
         const float light[4] = {0, 6, 0, 1};
         glLightfv(GL_LIGHT0, GL_POSITION, light);
         glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, 0.05f);
         glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0.01f);
     }},
};

// Draws every lighting and case without a vertex buffer, builds the buffer, then draws them all
// again and compares pixel by pixel. The order matters: once the buffer exists, the model no
// longer takes the first path.
TEST_F(ModelDraw, BufferAndProcessorDrawTheSamePixels) {
    auto model = load();
    ASSERT_TRUE(model);
    struct Case {
        int current, next;
        float fraction;
    };
    // Both whole frames, a blend halfway, a blend going backwards, and two different frames at
    // fraction 0, which must look like frame 0 alone.
    const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {0, 1, 0.5f}, {1, 0, 0.25f}, {0, 1, 0.0f}};
    std::vector<std::vector<test::Rgba>> onProcessor;
    for (const Lighting& lighting : kLightings) {
        // Saves the light's parameters, the enable flags and the current colour, so each lighting
        // starts from what SetUp left instead of adding to the one before.
        glPushAttrib(GL_LIGHTING_BIT | GL_ENABLE_BIT | GL_CURRENT_BIT);
        lighting.set();
        for (const Case& c : cases) {
            model->currentFrame = c.current, model->nextFrame = c.next, model->fraction = c.fraction;
            onProcessor.push_back(drawn(*model, lighting.inWorldState));
        }
        glPopAttrib();
    }
    model->buildVertexBuffer();
    ASSERT_NE(model->vertexBuffer, nullptr);
    ASSERT_NE(gFrameBlendProgram, nullptr);
    // Runs on across both loops to find the matching earlier picture: lighting 2, case 3 is
    // picture 2 * 5 + 3 = 13. Both passes must therefore go through lightings and cases in the
    // same order.
    size_t shown = 0;
    for (const Lighting& lighting : kLightings) {
        glPushAttrib(GL_LIGHTING_BIT | GL_ENABLE_BIT | GL_CURRENT_BIT);
        lighting.set();
        for (size_t i = 0; i < std::size(cases); ++i, ++shown) {
            SCOPED_TRACE(std::string(lighting.what) + ", case " + std::to_string(i));
            model->currentFrame = cases[i].current, model->nextFrame = cases[i].next;
            model->fraction = cases[i].fraction;
            const std::vector<test::Rgba> onCard = drawn(*model, lighting.inWorldState);
            int differ = 0, lit = 0;
            for (size_t p = 0; p < onCard.size(); ++p) {
                const test::Rgba a = onCard[p], b = onProcessor[shown][p];
                lit += a.r + a.b > 0;
                // A pixel differs when any channel is off by more than 2 of 255, which lets
                // rounding pass. The few pixels still allowed to differ leave room for edges
                // rasterised differently.
                differ += std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) > 2;
            }
            // Two black pictures would agree perfectly, so the comparison only counts if enough
            // was drawn.
            EXPECT_GT(lit, 150);
            EXPECT_LE(differ, 4) << "of " << lit << " pixels drawn";
        }
        glPopAttrib();
    }
    // Frame 0 lies left of the middle, frame 1 right of it, the blend across it.
    EXPECT_EQ(covered(onProcessor[0], kSize / 2, kSize), 0);
    // Pictures 0 to 2 belong to the first lighting. The box spans x from -4 to -1, from 1 to 4,
    // and in the blend from -1.5 to 1.5.
    EXPECT_EQ(covered(onProcessor[1], 0, kSize / 2), 0);
    EXPECT_GT(covered(onProcessor[2], 0, kSize / 2), 50);
    EXPECT_GT(covered(onProcessor[2], kSize / 2, kSize), 50);
    // The skin's two halves show on the two ends of the box's top.
    const test::Rgba a = onProcessor[0][size_t(32 * kSize + 20)], b = onProcessor[0][size_t(32 * kSize + 26)];
    // Which colour lies on which end is left open; one pixel must be clearly red and the other
    // clearly blue.
    EXPECT_TRUE((a.r > 2 * a.b && b.b > 2 * b.r) || (b.r > 2 * b.b && a.b > 2 * a.r))
        << int(a.r) << " " << int(a.b) << " / " << int(b.r) << " " << int(b.b);
    model.reset();
    EXPECT_EQ(gFrameBlendProgram, nullptr) << "the last buffer lets go of the program";
}

TEST_F(ModelDraw, NoFrameShowsTheFirst) {
    auto model = load();
    ASSERT_TRUE(model);
    ASSERT_EQ(model->currentFrame, -1);
    const std::vector<test::Rgba> none = drawn(*model);
    model->currentFrame = model->nextFrame = 0;
    // Both pictures take the same path with the same numbers, so they must match to the bit, with
    // no tolerance as between two paths.
    EXPECT_EQ(std::memcmp(none.data(), drawn(*model).data(), none.size() * sizeof(test::Rgba)), 0);
    EXPECT_GT(covered(none, 0, kSize / 2), 150);
}

TEST_F(ModelDraw, ReuseDrawsWhatTheScratchHolds) {
    auto model = load();
    ASSERT_TRUE(model);
    // drawFrame is called directly, without draw around it, so the test sets up plain white
    // drawing itself and puts the state back before checking.
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor3f(1, 1, 1);
    glCullFace(GL_FRONT);
    clear();
    model->currentFrame = model->nextFrame = 0;
    model->drawFrame(false);
    // The frame numbers now say 1 while the scratch still holds frame 0, so only a draw that skips
    // decoding can show frame 0. No other decode into that buffer may come between the two calls.
    model->currentFrame = model->nextFrame = 1;
    clear();
    model->drawFrame(true);  // still frame 0
    const std::vector<test::Rgba> reused = test::readPixels(kSize, kSize);
    clear();
    model->drawFrame(false);
    const std::vector<test::Rgba> fresh = test::readPixels(kSize, kSize);
    glCullFace(GL_BACK);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    EXPECT_GT(covered(reused, 0, kSize / 2), 150);
    EXPECT_EQ(covered(reused, kSize / 2, kSize), 0);
    EXPECT_EQ(covered(fresh, 0, kSize / 2), 0);
    EXPECT_GT(covered(fresh, kSize / 2, kSize), 150);
}

TEST_F(ModelDraw, SkinsOnlyFromNamesThatBeginWithALetter) {
    auto skinned = load();
    ASSERT_TRUE(skinned);
    GLMaterial* material = dynamic_cast<GLMaterial*>(skinned->material);
    ASSERT_NE(material, nullptr);
    ASSERT_NE(material->texture, nullptr);
    EXPECT_EQ(material->shininess, 64.0f);
    // One holder each: the model holds the material and the material holds the texture, so the
    // loader has kept no reference that would leak.
    EXPECT_EQ(material->count, 1);
    EXPECT_EQ(material->texture->count, 1);
    EXPECT_FALSE(skinned->translucent);

    // No usable skin: the default material, drawn untextured (lit white).
    for (const char* skin : {"*", "1skin.tga", "", "models/m/missing.tga", "models/m/box.md3"}) {
        SCOPED_TRACE(skin);
        // The first three names do not begin with a letter, the fourth is not in the archive and
        // the fifth is an entry that is no picture. None of them may stop the model itself from
        // loading.
        auto plain = load(skin);
        ASSERT_TRUE(plain);
        EXPECT_EQ(plain->material->texture, nullptr);
        EXPECT_EQ(plain->material->shininess, 10.0f);
        plain->currentFrame = plain->nextFrame = 0;
        const test::Rgba p = drawn(*plain)[size_t(32 * kSize + 23)];
        // A white top at 0.8 strength gives 204. Equal red and blue then rule out the skin, whose
        // halves are far from grey.
        EXPECT_GT(p.r, 200);
        EXPECT_EQ(p.r, p.b);
    }
    EXPECT_TRUE(load(nullptr));
}

TEST_F(ModelDraw, AlphaMaskMakesTheModelTranslucent) {
    auto model = load("models/m/skin.tga", "models/m/mask.tga");
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->translucent);
    GLTexture* texture = model->material->texture;
    ASSERT_NE(texture, nullptr);
    std::vector<uint8_t> texels(2 * 2 * 4);
    glBindTexture(GL_TEXTURE_2D, texture->name);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // The mask's grey becomes the alpha of each texel, while the skin's red stays at 250 rather
    // than being multiplied by it.
    EXPECT_EQ(texels[3], 128);
    EXPECT_EQ(texels[0], kLeft[0]);
    drawn(*model);  // blended, and the world state restored

    // A mask that is no picture, or not of the skin's size, leaves the skin opaque.
    for (const char* mask : {"models/m/box.md3", "models/m/big.tga"}) {
        auto opaque = load("models/m/skin.tga", mask);
        // A bad mask costs only the translucency: the model and its skin still load.
        ASSERT_TRUE(opaque);
        EXPECT_FALSE(opaque->translucent) << mask;
        ASSERT_NE(opaque->material->texture, nullptr);
    }
}

TEST_F(ModelDraw, ReflectionsAddTheEnvironment) {
    // The environment (white) is added at half strength; the second texture
    // (grey 200) dims what is added on unit 1, or the whole sum in a third pass.
    struct Case {
        const char* what;
        bool secondTexture, textureAdd;
        // Gives the expected channel from the one drawn without reflection. For 60 the three cases
        // give 187.5, 160 and 187.5 * 200 / 255 = 147; the sum is cut off at 255 before the third
        // pass dims it.
        double (*blend)(double plain);
    };
    const Case cases[] = {{"environment only", false, true, [](double v) { return std::min(255.0, v + 127.5); }},
                          {"second texture on unit 1", true, true, [](double v) { return std::min(255.0, v + 100.0); }},
                          {"second texture in a third pass", true, false,
                           [](double v) { return std::min(255.0, v + 127.5) * 200.0 / 255.0; }}};
    auto model = load();
    ASSERT_TRUE(model);
    model->currentFrame = model->nextFrame = 0;
    const size_t at = size_t(32 * kSize + 20);
    // Taken with the loader's own material, before the loop replaces it.
    const test::Rgba plain = drawn(*model)[at];
    GLTexture* skin = model->material->texture;
    const uint8_t grey[3] = {200, 200, 200};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gHasTextureEnvAdd = c.textureAdd;
        GLMaterial* shiny = new GLMaterial();
        // The new material must take hold of the skin before setMaterial below lets go of the old
        // one, which until then is its only holder; the other way round the texture would be freed
        // while still needed.
        shiny->setTexture(skin);
        shiny->reflectivity = 0.5f;
        std::vector<uint8_t> white(2 * 2 * 3, 255), dim;
        for (int i = 0; i < 4; ++i) dim.insert(dim.end(), grey, grey + 3);
        dmHold(shiny->environmentTexture, new GLTexture(white.data(), 2, 2, false, false));
        if (c.secondTexture) dmHold(shiny->secondTexture, new GLTexture(dim.data(), 2, 2, false, false));
        model->setMaterial(shiny);
        const test::Rgba p = drawn(*model)[at];
        const uint8_t got[3] = {p.r, p.g, p.b}, base[3] = {plain.r, plain.g, plain.b};
        // The tolerance of 2 covers the rounding of half strengths and of each pass to 8 bits.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.blend(base[k]), 2) << "channel " << k;
    }
}

TEST_F(ModelDraw, BadEntriesGiveNoModel) {
    test::Archive archive(entries(test::movingBox(2, {-4, -1, -3}, {-1, 1, 3}, {5, 0, 0})));
    // One model goes through all the failed loads, so each must leave it as it was, without a
    // bone, radius or skin, and fit for the next attempt.
    GLModel model(false);
    for (const char* name : {"models/m/missing.md3", "models/m/skin.tga", "models/m/box.md2"}) {
        // The skin named here is a good one; that the material still has no texture shows it is
        // not applied when the model's data fails.
        EXPECT_FALSE(loadModelData(archive.zip(), &model, name, "models/m/skin.tga", nullptr)) << name;
        EXPECT_EQ(model.bone, nullptr);
        EXPECT_EQ(model.boundingRadius, 0.0f);
        EXPECT_EQ(model.material->texture, nullptr);
        EXPECT_EQ(loadModel(archive.zip(), name, nullptr, nullptr, true), nullptr);
    }
    // A frame number is set on purpose, so the draw has to notice the missing data itself rather
    // than rely on the frame being -1.
    model.currentFrame = 0;
    drawn(model);  // a model without data draws nothing and fails nothing
}

TEST_F(ModelDraw, HungObjectsFollowTheTag) {
    modelwriter::Model body = test::movingBox(1, {-4, -1, -1}, {-2, 1, 1}, {});
    modelwriter::addTag(body, "tag_weapon", [](int) { return modelwriter::Pose::translation({7, 0, 0}); });
    auto holder = test::modelFrom(test::bytesOf(body, test::Layout::MD3), test::Layout::MD3);
    auto weapon = test::modelFrom(test::bytesOf(test::movingBox(1, {-1, -1, -1}, {1, 1, 1}, {}), test::Layout::MD3),
                                  test::Layout::MD3);
    ASSERT_TRUE(holder && weapon);
    // Draws the holder with whatever hangs on it and reads the red at world x on the middle row.
    // Nine world units cover 32 pixels, so x = 7 lies 24 pixels right of the middle, after
    // truncation.
    auto at = [&](float x) {
        clear();
        holder->drawAttached(&camera());
        expectWorldState();
        return test::pixelAt(int(kSize / 2 + x * 32.0f / 9.0f), kSize / 2).r;
    };
    EXPECT_GT(at(-3), 100);
    // Nothing is at the tag before attaching, so the red found there afterwards can only be the
    // hung box, which spans x from 6 to 8.
    EXPECT_EQ(at(7), 0);
    holder->attach("tag_weapon", weapon.get());
    EXPECT_GT(at(7), 100);
    EXPECT_GT(at(-3), 100);
}

using ModelShadow = test::GroundFixture;

TEST_F(ModelShadow, PartsAndHungObjectsCastPlanarShadows) {
    // The second frame moves the part 3 along z, so the shadow's place tells which frame cast it:
    // z from 2 to 4 in frame 1, from -1 to 1 in frame 0.
    modelwriter::Model body = test::movingBox(2, {-4, -1, -1}, {-2, 1, 1}, {0, 0, 3});
    modelwriter::addTag(body, "tag_weapon", [](int) { return modelwriter::Pose::translation({7, 0, 0}); });
    auto holder = test::modelFrom(test::bytesOf(body, test::Layout::MD3), test::Layout::MD3);
    auto weapon = test::modelFrom(test::bytesOf(test::movingBox(1, {-1, -1, -1}, {1, 1, 1}, {}), test::Layout::MD3),
                                  test::Layout::MD3);
    ASSERT_TRUE(holder && weapon);
    holder->attach("tag_weapon", weapon.get());
    // Element 13 of a column-major matrix is the y translation.
    holder->m[13] = 3;  // above the ground
    holder->currentFrame = holder->nextFrame = 1;
    // Light from straight above drops each shadow directly below its caster, so the ground can be
    // sampled at the casters' own x and z.
    const M3tVectorf light(0, 1, 0);
    glPushMatrix();
    // The holder's matrix is put on the stack here, by the caller, before its shadow is drawn.
    glMultMatrixf(holder->m);
    holder->drawShadowAttached(GLObject::MODE_PLANAR, light, &ground, nullptr);
    glPopMatrix();
    expectWorldState();
    // Bare ground reads 255 and shadowed ground about half of that. The point (0, 0) further down
    // lies between the two casters and must stay bright.
    EXPECT_NEAR(groundAt(-3, 3), 128, 3) << "under the part, in its frame 1";
    EXPECT_EQ(groundAt(-3, 0), 255) << "where frame 0 would be";
    EXPECT_NEAR(groundAt(7, 0), 128, 3) << "under the hung object";
    EXPECT_EQ(groundAt(0, 0), 255);
}

}  // namespace
