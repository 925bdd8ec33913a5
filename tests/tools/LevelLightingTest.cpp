// Computed light: shadow rays, the lightmap pages the faces share, and the
// lightmaps and light grid a level builds with a sun, the sky and lamps.
#include <gtest/gtest.h>

#include "tests/tools/LevelReader.h"
#include "tools/level/LevelBuilder.h"
#include "tools/level/LevelWriter.h"
#include "tools/level/LightmapAtlas.h"
#include "tools/level/RayCaster.h"

using namespace level;
using testlevel::v3;

namespace {

CasterBrush boxBrush(const Vec3& lo, const Vec3& hi) {
    CasterBrush b;
    b.planes = {Plane(Vec3(1, 0, 0), hi.x),   Plane(Vec3(-1, 0, 0), -lo.x), Plane(Vec3(0, 1, 0), hi.y),
                Plane(Vec3(0, -1, 0), -lo.y), Plane(Vec3(0, 0, 1), hi.z),   Plane(Vec3(0, 0, -1), -lo.z)};
    b.mins = lo, b.maxs = hi;
    return b;
}

TEST(RayCaster, FindsWhatLiesOnASegmentAndNothingBeside) {
    std::vector<CasterBrush> brushes = {boxBrush({-5000, -16, -5000}, {5000, 0, 5000}),  // a floor over many columns
                                        boxBrush({100, 0, -50}, {120, 200, 50})};
    // A slanted brush: the half of a box below the plane x + y = 1000.
    CasterBrush wedge = boxBrush({800, 0, -50}, {1000, 200, 50});
    wedge.planes.push_back(Plane(Vec3(1, 1, 0).normalized(), 1000 / std::sqrt(2.0)));
    brushes.push_back(wedge);
    const RayCaster caster(brushes);
    RayCaster::Scratch scratch;
    const Vec3 east(1, 0, 0);
    struct Ray {
        Vec3 from, dir;
        double length;
        bool blocked;
    };
    const Ray rays[] = {
        {{0, 50, 0}, east, 300, true},                                  // through the wall
        {{0, 50, 0}, east, 99, false},                                  // short of it
        {{0, 50, 80}, east, 300, false},                                // beside it
        {{0, 0, 80}, east, 300, false},                                 // along the floor's top, touching only
        {{0, 10, 0}, Vec3(0, -1, 0), 100, true},                        // down into the floor
        {{110, 100, 0}, Vec3(0, 1, 0), 50, true},                       // from inside the wall
        {{700, 150, 0}, east, 500, true},                               // into the wedge's foot: x + y = 1000 at x 850
        {{700, 190, 0}, east, 100, false},                              // over the wedge where its slope stays ahead
        {{-3000, 20, 2000}, Vec3(1, 0, -1).normalized(), 6000, false},  // a long way over the floor
    };
    for (const Ray& r : rays)
        EXPECT_EQ(caster.blocked(r.from, r.dir, r.length, scratch), r.blocked)
            << r.from.x << " " << r.from.y << " " << r.from.z;
    EXPECT_TRUE(caster.inside({110, 100, 0}));
    EXPECT_FALSE(caster.inside({110, 300, 0}));
}

// Rectangles of many sizes, alone, with keys, and with keys and groups: every
// one on a page apart from the others, and no page holding two keys.
TEST(LightmapAtlas, PlacesEveryRectangleOnAPageApartFromTheOthers) {
    for (int keys : {1, 3, 7})
        for (int groups : {1, 5}) {
            SCOPED_TRACE(testing::Message() << keys << " keys, " << groups << " groups");
            std::vector<AtlasSize> sizes;
            for (int i = 0; i < 300; ++i)
                sizes.push_back({1 + (i * 37) % 128, 1 + (i * 53) % 60, (i * 11) % keys, (i * 13) % groups});
            int pages = 0;
            const std::vector<AtlasSpot> spots = packLightmaps(sizes, pages);
            ASSERT_EQ(spots.size(), sizes.size());
            std::vector<std::vector<uint16_t>> owner(size_t(pages), std::vector<uint16_t>(128 * 128, 0));
            std::vector<int> keyOf(size_t(pages), -1);
            for (size_t i = 0; i < spots.size(); ++i) {
                const AtlasSpot& s = spots[i];
                ASSERT_GE(s.page, 0);
                ASSERT_LT(s.page, pages);
                ASSERT_LE(s.x + sizes[i].width, 128);
                ASSERT_LE(s.y + sizes[i].height, 128);
                int& key = keyOf[size_t(s.page)];
                if (key < 0) key = sizes[i].key;
                EXPECT_EQ(key, sizes[i].key) << "page " << s.page << " holds two keys";
                for (int y = s.y; y < s.y + sizes[i].height; ++y)
                    for (int x = s.x; x < s.x + sizes[i].width; ++x) {
                        uint16_t& o = owner[size_t(s.page)][size_t(y * 128 + x)];
                        ASSERT_EQ(o, 0) << "rectangles " << o - 1 << " and " << i << " overlap";
                        o = uint16_t(i + 1);
                    }
            }
        }
}

Material named(const char* texture) {
    Material m;
    m.texture = texture;
    return m;
}

// A floor 1024 square, a wall across it from north to south at x 512, a
// closed shed with a lamp in the south-east corner, and the sun low over +x.
void describeYard(LevelBuilder& b, int threads) {
    const Material wall = named("textures/base/wall");
    b.addBox({0, -16, -1024}, {1024, 0, 0}, named("textures/base/floor"));
    b.addBox({512, 0, -1024}, {544, 256, 0}, wall);
    b.addBox({800, 200, -200}, {1000, 216, 0}, named("textures/base/roof"));
    b.addBox({800, 0, -200}, {816, 200, 0}, wall);
    b.addBox({984, 0, -200}, {1000, 200, 0}, wall);
    b.addBox({816, 0, -200}, {984, 200, -184}, wall);
    b.addBox({816, 0, -16}, {984, 200, 0}, wall);
    Lighting light;
    light.sunDirection = Vec3(0.8, 0.5, 0.3);
    light.texelSize = 16;
    light.skySamples = 12;
    light.threads = threads;
    Lamp lamp;
    lamp.position = Vec3(900, 150, -100);
    lamp.radius = 250;
    lamp.colour[0] = lamp.colour[1] = lamp.colour[2] = 100;
    light.lamps.push_back(lamp);
    b.setLighting(light);
}

double floorLight(const testlevel::Level& l, double x, double z) {
    uint8_t rgb[3] = {0, 0, 0};
    EXPECT_TRUE(testlevel::lightmapAt(l, testlevel::polygonAt(l, v3(x, 0, z), v3(0, 1, 0)), v3(x, 0, z), rgb))
        << x << " " << z;
    return (rgb[0] + rgb[1] + rgb[2]) / 3.0;
}

TEST(LevelLighting, TheSunCastsShadowsAndTheLampsLightUnderRoofs) {
    LevelBuilder b;
    describeYard(b, 0);
    LevelFile file;
    ASSERT_TRUE(b.build(file)) << b.error();
    testlevel::Level l;
    ASSERT_EQ(testlevel::readBsp(writeBsp(file), l), "");
    ASSERT_EQ(testlevel::validate(l), "");
    const double sunlit = floorLight(l, 700, -600), shadow = floorLight(l, 420, -600);
    EXPECT_LT(shadow, 0.7 * sunlit) << "the wall casts no shadow";
    // Farther west than the wall's shadow reaches (256 high: 410 along x).
    EXPECT_GT(floorLight(l, 40, -600), 0.9 * sunlit);
    // In the shed: no sun; the lamp lights the floor under it more than in a corner.
    const double corner = floorLight(l, 830, -30);
    EXPECT_LT(corner, 0.5 * sunlit);
    EXPECT_GT(floorLight(l, 900, -100), corner + 4);
    // Every lightmapped face is lit from its own texels: no two share one;
    // and the faces of one picture have pages of their own.
    std::vector<int> owner(size_t(l.lightmapCount) * 128 * 128, -1);
    std::vector<int> pictureOf(size_t(l.lightmapCount), -1);
    for (size_t f = 0; f < l.faces.size(); ++f) {
        const testlevel::Face& face = l.faces[f];
        if (face.lightmap >= 0 && face.type == 1) {
            int& picture = pictureOf[size_t(face.lightmap)];
            if (picture < 0) picture = face.texture;
            EXPECT_EQ(picture, face.texture) << "lightmap " << face.lightmap << " under two pictures";
        }
        float s0 = 1, s1 = 0, t0 = 1, t1 = 0;
        for (int k = 0; k < face.vertexCount; ++k) {
            const testlevel::Vertex& v = l.vertices[size_t(face.firstVertex + k)];
            s0 = std::min(s0, v.lightmapS), s1 = std::max(s1, v.lightmapS);
            t0 = std::min(t0, v.lightmapT), t1 = std::max(t1, v.lightmapT);
        }
        ASSERT_GT(s0, 0);
        ASSERT_LT(s1, 1);
        for (int y = int(t0 * 128); y <= int(t1 * 128); ++y)
            for (int x = int(s0 * 128); x <= int(s1 * 128); ++x) {
                int& o = owner[size_t(face.lightmap) * 128 * 128 + size_t(y * 128 + x)];
                EXPECT_TRUE(o == -1 || o == int(f)) << "faces " << o << " and " << f;
                o = int(f);
            }
    }
}

TEST(LevelLighting, TheLightGridHasTheSunOnlyWhereItShines) {
    LevelBuilder b;
    describeYard(b, 0);
    LevelFile file;
    ASSERT_TRUE(b.build(file)) << b.error();
    const ModelRecord& world = file.models[0];
    int count[3];
    for (int i = 0; i < 3; ++i) {
        const double step = i == 2 ? 128 : 64;
        count[i] = int(std::floor(world.maxs[i] / step) - std::ceil(world.mins[i] / step) + 1);
    }
    // The cell at a world point, as the engine finds it.
    auto cellAt = [&](double x, double y, double z) {
        const double f[3] = {x, -z, y};
        int at[3];
        for (int i = 0; i < 3; ++i) at[i] = int((f[i] - world.mins[i]) * count[i] / (world.maxs[i] - world.mins[i]));
        return file.lightVolumes[size_t((at[2] * count[1] + at[1]) * count[0] + at[0])];
    };
    const LightVolumeRecord open = cellAt(700, 100, -600), roofed = cellAt(900, 100, -100);
    EXPECT_GT(open.directed[0], 0);
    EXPECT_EQ(roofed.directed[0], 0);
    EXPECT_GT(roofed.ambient[0], 0);
}

TEST(LevelLighting, LargeFacesAreCutToFitAPageAndTheBytesDoNotDependOnTheThreads) {
    std::vector<uint8_t> bytes[2];
    for (int run = 0; run < 2; ++run) {
        LevelBuilder b;
        describeYard(b, run == 0 ? 1 : 4);
        b.addBox({-6000, -16, 100}, {0, 0, 300}, named("textures/base/road"));  // 375 texels long
        LevelFile file;
        ASSERT_TRUE(b.build(file)) << b.error();
        bytes[run] = writeBsp(file);
        int roadTops = 0;
        for (const FaceRecord& f : file.faces) {
            if (std::string(file.textures[size_t(f.texture)].name) == "textures/base/road" && f.normal[2] > 0.5f)
                ++roadTops;
            EXPECT_LE(f.lightmapSize[0], 126);
            EXPECT_LE(f.lightmapSize[1], 126);
        }
        EXPECT_GE(roadTops, 4);
    }
    EXPECT_TRUE(bytes[0] == bytes[1]);
}

// Meshes keep their own lightmap coordinates and share one page of sky light.
TEST(LevelLighting, MeshesShareAPageOfSkyLight) {
    LevelBuilder b;
    describeYard(b, 0);
    std::vector<FaceVertex> v(3);
    v[0].position.set(100, 10, -100), v[1].position.set(150, 10, -100), v[2].position.set(100, 10, -150);
    ASSERT_TRUE(b.addMesh(v, {0, 1, 2}, named("textures/base/mesh")));
    LevelFile file;
    ASSERT_TRUE(b.build(file)) << b.error();
    const FaceRecord& mesh = file.faces.back();
    ASSERT_EQ(mesh.type, kFaceMesh);
    ASSERT_GE(mesh.lightmap, 0);
    ASSERT_LT(size_t(mesh.lightmap), file.lightmaps.size());
    const LightmapRecord& page = file.lightmaps[size_t(mesh.lightmap)];
    for (size_t i = 0; i < page.size(); i += 3)
        ASSERT_TRUE(std::equal(page.begin(), page.begin() + 3, page.begin() + long(i)));
    EXPECT_FLOAT_EQ(file.vertices[size_t(mesh.firstVertex)].lightmapCoord[0], 0.5f);
}

}  // namespace
