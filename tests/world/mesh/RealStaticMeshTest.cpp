// The 3DS and OBJ readers on real meshes no one here wrote: Debian's
// gl-117-data, libirrlicht-doc and minetest-data. Skipped when they are not
// installed, except under CI.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/GLFixture.h"
#include "tests/world/mesh/RealMeshes.h"
#include "tests/world/mesh/StaticMeshes.h"

namespace {

// Runs the readers over installed files and checks counts that hold for whole collections. The
// files method finds them or yields an empty list, on which the caller skips; each file is then
// read into a description, checked for indices in range and passed to build, which makes GL groups
// of three kinds. The OBJ test also recounts the triangles from the text itself.
class RealStaticMesh : public test::GLFixture {
protected:
    // The files, or none with the test skipped (failed under CI).
    std::vector<std::string> files(const char* folder, const char* suffix, size_t expected) {
        std::vector<std::string> found = realmeshes::filesUnder(folder, suffix);
        // Another number of files is treated like missing data, since a total such as the 485
        // objects holds for one exact set.
        if (found.size() != expected) {
            // ADD_FAILURE, because FAIL returns without a value and this method has one to return.
            // The failure stays recorded even though the caller then skips.
            if (realmeshes::required()) ADD_FAILURE() << found.size() << " " << suffix << " files under " << folder;
            found.clear();
        }
        return found;
    }

    // Builds the description with every kind and counts the meshes.
    size_t build(const MeshDescription& d, const std::string& file) {
        size_t meshes = 0;
        for (int kind : {0, 1, 2}) {
            meshtest::GroupPtr group(buildMeshes(d, kind, nullptr));
            const size_t n = meshtest::meshesOf(*group).size();
            // Kind 0 sets the count that the later kinds must match.
            if (kind > 0) {
                EXPECT_EQ(n, meshes) << file;
            }
            meshes = n;
            EXPECT_GT(group->boundingRadius, 0.0f) << file;
        }
        return meshes;
    }
};

TEST_F(RealStaticMesh, FlightModelsLoadWithEveryObjectGrouped) {
    const std::vector<std::string> all = files(realmeshes::flightModels(), ".3ds", 55);
    if (all.empty()) GTEST_SKIP() << "no gl-117-data";
    size_t objects = 0;
    for (const std::string& file : all) {
        MeshDescription d;
        ASSERT_TRUE(meshtest::read3dsBytes(meshwriter::readPackedFile(file), d)) << file;
        EXPECT_TRUE(meshtest::indicesInRange(d)) << file;
        objects += d.objects.size();
        EXPECT_GT(build(d, file), 0u) << file;
    }
    EXPECT_EQ(objects, 485u);
}

TEST_F(RealStaticMesh, TheRoomLoads) {
    const std::string file = std::string(realmeshes::irrlichtMedia()) + "/room.3ds.gz";
    const std::vector<uint8_t> bytes = meshwriter::readPackedFile(file);
    if (bytes.empty()) {
        if (realmeshes::required()) FAIL() << "no " << file;
        GTEST_SKIP() << "no " << file;
    }
    MeshDescription d;
    ASSERT_TRUE(meshtest::read3dsBytes(bytes, d));
    EXPECT_TRUE(meshtest::indicesInRange(d));
    EXPECT_GT(build(d, file), 0u);
}

TEST_F(RealStaticMesh, BlockGameModelsLoad) {
    const std::vector<std::string> all = files(realmeshes::blockGames(), ".obj", 10);
    if (all.empty()) GTEST_SKIP() << "no minetest-data";
    for (const std::string& file : all) {
        const std::vector<uint8_t> bytes = meshwriter::readPackedFile(file);
        MeshDescription d;
        ASSERT_TRUE(readObj(bytes.data(), bytes.size(), nullptr, d)) << file;
        EXPECT_TRUE(meshtest::indicesInRange(d)) << file;
        EXPECT_GT(build(d, file), 0u) << file;
        // Every face of n corners is n - 2 triangles.
        size_t triangles = 0, expected = 0;
        for (const auto& g : d.objects.at(0).groups) triangles += g.faces.size() / 3;
        std::istringstream text(std::string(bytes.begin(), bytes.end()));
        // A carriage return left at the end of a line is white space to the word reader, so it
        // does not count as a corner.
        for (std::string line; std::getline(text, line);) {
            std::istringstream words(line);
            std::string word;
            size_t corners = 0;
            if (!(words >> word) || word != "f") continue;
            while (words >> word) ++corners;
            // A quad of 4 corners adds 2. The reader's total would fall short of this sum if it
            // dropped a face.
            expected += corners - 2;
        }
        EXPECT_EQ(triangles, expected) << file;
    }
}

}  // namespace
