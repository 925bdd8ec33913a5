// Pictures of the town drawn by the engine's world pass, as the game sets up
// its level, from the player's start and from three street corners; they are
// kept in the test output folder for a person to look at. The textures are
// plain patterns made here, one per name the level uses.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/GLTexture.h"
#include "core/M3tMath.h"
#include "tests/support/Crate.h"
#include "tests/support/GLFixture.h"
#include "tests/support/RendererWindow.h"
#include "tests/tools/town/TownFixture.h"
#include "tools/fixtures/ImageFixtures.h"
#include "tools/town/TownTextures.h"
#include "town/TownGeometry.h"
#include "town/TownGraph.h"
#include "world/GLWorld.h"

using namespace towntest;

namespace {

struct Look {
    const char* texture;
    uint8_t r, g, b;
    int rows, columns;  // the pattern's joints: bricks, planks, tiles
};

const Look kLooks[] = {
    {town::kTextureGround, 92, 92, 96, 0, 0},
    {town::kTextureTownWall, 125, 115, 100, 4, 2},
    {town::kTextureHouseWalls[0], 190, 150, 110, 8, 4},
    {town::kTextureHouseWalls[1], 165, 110, 90, 8, 4},
    {town::kTextureHouseWalls[2], 205, 195, 170, 4, 0},
    {town::kTexturePubWall, 50, 110, 60, 0, 8},
    {town::kTextureRoof, 140, 60, 45, 8, 0},
    {town::kTextureInteriorWall, 200, 190, 160, 0, 0},
    {town::kTextureInteriorFloor, 130, 90, 55, 0, 6},
    {town::kTextureCeiling, 225, 225, 215, 0, 0},
    {town::kTexturePubFloor, 100, 65, 40, 4, 4},
    {town::kTextureBarCounter, 80, 45, 25, 2, 0},
    {town::kTextureClubFloor, 150, 150, 90, 2, 2},
    {town::kTextureGymFloor, 80, 130, 160, 0, 2},
};

// A 64 x 64 picture: the colour, a little grain, darker joints.
std::vector<uint8_t> picture(const Look& look) {
    const int side = 64;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int row = look.rows ? y * look.rows / side : 0;
            const int shift = row % 2 ? side / (2 * std::max(1, look.columns)) : 0;
            const bool joint = (look.rows && y % (side / look.rows) == 0) ||
                               (look.columns && (x + shift) % (side / look.columns) == 0);
            const int grain = int((x * 7 + y * 13) % 11) - 5;
            for (uint8_t c : {look.r, look.g, look.b})
                pixels.push_back(uint8_t(std::max(0, std::min(255, (joint ? c * 2 / 3 : c) + grain))));
        }
    return fixtures::makeTgaTrueColour(side, side, 24, pixels);
}

// A sign's stand-in: a colour in each quarter, red top left, green top right,
// blue bottom left, yellow bottom right (the file's rows run from the bottom up).
std::vector<uint8_t> quarters() {
    const int side = 64;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const bool top = y >= side / 2, left = x < side / 2;
            const uint8_t r = (top && left) || (!top && !left) ? 230 : 20;
            const uint8_t g = (top && !left) || (!top && !left) ? 230 : 20;
            const uint8_t b = !top && left ? 230 : 20;
            pixels.insert(pixels.end(), {r, g, b});
        }
    return fixtures::makeTgaTrueColour(side, side, 24, pixels);
}

class TownPictures : public TownTest {
protected:
    // The level handed to the world as the main scene sets it up, with a grey
    // stand-in for the asphalt as the fallback, and the camera's lens.
    GLBsp* stage(GLWorld& world, GLCamera& camera) {
        GLBsp* level = level_.release();
        level->showBareMeshes = level->showBarePatches = 1;
        const uint8_t grey[12] = {92, 92, 96, 92, 92, 96, 92, 92, 96, 92, 92, 96};
        dmHold(level->fallbackTexture, new GLTexture(grey, 2, 2, true, false));
        level->visible = 1;
        world.setScenery(level);
        setFloat4(world.ambient, 0.2f, 0.2f, 0.2f, 1);
        setFloat4(world.clearColor, 0.55f, 0.65f, 0.8f, 1);
        camera.setPerspective(60, 3, 12000);
        return level;
    }
    void addEntries(std::vector<fixtures::ZipEntry>& entries) override {
        for (const Look& look : kLooks) entries.push_back({std::string(look.texture) + ".tga", picture(look), true});
        for (const town::SignTexture& sign : town::kSigns)
            entries.push_back({std::string(sign.texture) + ".tga", quarters(), true});
    }
};

// The camera at the eye, looking at the target, the world's up kept up.
void aim(GLCamera& camera, const M3tVectorf& eye, const M3tVectorf& target) {
    M3tVectorf forward = (target - eye).normalized();
    M3tVectorf up = (M3tVectorf(0, 1, 0) - forward * forward.y).normalized();
    const M3tVectorf right = up.cross(forward);
    const M3tVectorf* axes[3] = {&right, &up, &forward};
    for (int c = 0; c < 3; ++c)
        camera.m[4 * c] = axes[c]->x, camera.m[4 * c + 1] = axes[c]->y, camera.m[4 * c + 2] = axes[c]->z;
    camera.m[12] = eye.x, camera.m[13] = eye.y, camera.m[14] = eye.z;
}

