// The level's geometry in buffer objects on generated levels: what goes into
// the buffers, the faces that go to the driver together, and the fallbacks
// that draw from client memory. The pixels on real maps are compared in
// RealMapBuffersTest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/GLTexture.h"
#include "tests/world/BspFixture.h"
#include "tests/world/LevelWorldFixture.h"
#include "world/GLBsp.h"
#include "world/GLBspBatches.h"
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

// A floor of one planar mesh whose lightmap coordinates stretch twice as
// fast along z as along x (a lightmap side per 1024 and per 512 units), in a
// tall room of faces without lightmaps. Seen from close above, every pixel
// samples the floor's lightmap at its base level and the floor takes the
// lightmap's base-level copy: the same picture as without the copies, and a
// copy painted black shows. From high above the lightmap is seen at coarser
// levels and the floor keeps the lightmap itself.
TEST_F(LevelBuffers, ALightmapSeenAtItsBaseLevelOnlyIsDrawnFromACopyOfThatLevel) {
    LevelBuilder b;
    Material walls, floor;
    walls.lightmap = level::kNoLightmap;
    floor.lightmap = b.addLightmap(150, 120, 90);
    test::addRoom(b, {-64, -64, -64}, {320, 2100, 320}, walls);
    std::vector<level::FaceVertex> corners(4);
    const double at[4][2] = {{0, 0}, {0, 256}, {256, 256}, {256, 0}};
    for (size_t i = 0; i < 4; ++i) {
        corners[i].position = {at[i][0], 0, at[i][1]};
        corners[i].lightmapS = float(at[i][0] / 1024), corners[i].lightmapT = float(at[i][1] / 512);
    }
    ASSERT_TRUE(b.addMesh(corners, {0, 2, 1, 0, 3, 2}, floor));
    GLBsp* level = load(b);
    ASSERT_TRUE(level);
    ASSERT_TRUE(level->buffers);
    GLBspBuffers& buffers = *level->buffers;
    int32_t mesh = -1;
    for (int32_t i = 0; i < level->faces.count; ++i)
        if (level->faces.data[i] && level->faces.data[i]->type == GLBspFace::MESH) mesh = i;
    ASSERT_GE(mesh, 0);
    EXPECT_NEAR(buffers.lightmapSpread(mesh).perUnit, 1.0 / 512, 1e-7);
    EXPECT_LT(buffers.lightmapSpread(mesh).tilt, 1e-5);

    GLTexture* lightmap = level->lightmaps.at(0);
    ASSERT_TRUE(lightmap);
    float side = 0;
    const GLuint copy = buffers.baseLevelOf(0, lightmap->name, side);
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(side, 128);
    auto blackPixels = [&] {
        size_t n = 0;
        for (const test::Rgba& p : frame(true)) n += p.r == 0 && p.g == 0 && p.b == 0;
        return n;
    };
    const struct {
        const char* label;
        float height;
        bool copied;
    } views[] = {{"close above", 4, true}, {"high above", 2000, false}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.label);
        place({128, v.height, 128}, {0, -1, 0});
        buffers.baseLevels = false;
        const std::vector<test::Rgba> without = frame(true);
        buffers.baseLevels = true;
        EXPECT_TRUE(samePixels(frame(true), without));
        EXPECT_EQ(blackPixels(), 0u);
    }
    const std::vector<uint8_t> black(size_t(128) * 128 * 4, 0);
    glBindTexture(GL_TEXTURE_2D, copy);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 128, 128, GL_RGBA, GL_UNSIGNED_BYTE, black.data());
    for (const auto& v : views) {
        SCOPED_TRACE(v.label);
        place({128, v.height, 128}, {0, -1, 0});
        if (v.copied)
            EXPECT_EQ(blackPixels(), size_t(kSize) * kSize);
        else
            EXPECT_EQ(blackPixels(), 0u);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // A changed lightmap slot no longer finds the copy.
    EXPECT_EQ(buffers.baseLevelOf(0, lightmap->name + 1000, side), 0u);
}

// Faces facing up over the floor of a room (one picture but for one of them,
// no lightmaps): two tiles side by side at one height, a decal on the first, a
// slab one unit over the second, and over both a plate of another picture with
// a plate of the first picture over it. Returns the faces' numbers in that order.
struct UpFaces {
    int32_t tileA = -1, tileB = -1, decal = -1, slab = -1, lower = -1, upper = -1;
};

