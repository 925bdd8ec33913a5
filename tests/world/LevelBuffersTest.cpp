// The level's geometry in buffer objects on generated levels: what goes into
// the buffers, the faces that go to the driver together, and the fallbacks
// that draw from client memory. The pixels on real maps are compared in
// RealMapBuffersTest.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/GLTexture.h"
#include "tests/world/BspFixture.h"
#include "tests/world/LevelWorldFixture.h"
#include "world/GLBsp.h"
#include "world/GLBspBuffers.h"
#include "world/GLBspFace.h"
#include "world/GLBspLoader.h"
#include "world/GLWorld.h"

using level::LevelBuilder;
using level::Material;

namespace {

// A bowl-shaped patch of 3 x 3 pieces over the floor, inside a room.
void describeRoomWithPatch(LevelBuilder& b, const Material& walls, const Material& patch) {
    test::addRoom(b, {0, 0, 0}, {256, 128, 256}, walls);
    std::vector<level::FaceVertex> controls(7 * 7);
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c) {
            level::FaceVertex& v = controls[size_t(r * 7 + c)];
            v.position = {32.0 + c * 32, 8.0 + ((r - 3) * (r - 3) + (c - 3) * (c - 3)) * 2, 32.0 + r * 32};
            v.s = float(c) / 6, v.t = float(r) / 6;
            v.lightmapS = float(c) / 6, v.lightmapT = float(r) / 6;
        }
    EXPECT_TRUE(b.addPatch(7, 7, controls, patch));
}

class LevelBuffers : public test::LevelWorldTest {
protected:
    // A room with a patch, walls and patch of one material.
    GLBsp* loadRoomWithPatch() {
        LevelBuilder b;
        Material walls;
        walls.lightmap = b.addLightmap(128, 128, 128);
        describeRoomWithPatch(b, walls, walls);
        return load(b);
    }

    // Looking down into the room from above its middle.
    void lookIntoTheRoom() { place({128, 120, 128}, {0, -1, 0}); }

    // One frame drawn with or without the buffers; its pixels.
    std::vector<test::Rgba> frame(bool buffers) {
        gHasVertexBufferObject = buffers;
        world.render(&camera());
        return test::readPixels(kSize, kSize);
    }

    static bool samePixels(const std::vector<test::Rgba>& a, const std::vector<test::Rgba>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(test::Rgba)) == 0;
    }
};

TEST_F(LevelBuffers, HoldEveryFaceAsTrianglesWithAbsoluteVertexNumbers) {
    GLBsp* level = loadRoomWithPatch();
    ASSERT_TRUE(level);
    ASSERT_TRUE(level->buffers);
    const GLBspBuffers& buffers = *level->buffers;
    ASSERT_EQ(buffers.faceCount(), level->faces.count);
    uint32_t patchVertices = 0, elements = 0;
    int patches = 0;
    for (int32_t i = 0; i < level->faces.count; ++i) {
        const GLBspFace* face = level->faces.data[i];
        if (!face) continue;
        const GLBspBuffers::Range& r = buffers.range(i);
        EXPECT_LE(uint64_t(r.first) + r.count, buffers.elementCount());
        elements += r.count;
        if (face->type == GLBspFace::PATCH) {
            const GLBspPatch& patch = static_cast<const GLBspPatch&>(*face);
            ++patches;
            EXPECT_EQ(patch.pieceCount, 9);
            // Eight strips of 16 triangles a piece.
            EXPECT_EQ(r.count, uint32_t(patch.pieceCount) * 8 * 16 * 3);
            for (int32_t p = 0; p < patch.pieceCount; ++p) patchVertices += 81;
        } else if (face->type == GLBspFace::POLYGON || face->type == GLBspFace::MESH) {
            EXPECT_EQ(r.count, uint32_t(static_cast<const GLBspPolygon&>(*face).indexCount));
        }
    }
    EXPECT_EQ(patches, 1);
    EXPECT_EQ(elements, buffers.elementCount()) << "each face's triangles once, nothing else";
    EXPECT_EQ(buffers.vertexCount(), uint32_t(level->vertices.count) + patchVertices);
}

// Faces that follow each other with the same picture and lightmap go to the
// driver in one call, also when their texture numbers differ but name no
// picture (both show the fallback); the client path draws each alone.
TEST_F(LevelBuffers, FacesSharingTheirPicturesAreDrawnTogether) {
    struct Case {
        const char* label;
        const char* patchTexture;
        bool patchOwnLightmap;
        bool batchedIntoOne;
    };
    const Case cases[] = {
        {"one picture, one lightmap", "textures/test/paint", false, true},
        {"two missing pictures: the fallback for both", "textures/test/absent", false, true},
        {"another picture", "textures/test/other", false, false},
        {"another lightmap", "textures/test/paint", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LevelBuilder b;
        Material walls, patch;
        walls.texture =
            std::string(c.patchTexture) == "textures/test/absent" ? "textures/test/missing" : "textures/test/paint";
        walls.lightmap = b.addLightmap(128, 128, 128);
        patch.texture = c.patchTexture;
        patch.lightmap = c.patchOwnLightmap ? b.addLightmap(200, 100, 50) : walls.lightmap;
        describeRoomWithPatch(b, walls, patch);
        GLBsp* level = load(
            b, {test::picture("textures/test/paint", 100, 150, 200), test::picture("textures/test/other", 0, 90, 0)});
        ASSERT_TRUE(level);
        ASSERT_TRUE(level->buffers);
        dmHold(level->fallbackTexture, test::plainTexture(70, 70, 70));
        lookIntoTheRoom();
        const std::vector<test::Rgba> client = frame(false);
        const int clientCalls = level->drawCalls;
        const std::vector<test::Rgba> buffered = frame(true);
        EXPECT_TRUE(samePixels(client, buffered));
        EXPECT_GT(clientCalls, 9) << "a call per polygon and per strip row";
        if (c.batchedIntoOne)
            EXPECT_EQ(level->drawCalls, 1);
        else
            EXPECT_GT(level->drawCalls, 1);
        EXPECT_LT(level->drawCalls, clientCalls);
        expectWorldState();
        world.clear();
    }
}

// Without buffer objects at load, or with the flag cleared after it, the level
// is drawn from client memory and looks the same.
TEST_F(LevelBuffers, WithoutBufferObjectsTheLevelDrawsFromClientMemory) {
    std::vector<test::Rgba> pictures[2];
    for (int withBuffers = 0; withBuffers < 2; ++withBuffers) {
        SCOPED_TRACE(withBuffers ? "buffers made at load" : "no buffer objects at load");
        gHasVertexBufferObject = uint8_t(withBuffers);
        GLBsp* level = loadRoomWithPatch();
        ASSERT_TRUE(level);
        EXPECT_EQ(level->buffers != nullptr, withBuffers == 1);
        lookIntoTheRoom();
        pictures[withBuffers] = frame(false);
        EXPECT_GT(level->drawCalls, 1);
        GLint bound = -1;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &bound);
        EXPECT_EQ(bound, 0);
        world.clear();
    }
    EXPECT_TRUE(samePixels(pictures[0], pictures[1]));
}

}  // namespace