struct View {
    const char* name;
    M3tVectorf eye, target;
};

TEST_F(TownPictures, FromTheStartAndThreeStreetCorners) {
    test::CapabilityFlags flags;
    test::RendererWindow window(kWidth, kHeight);
    GLWorld world;
    stage(world, *window.camera);
    GLCamera& camera = *window.camera;

    const TownPoint3& home = kHomePosition;
    const DistrictFrame& d0 = kDistrictFrames[0];
    const DistrictFrame& d2 = kDistrictFrames[2];
    const View views[] = {
        // The start, looking out of the home's door.
        {"town_start", at(home.x + 150, 70, home.z), at(home.x - 400, 50, home.z)},
        // District 0: down the street past its first pub and the home.
        {"town_corner_district0", at(d0.x0, 90, d0.z0 + kCellPitch * 7), at(d0.x0 + 250, 40, d0.z0 + kCellPitch * 9)},
        // District 2: the crowded blocks round its pubs.
        {"town_corner_district2", at(d2.x0 + kCellPitch * 4, 90, d2.z0 + kCellPitch * 6),
         at(d2.x0 + kCellPitch * 6, 40, d2.z0 + kCellPitch * 4)},
        // From over district 0's corner by the home, the streets laid out.
        {"town_corner_above", at(d0.x0 + 60, 900, d0.z0 + kCellPitch * 10.6),
         at(d0.x0 + 1500, 0, d0.z0 + kCellPitch * 8)},
    };
    for (const View& v : views) {
        aim(camera, v.eye, v.target);
        world.render(&camera);
        glFinish();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << v.name;
        EXPECT_FALSE(test::savePicture(v.name, kWidth, kHeight).empty()) << v.name;
        // The town fills the picture, in many shades.
        std::set<uint32_t> shades;
        for (const test::Rgba& p : test::readPixels(kWidth, kHeight))
            shades.insert(uint32_t(p.r) << 16 | p.g << 8 | p.b);
        EXPECT_GT(shades.size(), 300u) << v.name;
    }
    world.clear();
}

// Seen from the street in front, every sign stands upright and reads left to right.
TEST_F(TownPictures, SignsReadUprightFromTheStreet) {
    test::RendererWindow window(kWidth, kHeight);
    GLBsp* level = level_.release();
    level->showBareMeshes = level->showBarePatches = 1;
    level->visible = 1;
    GLWorld world;
    world.setScenery(level);
    setFloat4(world.ambient, 1, 1, 1, 1);
    GLCamera& camera = *window.camera;
    camera.setPerspective(60, 3, 12000);
    // A board of half height h seen from d away spans h / d of the focal length.
    const float focal = float(kHeight / 2) / std::tan(kPi / 6), d = 120;
    const int dx = int(town::kSignWidth / 4 / d * focal), dy = int(town::kSignHeight / 4 / d * focal);
    const auto hue = [](const test::Rgba& p) {
        const int hi = std::max({p.r, p.g, p.b});
        if (hi < 40) return '-';
        const bool r = p.r > hi / 2, g = p.g > hi / 2, b = p.b > hi / 2;
        return r && g && !b ? 'y' : r && !g && !b ? 'r' : g && !r && !b ? 'g' : b && !r && !g ? 'b' : '?';
    };
    int seen = 0;
    for (const Board& b : boards(file())) {
        const level::Vec3 eye = b.centre + b.facing * d;
        aim(camera, at(eye.x, eye.y, eye.z), at(b.centre.x, b.centre.y, b.centre.z));
        world.render(&camera);
        glFinish();
        const int cx = kWidth / 2, cy = kHeight / 2;
        const std::string quarters = {hue(test::pixelAt(cx - dx, cy + dy)), hue(test::pixelAt(cx + dx, cy + dy)),
                                      hue(test::pixelAt(cx - dx, cy - dy)), hue(test::pixelAt(cx + dx, cy - dy))};
        EXPECT_EQ(quarters, "rgby") << b.texture << " at " << b.centre.x << ", " << b.centre.y << ", " << b.centre.z;
        ++seen;
    }
    EXPECT_GT(seen, 20);
    world.clear();
}