class StackedFaces : public LevelBuffers {
protected:
    GLBsp* loadStack(UpFaces& faces) {
        LevelBuilder b;
        Material paint, other;
        paint.texture = "textures/test/paint";
        paint.lightmap = other.lightmap = level::kNoLightmap;
        other.texture = "textures/test/other";
        test::addRoom(b, {0, 0, 0}, {256, 128, 256}, paint);
        struct Up {
            double x0, z0, x1, z1, y;
            const Material& material;
            int32_t UpFaces::*slot;
        };
        const Up ups[] = {
            {32, 32, 128, 224, 8, paint, &UpFaces::tileA},  {128, 32, 224, 224, 8, paint, &UpFaces::tileB},
            {48, 64, 96, 128, 8, paint, &UpFaces::decal},   {144, 64, 208, 128, 9, paint, &UpFaces::slab},
            {40, 40, 216, 216, 24, other, &UpFaces::lower}, {96, 96, 160, 160, 40, paint, &UpFaces::upper}};
        for (const Up& u : ups)
            EXPECT_TRUE(
                b.addPolygon({{u.x0, u.y, u.z0}, {u.x1, u.y, u.z0}, {u.x1, u.y, u.z1}, {u.x0, u.y, u.z1}}, u.material));
        GLBsp* level = load(
            b, {test::picture("textures/test/paint", 100, 150, 200), test::picture("textures/test/other", 0, 90, 0)});
        if (!level || !level->buffers) return level;
        // Each face by its box.
        for (int32_t i = 0; i < level->buffers->faceCount(); ++i) {
            const float* box = level->buffers->bounds(i);
            for (const Up& u : ups)
                if (box[1] == float(u.y) && box[4] == float(u.y) && box[0] == float(u.x0) && box[3] == float(u.x1) &&
                    box[2] == float(u.z0) && box[5] == float(u.z1))
                    faces.*u.slot = i;
        }
        return level;
    }
};

TEST_F(StackedFaces, FacesOfOnePlaneTieOverAnAreaOnlyWhereOneLiesOverTheOther) {
    UpFaces f;
    GLBsp* level = loadStack(f);
    ASSERT_TRUE(level);
    ASSERT_TRUE(level->buffers);
    for (int32_t face : {f.tileA, f.tileB, f.decal, f.slab, f.lower, f.upper}) ASSERT_GE(face, 0);
    const GLBspBuffers& buffers = *level->buffers;
    EXPECT_GE(buffers.tieGroup(f.tileA), 0);
    EXPECT_EQ(buffers.tieGroup(f.decal), buffers.tieGroup(f.tileA)) << "a decal on its wall";
    EXPECT_GE(buffers.tieGroup(f.tileB), 0);
    EXPECT_EQ(buffers.tieGroup(f.slab), buffers.tieGroup(f.tileB)) << "a unit apart, over each other";
    EXPECT_NE(buffers.tieGroup(f.tileA), buffers.tieGroup(f.tileB)) << "side by side, sharing an edge";
    EXPECT_EQ(buffers.tieGroup(f.upper), -1);
}

// Seen from above, the plates and the tiles lie over each other in the view:
// the faces of each picture still go to the driver in one run, and the
// picture is that of client memory.
TEST_F(StackedFaces, FacesOfOnePictureAreDrawnInOneRunOverFacesOfAnother) {
    UpFaces f;
    GLBsp* level = loadStack(f);
    ASSERT_TRUE(level);
    ASSERT_TRUE(level->buffers);
    lookIntoTheRoom();
    const std::vector<test::Rgba> client = frame(false);
    const std::vector<test::Rgba> buffered = frame(true);
    EXPECT_TRUE(samePixels(client, buffered));
    size_t otherPixels = 0;
    for (const test::Rgba& p : buffered) otherPixels += p.r == 0 && p.b == 0 && p.g > 0;
    EXPECT_GT(otherPixels, 0u) << "the lower plate shows around the upper one";
    const GLBspBatches& batches = level->buffers->batches();
    std::vector<GLBspBatches::State> runs;
    for (int32_t i = 0; i < batches.batchCount(); ++i) {
        GLBspBatches::State s = batches.batch(i).state;
        s.lessDepth = false;
        if (runs.empty() || !(runs.back() == s)) runs.push_back(s);
    }
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_FALSE(runs[0] == runs[1]);
    EXPECT_EQ(level->drawCalls, batches.batchCount());
    expectWorldState();
}

