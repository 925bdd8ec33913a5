// The town level as the build wrote it, loaded by the engine's own loader on
// an offscreen context as the game loads it, with the plan it was made from
// and the file's records as an independent reader sees them.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/DRZipFile.h"
#include "tests/support/Offscreen.h"
#include "tests/support/TempFolder.h"
#include "tests/tools/LevelReader.h"
#include "tools/fixtures/ZipFixture.h"
#include "tools/level/Geometry.h"
#include "tools/town/TownLevel.h"
#include "tools/town/TownPlan.h"
#include "world/GLBsp.h"
#include "world/GLBspLoader.h"

namespace towntest {

// What the game's main scene gives the loader.
constexpr float kGameBrightness = 2.5f;
constexpr int kWidth = 640, kHeight = 480;

struct TownData {
    std::vector<uint8_t> bytes;
    testlevel::Level file;
    std::string readError;
    town::TownPlan plan;
    std::string planError;
};

inline const TownData& townData() {
    static const TownData* loaded = [] {
        TownData* t = new TownData;
        std::ifstream in(SALLOWMERE_TOWN_MAP, std::ios::binary);
        t->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        t->readError = t->bytes.empty() ? "no level file" : testlevel::readBsp(t->bytes, t->file);
        if (!town::planTown(t->plan, t->planError) && t->planError.empty()) t->planError = "no plan";
        return t;
    }();
    return *loaded;
}

class TownTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(townData().readError, "");
        ASSERT_EQ(townData().planError, "");
        ASSERT_TRUE(context_.ok());
        ASSERT_TRUE(folder_.ok());
        std::vector<fixtures::ZipEntry> entries = {{town::kTownMapName, townData().bytes, false}};
        addEntries(entries);
        const std::string path = folder_.file("town.pk3");
        ASSERT_TRUE(fixtures::writeFile(path, fixtures::makeZip(entries)));
        zip_ = std::make_unique<DRZipFile>(path.c_str());
        GLBspLoader loader(*zip_, kGameBrightness, nullptr);
        level_.reset(loader.load(town::kTownMapName));
        ASSERT_TRUE(level_) << loader.failure();
        ASSERT_EQ(loader.failure(), nullptr);
    }

    // More entries for the archive the level is loaded from.
    virtual void addEntries(std::vector<fixtures::ZipEntry>&) {}

    GLBsp& level() { return *level_; }
    const testlevel::Level& file() const { return townData().file; }
    const town::TownPlan& plan() const { return townData().plan; }

    test::OffscreenContext context_{kWidth, kHeight};
    test::TempFolder folder_;
    std::unique_ptr<DRZipFile> zip_;
    std::unique_ptr<GLBsp> level_;
};

inline M3tVectorf at(double x, double y, double z) { return M3tVectorf(float(x), float(y), float(z)); }

// Whether the level lets the point, or a box about it, get from a to b.
inline bool rayGets(GLBsp& l, const M3tVectorf& a, const M3tVectorf& b) {
    M3tVectorf p = a;
    l.moveRay(p, b - a);
    return (p - b).length() < 0.01f;
}
inline bool boxGets(GLBsp& l, const M3tVectorf& a, const M3tVectorf& b, const M3tVectorf& half) {
    M3tVectorf p = a;
    l.moveBox(p, b - a, half);
    return (p - b).length() < 0.01f;
}

// Whether a box about the point stands in something solid.
inline bool boxStuck(GLBsp& l, const M3tVectorf& p, const M3tVectorf& half) {
    l.traceBox(p, p, half);
    return l.trace.allSolid != 0;
}

// The height where a ray straight down from the point meets the level.
inline float groundBelow(GLBsp& l, double x, double y, double z) {
    M3tVectorf p = at(x, y, z);
    l.moveRay(p, M3tVectorf(0, -1000, 0));
    return p.y;
}

// A sign's board as the level holds it: its middle, the way its picture faces
// and the way the picture's left to right runs.
struct Board {
    std::string texture;
    level::Vec3 centre, facing, rightward;
};

inline level::Vec3 vec(const testlevel::V3& v) { return level::Vec3(v.x, v.y, v.z); }

inline std::vector<Board> boards(const testlevel::Level& file) {
    std::vector<Board> out;
    for (const testlevel::Face& f : file.faces) {
        const std::string& name = file.textures[size_t(f.texture)].name;
        if (name.find("sign_") == std::string::npos) continue;
        EXPECT_EQ(f.vertexCount, 4) << name;
        if (f.vertexCount != 4) continue;
        const testlevel::Vertex* v = &file.vertices[size_t(f.firstVertex)];
        Board b{name, {}, {}, {}};
        for (int i = 0; i < 4; ++i) b.centre = b.centre + vec(v[i].position) * 0.25;
        // Clockwise seen from the front, as every face of the level.
        const int* tri = &file.indices[size_t(f.firstIndex)];
        const level::Vec3 a = vec(v[tri[0]].position), c = vec(v[tri[1]].position), d = vec(v[tri[2]].position);
        b.facing = (d - a).cross(c - a).normalized();
        for (int i = 0; i < 4; ++i) b.rightward = b.rightward + vec(v[i].position) * (v[i].s - 0.5);
        out.push_back(b);
    }
    return out;
}

}  // namespace towntest