// Drawn with the level's visibility sets and with every cluster, the pictures
// from inside the pubs and the home, and from the streets at their doors, are
// the same: the sets leave out nothing a viewer there sees.
TEST_F(TownPictures, TheVisibilitySetsLeaveOutNothingSeenInOrOutOfTheDoors) {
    const int w = kWidth / 2, h = kHeight / 2;
    test::RendererWindow window(w, h);
    GLWorld world;
    GLBsp* level = stage(world, *window.camera);
    GLCamera& camera = *window.camera;
    ASSERT_NE(level->visBits, nullptr);

    std::vector<M3tVectorf> eyes = {at(kHomePosition.x, 56, kHomePosition.z)};
    for (const town::Building& b : plan().buildings) {
        if (b.use != town::Use::Pub && b.use != town::Use::Home) continue;
        const Place* access = plan().sites.buildings[size_t(b.site)].access;
        if (access) eyes.push_back(at(access->x, 56, access->z));
        if (b.use == town::Use::Pub) {
            const TownRect& strip = kBarStrips[b.district][b.pub];
            eyes.push_back(at((strip.xFrom + strip.xTo) / 2, 56, (strip.zFrom + strip.zTo) / 2));
            if (access) eyes.push_back(at(b.interior.x0 + 30, 56, access->z));
        }
    }
    int pictures = 0, differing = 0;
    for (const M3tVectorf& eye : eyes)
        for (int k = 0; k < 6; ++k) {
            const float yaw = float(k) * kPi / 3;
            aim(camera, eye, eye + M3tVectorf(std::cos(yaw), -0.1f, std::sin(yaw)));
            world.render(&camera);
            glFinish();
            const std::vector<test::Rgba> culled = test::readPixels(w, h);
            uint8_t* const bits = level->visBits;
            level->visBits = nullptr;
            world.render(&camera);
            glFinish();
            level->visBits = bits;
            const std::vector<test::Rgba> all = test::readPixels(w, h);
            ++pictures;
            int off = 0;
            for (size_t i = 0; i < all.size(); ++i)
                off += all[i].r != culled[i].r || all[i].g != culled[i].g || all[i].b != culled[i].b;
            if (off && ++differing <= 5)
                ADD_FAILURE() << off << " pixels differ from (" << eye.x << ", " << eye.z << ") at " << yaw;
        }
    EXPECT_GT(pictures, 200);
    EXPECT_EQ(differing, 0);
    world.clear();
}

// With crates standing all over the streets, the rooms and the pubs, the
// pictures from the same places as above (and from over the streets) are
// the same with the level's occluders hiding leaves and crates as without.
TEST_F(TownPictures, TheOccludersHideNothingSeen) {
    const int w = kWidth / 2, h = kHeight / 2;
    test::RendererWindow window(w, h);
    GLWorld world;
    GLBsp* level = stage(world, *window.camera);
    GLCamera& camera = *window.camera;
    std::vector<M3tVectorf> eyes = {at(kHomePosition.x, 56, kHomePosition.z)};
    for (const town::Building& b : plan().buildings) {
        const Place* access = plan().sites.buildings[size_t(b.site)].access;
        if (access) eyes.push_back(at(access->x, 56, access->z));
        if (access) eyes.push_back(at(access->x, 150, access->z));
        if (b.use == town::Use::Pub) {
            const TownRect& strip = kBarStrips[b.district][b.pub];
            eyes.push_back(at((strip.xFrom + strip.xTo) / 2, 56, (strip.zFrom + strip.zTo) / 2));
        }
    }
    const town::PlanRect& area = town::kTownArea;
    for (double x = area.x0 + 60; x < area.x1; x += 400)
        for (double z = area.z0 + 60; z < area.z1; z += 400) world.addObject(new test::Crate(at(x, 30, z), 20, 250));
    for (const M3tVectorf& eye : eyes) world.addObject(new test::Crate(eye + M3tVectorf(40, -26, 40), 20, 120));
    int pictures = 0, differing = 0, hidden = 0, sent = 0;
    for (const M3tVectorf& eye : eyes)
        for (int k = 0; k < 4; ++k) {
            const float yaw = float(k) * 3.14159265f / 2 + 0.3f;
            aim(camera, eye, eye + M3tVectorf(std::cos(yaw), -0.15f, std::sin(yaw)));
            level->hideBehindOccluders = false;
            world.render(&camera);
            glFinish();
            const std::vector<test::Rgba> all = test::readPixels(w, h);
            for (int32_t s = 0; s < level->leafOrder.count; ++s) sent += level->leafOrder[s] > 0;
            level->hideBehindOccluders = true;
            world.render(&camera);
            glFinish();
            const std::vector<test::Rgba> hiding = test::readPixels(w, h);
            for (int32_t s = 0; s < level->leafOrder.count; ++s) sent -= level->leafOrder[s] > 0;
            for (int i = 0; i < world.opaqueObjects.count; ++i)
                hidden += level->isObjectHidden(&camera, world.opaqueObjects.data[i]);
            ++pictures;
            int off = 0;
            for (size_t i = 0; i < all.size(); ++i)
                off += all[i].r != hiding[i].r || all[i].g != hiding[i].g || all[i].b != hiding[i].b;
            if (off && ++differing <= 5)
                ADD_FAILURE() << off << " pixels differ from (" << eye.x << ", " << eye.y << ", " << eye.z << ") at "
                              << yaw;
        }
    EXPECT_GT(pictures, 200);
    EXPECT_EQ(differing, 0);
    // Not idle: leaves and crates were left out.
    EXPECT_GT(hidden, pictures);
    EXPECT_GT(sent, pictures);
    world.clear();
}

}  // namespace