// The one-pass reordering: a face joins the latest batch of its state only
// when no later batch touched its tiles; each case lists the faces in the
// walk's order and the batch each must land in.
TEST(LevelBatches, FacesJoinEarlierBatchesOnlyPastFacesTheyCannotTouch) {
    struct Face {
        int state;
        GLBspBatches::Rect rect;
        int batch;
    };
    struct Case {
        const char* label;
        std::vector<Face> faces;
    };
    const GLBspBatches::Rect left{0, 0, 40, 40}, right{100, 0, 140, 40}, middle{30, 0, 110, 40};
    const GLBspBatches::Rect whole{0, 0, 160, 120}, none{};
    const Case cases[] = {
        {"past a face elsewhere", {{1, left, 0}, {2, right, 1}, {1, left, 0}}},
        {"not past a face on its pixels", {{1, left, 0}, {2, middle, 1}, {1, left, 2}}},
        {"not past a face over the whole view", {{1, left, 0}, {2, whole, 1}, {1, right, 2}}},
        {"a face on no pixel goes anywhere", {{1, left, 0}, {2, whole, 1}, {1, none, 0}}},
        {"into the latest batch of the state",
         {{1, left, 0}, {2, right, 1}, {2, left, 1}, {1, left, 2}, {1, right, 2}}},
        {"past a face that came later", {{1, left, 0}, {2, right, 1}, {1, right, 2}, {2, left, 1}}},
    };
    GLBspBatches batches;
    GLTexture* pictures = reinterpret_cast<GLTexture*>(uintptr_t(0x1000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        batches.begin(160, 120);
        uint32_t first = 0;
        for (const Face& f : c.faces) {
            GLBspBatches::State state;
            state.shown = pictures + f.state;
            state.lightmapName = GLuint(f.state);
            EXPECT_EQ(batches.add(state, first, 6, f.rect), f.batch);
            first += 12;  // apart, so each stays a run of its own
        }
    }
    // Runs keep the walk's order within a batch, and touching ones become one.
    batches.begin(160, 120);
    GLBspBatches::State a, b;
    b.lightmapName = 7;
    batches.add(a, 0, 6, left);
    batches.add(b, 6, 3, right);
    batches.add(a, 30, 6, left);
    batches.add(a, 36, 3, left);
    ASSERT_EQ(batches.batchCount(), 2);
    const GLBspBatches::Batch& first = batches.batch(0);
    ASSERT_GE(first.head, 0);
    EXPECT_EQ(batches.run(first.head).first, 0u);
    const int32_t second = batches.run(first.head).next;
    ASSERT_GE(second, 0);
    EXPECT_EQ(batches.run(second).first, 30u);
    EXPECT_EQ(batches.run(second).count, 9u);
    EXPECT_EQ(batches.run(second).next, -1);
}

// The drawing order: faces as held, but each tie group's faces in the walk's
// order, in the places the held order gave the group.
TEST(LevelBatches, TieGroupsKeepTheWalksOrderInTheirPlaces) {
    struct Face {
        int32_t walk, group;
    };
    struct Case {
        const char* label;
        std::vector<Face> held;           // in the held order
        std::vector<int32_t> walksDrawn;  // the walk places, in the order drawn
    };
    const Case cases[] = {
        {"no groups: as held", {{2, -1}, {0, -1}, {1, -1}}, {2, 0, 1}},
        {"a group turned back", {{3, 7}, {0, -1}, {1, 7}}, {1, 0, 3}},
        {"two groups apart", {{5, 1}, {4, 2}, {2, 1}, {1, 2}, {0, -1}}, {2, 1, 5, 4, 0}},
        {"a group in order stays", {{0, 3}, {9, -1}, {4, 3}}, {0, 9, 4}},
    };
    GLBspBatches batches;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        batches.begin(64, 64);
        for (size_t i = 0; i < c.held.size(); ++i)
            batches.hold({GLBspBatches::State{}, uint32_t(i * 12), 6, GLBspBatches::Rect{}, int32_t(i), c.held[i].walk,
                          c.held[i].group, 0});
        std::vector<int32_t> drawn;
        for (const GLBspBatches::Held& h : batches.ordered()) drawn.push_back(h.walk);
        EXPECT_EQ(drawn, c.walksDrawn);
    }
}

