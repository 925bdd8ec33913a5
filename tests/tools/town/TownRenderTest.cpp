// Pictures of the town for a person to look at, from the player's start and
// from three street corners, kept in the test output folder. The faces are
// drawn as the level's drawing does (front faces culled, the lightmap
// brightened as the game loads it and modulating twice over), each texture
// standing in as one colour.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "game/TownGeometry.h"
#include "tests/support/Offscreen.h"
#include "tests/tools/town/TownFixture.h"
#include "tools/town/TownTextures.h"

using namespace towntest;

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr float kGameBrightness = 2.5f;

struct Colour {
    uint8_t r, g, b;
};

Colour colourOf(const std::string& texture) {
    static const std::map<std::string, Colour> colours = {
        {town::kTextureGround, {96, 96, 100}},
        {town::kTextureTownWall, {120, 110, 100}},
        {town::kTextureHouseWalls[0], {190, 160, 120}},
        {town::kTextureHouseWalls[1], {170, 120, 100}},
        {town::kTextureHouseWalls[2], {200, 190, 170}},
        {town::kTexturePubWall, {60, 120, 70}},
        {town::kTextureRoof, {140, 60, 50}},
        {town::kTextureInteriorWall, {200, 190, 160}},
        {town::kTextureInteriorFloor, {130, 90, 60}},
        {town::kTextureCeiling, {220, 220, 210}},
        {town::kTexturePubFloor, {110, 70, 40}},
        {town::kTextureBarCounter, {90, 50, 30}},
        {town::kTextureClubFloor, {150, 150, 90}},
        {town::kTextureGymFloor, {90, 140, 160}},
    };
    auto found = colours.find(texture);
    return found == colours.end() ? Colour{255, 0, 255} : found->second;
}

// The game brightens each lightmap texel keeping its hue.
void brighten(uint8_t* rgb) {
    float v[3], top = 0;
    for (int c = 0; c < 3; ++c) v[c] = rgb[c] * (kGameBrightness / 255.0f), top = std::max(top, v[c]);
    const float scale = top > 1.0f ? 1.0f / top : 1.0f;
    for (int c = 0; c < 3; ++c) rgb[c] = uint8_t(double(float(255.0f * scale)) * double(v[c]));
}

class Picture {
public:
    explicit Picture(const testlevel::Level& l) : level_(l) {
        textures_.resize(size_t(l.lightmapCount));
        glGenTextures(GLsizei(textures_.size()), textures_.data());
        for (int i = 0; i < l.lightmapCount; ++i) {
            std::vector<uint8_t> page(l.lightmapBytes.begin() + i * 49152, l.lightmapBytes.begin() + (i + 1) * 49152);
            for (size_t k = 0; k < page.size(); k += 3) brighten(&page[k]);
            glBindTexture(GL_TEXTURE_2D, textures_[size_t(i)]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 128, 128, 0, GL_RGB, GL_UNSIGNED_BYTE, page.data());
        }
    }
    ~Picture() { glDeleteTextures(GLsizei(textures_.size()), textures_.data()); }

    void draw(const testlevel::V3& eye, const testlevel::V3& target) {
        glClearColor(0.55f, 0.65f, 0.8f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DITHER);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60, double(kWidth) / kHeight, 3, 12000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, 0, 1, 0);

        // The surfaces, then their light.
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glDepthFunc(GL_LESS);
        faces(false);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
        glDepthFunc(GL_EQUAL);
        faces(true);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glDepthFunc(GL_LESS);
    }

private:
    void faces(bool light) {
        for (const testlevel::Face& f : level_.faces) {
            if (f.type != 1 || f.lightmap < 0) continue;
            if (light) {
                glBindTexture(GL_TEXTURE_2D, textures_[size_t(f.lightmap)]);
                glColor3ub(255, 255, 255);
            } else {
                const Colour c = colourOf(level_.textures[size_t(f.texture)].name);
                glColor3ub(c.r, c.g, c.b);
            }
            glBegin(GL_TRIANGLES);
            for (int i = 0; i < f.indexCount; ++i) {
                const testlevel::Vertex& v =
                    level_.vertices[size_t(f.firstVertex + level_.indices[size_t(f.firstIndex + i)])];
                glTexCoord2f(v.lightmapS, v.lightmapT);
                glVertex3f(v.position.x, v.position.y, v.position.z);
            }
            glEnd();
        }
    }

    const testlevel::Level& level_;
    std::vector<GLuint> textures_;
};

struct View {
    const char* name;
    testlevel::V3 eye, target;
};

TEST_F(TownTest, PicturesFromTheStartAndThreeStreetCorners) {
    test::OffscreenContext context(kWidth, kHeight);
    ASSERT_TRUE(context.ok());
    Picture picture(level());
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
        // From above district 0's home corner, the streets laid out.
        {"town_corner_above", at(d0.x0 - 100, 900, d0.z0 + kCellPitch * 11),
         at(d0.x0 + 1500, 0, d0.z0 + kCellPitch * 8)},
    };
    for (const View& v : views) {
        picture.draw(v.eye, v.target);
        const std::string path = test::savePicture(v.name, kWidth, kHeight);
        EXPECT_FALSE(path.empty()) << v.name;
        // Something of the town fills the picture, in more than a few shades.
        const std::vector<test::Rgba> pixels = test::readPixels(kWidth, kHeight);
        std::set<uint32_t> shades;
        for (const test::Rgba& p : pixels) shades.insert(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b);
        EXPECT_GT(shades.size(), 200u) << v.name;
    }
}

}  // namespace