// Gathered by state under a depth test that leaves the order free: each face
// in the latest batch of its state whatever lies between, but a tie group's
// faces in the walk's order. Each case lists the faces as held and the held
// faces in the order they are drawn, with their batch.
TEST(LevelBatches, ByStateOneBatchAStateButTieGroupsInTheWalksOrder) {
    struct Face {
        int state, group;
        bool lessDepth = false;
        GLuint orderLightmap = 0;
        GLuint lightmap = 0;  // 0: the state's number
    };
    struct Case {
        const char* label;
        std::vector<Face> held;
        std::vector<std::pair<uint32_t, int32_t>> drawn;  // held number, batch
    };
    const Case cases[] = {
        {"one batch a state over faces between", {{1, -1}, {2, -1}, {1, -1}}, {{0, 0}, {2, 0}, {1, 1}}},
        {"a group across states keeps its order",
         {{1, 5}, {2, 5}, {1, 5}, {1, -1}, {2, -1}},
         {{0, 0}, {1, 1}, {4, 1}, {2, 2}, {3, 2}}},
        {"a group binds only its own", {{1, 5}, {2, 5}, {1, 6}}, {{0, 0}, {2, 0}, {1, 1}}},
        {"the depth test left aside", {{1, -1, false}, {2, -1}, {1, -1, true}}, {{0, 0}, {2, 0}, {1, 1}}},
        {"placed by the lightmap that orders, not the one drawn",
         {{1, -1, false, 9, 3}, {1, -1, false, 9, 4}, {1, -1, false, 8, 3}},
         {{0, 0}, {1, 0}, {2, 1}}},
    };
    GLBspBatches batches;
    GLTexture* pictures = reinterpret_cast<GLTexture*>(uintptr_t(0x1000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        batches.begin(64, 64);
        for (size_t i = 0; i < c.held.size(); ++i) {
            const Face& f = c.held[i];
            GLBspBatches::State state;
            state.shown = pictures + f.state;
            state.lightmapName = f.lightmap ? f.lightmap : GLuint(f.state);
            state.lessDepth = f.lessDepth;
            batches.hold({state, uint32_t(i * 12), 6, GLBspBatches::Rect{0, 0, 64, 64}, int32_t(i), int32_t(i), f.group,
                          f.orderLightmap});
        }
        batches.ordered();
        std::vector<std::pair<uint32_t, int32_t>> drawn;
        for (const GLBspBatches::Placed& p : batches.byState()) drawn.push_back({p.held, p.batch});
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_EQ(batches.batchCount(), 0);
    }
}

// Many states in one frame: the lookup by state outgrows its first table.
TEST(LevelBatches, EveryStateFindsItsLatestBatchAmongMany) {
    GLBspBatches batches;
    batches.begin(64, 64);
    GLTexture* pictures = reinterpret_cast<GLTexture*>(uintptr_t(0x1000));
    const GLBspBatches::Rect none{};
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 300; ++i) {
            GLBspBatches::State s;
            s.shown = pictures + i;
            EXPECT_EQ(batches.add(s, uint32_t(i * 100 + round * 50), 3, none), i);
        }
    EXPECT_EQ(batches.batchCount(), 300);
}

// A box's pixels under this frame's matrices: around its projection, nothing
// when the view clips it away, the whole view when it reaches behind the eye.
TEST(LevelBatches, ABoxCoversThePixelsItsProjectionCovers) {
    // Looking down -z, 90 degrees wide, near 1, far 100, on 100 x 100 pixels.
    const double n = 1, f = 100;
    const double clip[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
    struct Case {
        const char* label;
        float box[6];
        GLBspBatches::Rect projection;  // where it lands, to the pixel edge; the view for the whole view
        bool empty;
    };
    const Case cases[] = {
        {"ahead, in the middle", {-1, -1, -10, 1, 1, -10}, {45, 45, 55, 55}, false},
        {"ahead, to the right", {5, -1, -10, 9, 1, -10}, {75, 45, 95, 55}, false},
        {"ahead, tilted", {-1, -1, -20, 1, 1, -10}, {45, 45, 55, 55}, false},
        {"off to the side", {20, -1, -10, 30, 1, -10}, {}, true},
        {"behind the eye", {-1, -1, 5, 1, 1, 10}, {}, true},
        {"past the far plane", {-1, -1, -300, 1, 1, -200}, {}, true},
        {"through the near plane", {-1, -1, -10, 1, 1, 0.5f}, {0, 0, 100, 100}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const GLBspBatches::Rect r = GLBspBatches::project(clip, c.box, 100, 100);
        EXPECT_EQ(r.empty(100, 100), c.empty);
        if (c.empty) continue;
        // At least a pixel past each side (none past the view), at most three.
        const GLBspBatches::Rect& p = c.projection;
        EXPECT_LE(r.x0, std::max(p.x0 - 1, 0));
        EXPECT_LE(r.y0, std::max(p.y0 - 1, 0));
        EXPECT_GE(r.x1, std::min(p.x1 + 1, 100));
        EXPECT_GE(r.y1, std::min(p.y1 + 1, 100));
        EXPECT_GE(r.x0, p.x0 - 3);
        EXPECT_GE(r.y0, p.y0 - 3);
        EXPECT_LE(r.x1, p.x1 + 3);
        EXPECT_LE(r.y1, p.y1 + 3);
    }
}

}  // namespace
