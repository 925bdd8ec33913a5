// The simple keyframe layout: reading, the checks on bad files, the stored
// units, the strips and fans, the animation rows and drawing.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/DRZipFile.h"
#include "core/GLFrame.h"
#include "core/GLMaterial.h"
#include "core/GLTexture.h"
#include "tests/support/GLFixture.h"
#include "tests/world/Feedback.h"
#include "tests/world/mesh/MeshArchive.h"
#include "tools/fixtures/ImageFixtures.h"
#include "tools/mesh/Md2File.h"
#include "world/GLBasicModel.h"
#include "world/GLMD2Bone.h"
#include "world/GLMD2Loader.h"

using meshwriter::Md2Model;

namespace {

// Builds small keyframe models in memory, spoils or adjusts them, and checks what the reader, the
// loader and the model make of them. The early tests read bytes straight into a bone, held by a
// pointer that releases it through destroy(). The bad files go through both the reader and the
// archive loader. The animation tests drive the global clock by hand, so each has to start from a
// known time, and the drawing tests capture the polygons that GL produces.
struct BoneDeleter {
    void operator()(GLMD2Bone* b) const { b->destroy(); }
};
using BonePtr = std::unique_ptr<GLMD2Bone, BoneDeleter>;

// Gives an empty pointer when the reader refuses the bytes, which is why callers assert on the
// result before using it.
BonePtr read(const Md2Model& m) {
    const std::vector<uint8_t> bytes = meshwriter::writeMd2(m);
    return BonePtr(readMd2(bytes.data(), bytes.size()));
}

// The runs of a walk, as (fan, corners), and the indices visited.
struct Walk {
    std::vector<std::pair<bool, int>> runs;
    std::vector<int> indices;
    std::vector<float> t;
};
// Flattens the callbacks of a walk into lists. The indices of all runs follow one another in a
// single list, and the run lengths are needed to split them again.
Walk walkOf(const GLMD2Bone& bone) {
    Walk w;
    bone.geometry.walk(
        [&](bool fan, int32_t n) {
            w.runs.push_back({fan, n});
        },
        [&](float, float t, int32_t i) {
            w.indices.push_back(i);
            w.t.push_back(t);
        },
        [] {});
    return w;
}

TEST(Md2NormalTable, HoldsTheLayoutsUnitNormals) {
    EXPECT_FLOAT_EQ(gMd2NormalTable[0][0], -0.525731f);
    EXPECT_FLOAT_EQ(gMd2NormalTable[0][1], 0.0f);
    EXPECT_FLOAT_EQ(gMd2NormalTable[0][2], 0.850651f);
    // Checks that each entry has length 1 within a small tolerance, because the table holds
    // rounded decimals.
    for (int i = 0; i < kMd2NormalCount; ++i) {
        const float* n = gMd2NormalTable[i];
        EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5f) << i;
    }
}

TEST(Md2Read, StoresWholeUnitsThatWrapAtSixteenBits) {
    // Vertex 0 of frame 1 gets x = 255 x 0.1 - 5 = 20.5, which times 128 is stored as 2624.
    Md2Model m = meshwriter::sampleMd2(2, 3);
    m.frames[1].scale[0] = 0.1f, m.frames[1].translate[0] = -5.0f;
    m.frames[1].vertices[0][0] = 255;
    m.frames[1].translate[1] = 40000.0f / 128.0f;  // (0 + 312.5) x 128 = 40000
    m.frames[1].vertices[0][1] = 0;
    m.frames[1].scale[2] = NAN;  // not finite: 0
    // A zero offset leaves the scale as the only cause of the value that is not finite.
    m.frames[1].translate[2] = 0;
    m.frames[0].translate[2] = 1e30f;  // beyond any integer: 0
    const BonePtr bone = read(m);
    ASSERT_TRUE(bone);
    EXPECT_EQ(bone->frameCount, 2);
    EXPECT_EQ(bone->geometry.vertexCount, 3);
    const GLMD2Vertex& v = bone->vertex(1, 0);
    EXPECT_EQ(v.x, 2624.0f);
    // 40000 is above the largest signed 16-bit value, 32767, so it wraps to 40000 - 65536 = -25536
    // and is not clamped.
    EXPECT_EQ(v.y, -25536.0f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(bone->vertex(0, 2).z, 0.0f);
    EXPECT_EQ(bone->vertex(0, 2).x, 2.0f * 128);
    EXPECT_EQ(bone->vertex(1, 2).normal, 2);

    // The default model scale of 1/128 undoes the storage factor: 2624 / 128 is 20.5 again.
    EXPECT_FLOAT_EQ(v.x * GLBasicModel().scale, 20.5f);
}

TEST(Md2Read, WalksStripsAndFansAsStored) {
    Md2Model m = meshwriter::sampleMd2(1, 6);
    // A fan of four corners and then a strip of three. The strip visits its indices in falling
    // order, so a reader that sorted or renumbered them would fail.
    m.commands = meshwriter::commandWords(
        {{true, {{0, 0.25f, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}}}, {false, {{0, 0, 5}, {0, 0, 4}, {0, 0, 3}}}});
    BonePtr bone = read(m);
    ASSERT_TRUE(bone);
    Walk w = walkOf(*bone);
    ASSERT_EQ(w.runs.size(), 2u);
    EXPECT_EQ(w.runs[0], std::make_pair(true, 4));
    EXPECT_EQ(w.runs[1], std::make_pair(false, 3));
    EXPECT_EQ(w.indices, (std::vector<int>{0, 1, 2, 3, 5, 4, 3}));

    // Without its closing 0 the list ends at its count; a leading 0 walks nothing.
    m.commands = meshwriter::commandWords({{false, {{0, 0, 1}, {0, 0, 2}, {0, 0, 3}}}}, false);
    bone = read(m);
    ASSERT_TRUE(bone);
    EXPECT_EQ(walkOf(*bone).runs.size(), 1u);
    // The 0 in front ends the list at once. The run of 3 behind it is well formed and its indices
    // exist, so the file is still accepted.
    m.commands = {0, 3, 0, 0, 1, 0, 0, 2, 0, 0, 3};
    bone = read(m);
    ASSERT_TRUE(bone);
    EXPECT_TRUE(walkOf(*bone).runs.empty());
}

// One way to spoil a model, with a label that also becomes part of the test's name. The function
// is a plain pointer, so the lambdas in the table can't capture anything.
struct BadMd2 {
    const char* what;
    void (*spoil)(Md2Model&);
};

// Each entry spoils a model of two frames with four vertices. The header is addressed by byte
// offset: 16 is the frame size, 24 the vertex count, 40 the frame count. A frame needs 40 + 4 x 4
// = 56 bytes, so a size of 55 is too small, and a vertex count of 5 would need 60.
const BadMd2 kBadFiles[] = {
    {"magic", [](Md2Model& m) { m.header[0] = 0x33504449; }},
    {"version", [](Md2Model& m) { m.header[4] = 7; }},
    {"no frames", [](Md2Model& m) { m.header[40] = 0; }},
    {"negative frames", [](Md2Model& m) { m.header[40] = -1; }},
    {"frame size below its vertices", [](Md2Model& m) { m.header[16] = 40 + 4 * 4 - 1; }},
    {"more vertices than the frame holds", [](Md2Model& m) { m.header[24] = 5; }},
    {"frames past the end", [](Md2Model& m) { m.header[40] = 4; }},
    {"huge frame size", [](Md2Model& m) { m.header[16] = INT_MAX; }},
    {"frames offset past the end", [](Md2Model& m) { m.header[56] = 1 << 20; }},
    {"negative frames offset", [](Md2Model& m) { m.header[56] = -4; }},
    {"command words past the end", [](Md2Model& m) { m.header[36] += 1; }},
    {"commands offset past the end", [](Md2Model& m) { m.header[60] = INT_MAX; }},
    {"truncated file", [](Md2Model& m) { m.truncate = 4; }},
    {"header only", [](Md2Model& m) { m.truncate = m.commands.size() * 4 + 2 * (40 + 16); }},
    {"run longer than the words left", [](Md2Model& m) { m.commands = {3, 0, 0, 1, 0, 0, 2, 0}; }},
    {"run of INT_MIN",
     [](Md2Model& m) {
         // The sign tells fans from strips, so a length is found by negating; INT_MIN has no
         // positive counterpart in 32 bits.
         m.commands = {INT_MIN, 0, 0, 1, 0};
     }},
    {"run of INT_MAX",
     [](Md2Model& m) {
         // At three words per corner, the size of this run doesn't fit in 32 bits, so a check that
         // multiplies first could wrap and let it pass.
         m.commands = {INT_MAX, 0, 0, 1, 0};
     }},
    {"index past the vertices", [](Md2Model& m) { m.commands = {-3, 0, 0, 1, 0, 0, 2, 0, 0, 4, 0}; }},
    {"negative index", [](Md2Model& m) { m.commands = {3, 0, 0, -1, 0, 0, 2, 0, 0, 3, 0}; }},
    {"normal index past the table", [](Md2Model& m) { m.frames[1].vertices[2][3] = 162; }},
};

class Md2BadFile : public ::testing::TestWithParam<BadMd2> {};

// Runs each bad file twice: directly through the reader, and from an archive through the loaders.
// A failed load has to leave the caller's model as it was, with no bone and a radius of 0.
TEST_P(Md2BadFile, GivesNoBoneAndLeavesTheModelAlone) {
    Md2Model m = meshwriter::sampleMd2(2, 4);
    GetParam().spoil(m);
    const std::vector<uint8_t> bytes = meshwriter::writeMd2(m);
    EXPECT_EQ(readMd2(bytes.data(), bytes.size()), nullptr);

    meshtest::Archive archive({{"bad.md2", bytes}});
    DRZipFile& zip = archive.zip();
    GLBasicModel model;
    EXPECT_FALSE(loadMd2(zip, &model, "bad.md2", nullptr, nullptr));
    EXPECT_EQ(model.bone, nullptr);
    EXPECT_EQ(model.boundingRadius, 0.0f);
    EXPECT_EQ(loadMd2Model(zip, "bad.md2", nullptr, nullptr), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Checks, Md2BadFile, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadMd2>& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, so spaces
                             // and the rest are dropped: "run of INT_MIN" becomes "runofINTMIN".
                             // Two labels that differ only in such characters would clash.
                             for (const char* c = info.param.what; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

TEST(Md2Read, AcceptsAFrameSizeWithRoomToSpare) {
    Md2Model m = meshwriter::sampleMd2(1, 4);
    // 156 bytes are declared where four vertices need 56, so a size above the minimum has to be
    // accepted, not only an exact match.
    m.header[16] = 40 + 4 * 4 + 100;  // one frame: its stride may reach past the end
    EXPECT_TRUE(read(m));
}

// ---- the model ----------------------------------------------------------------------

class Md2Model198 : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is global and keeps its value from test to test, so it is set back before the
        // model is loaded.
        gElapsedTime = 0;
        ASSERT_TRUE(loadFrames(198));
    }
    // Also used by a test to replace the model's bone with a shorter one. It returns a bool
    // because ASSERT macros work only in functions that return void.
    bool loadFrames(int frames) {
        const std::vector<uint8_t> bytes = meshwriter::writeMd2(meshwriter::sampleMd2(frames, 3));
        GLMD2Bone* bone = readMd2(bytes.data(), bytes.size());
        if (!bone) return false;
        // The model takes over the bone's only reference, so nothing is destroyed here.
        model.setBone(bone);
        return true;
    }
    // Advances the clock by seconds, one animation step at a time.
    void run(float seconds, float step = 0.01f) {
        // Two seconds at the default step make about 200 calls. Both frames are checked after each
        // call, since both are used to look up vertices. A failed assertion leaves only this
        // helper, and the calling test carries on.
        for (float t = 0; t < seconds; t += step) {
            gElapsedTime += step;
            model.advanceAnimation();
            ASSERT_LT(model.currentFrame, model.bone->frameCount);
            ASSERT_LT(model.nextFrame, model.bone->frameCount);
        }
    }
    GLBasicModel model;
};

TEST_F(Md2Model198, RowZeroLoopsOverItsWholeRange) {
    model.startAnimation(0, false);
    EXPECT_EQ(model.currentFrame, 0);
    EXPECT_EQ(model.nextFrame, 1);
    bool sawLast = false, wrapped = false;
    // 600 steps of 0.01 are six seconds, long enough to play frames 0 to 39 and start again.
    for (int i = 0; i < 600; ++i) {
        gElapsedTime += 0.01f;
        const int before = model.currentFrame;
        model.advanceAnimation();
        sawLast |= model.currentFrame == 39;
        // The wrap counts only if frame 39 is followed directly by frame 0, so a jump back from an
        // earlier frame isn't taken for a loop.
        wrapped |= before == 39 && model.currentFrame == 0;
        ASSERT_LE(model.currentFrame, 39);
    }
    EXPECT_TRUE(sawLast);
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(model.animation, 0);
}

TEST_F(Md2Model198, RowTwoStopsAtItsLastFrame) {
    // Row 2 covers frames 46 to 53. When it ends, both frames rest on 53, the current animation
    // becomes -1 and the finished one keeps the row number.
    model.startAnimation(2, false);
    EXPECT_EQ(model.currentFrame, 46);
    run(2.0f);
    EXPECT_EQ(model.currentFrame, 53);
    EXPECT_EQ(model.nextFrame, 53);
    EXPECT_EQ(model.animation, -1);
    EXPECT_EQ(model.finishedAnimation, 2);
}

TEST_F(Md2Model198, RowsOutsideTheTableAreIgnored) {
    // Covers one below the first row, the first one past the last, and the largest int. The frames
    // stay at -1, the value they have before an animation starts.
    for (int row : {-1, 20, INT_MAX}) {
        model.startAnimation(row, false);
        EXPECT_EQ(model.animation, -1) << row;
        EXPECT_EQ(model.currentFrame, -1) << row;
    }
}

TEST_F(Md2Model198, RowsStayInsideAShorterModel) {
    ASSERT_TRUE(loadFrames(50));
    for (int row = 0; row < kMd2AnimationCount; ++row) {
        gElapsedTime = 0;
        // Clears what the previous row left behind, so that each row starts as on a fresh model.
        model.currentFrame = model.nextFrame = -1;
        // The second argument is true for odd rows, so both of its values are tried over the
        // table.
        model.startAnimation(row, row & 1);
        run(3.0f, 0.05f);
    }
    model.currentFrame = model.nextFrame = -1;
    model.startAnimation(2, false);
    run(2.0f);
    // Row 2 would end at frame 53, but 50 frames end at 49, so it stops there and still reports
    // that it finished.
    EXPECT_EQ(model.currentFrame, 49);
    EXPECT_EQ(model.finishedAnimation, 2);
}

TEST_F(Md2Model198, CopiesShareTheBoneAndRescaleAlone) {
    model.startAnimation(1, false);
    // The radius has to be computed before copying, because the copy's radius is compared with it
    // after rescaling.
    EXPECT_GT(model.computeRadius(), 0.0f);
    GLBasicModel* copy = new GLBasicModel(model);
    EXPECT_EQ(copy->bone, model.bone);
    // The bone counts its users: 2 while the copy lives, and 1 again once the copy is deleted.
    EXPECT_EQ(model.bone->count, 2);
    EXPECT_EQ(copy->currentFrame, 40);
    EXPECT_EQ(copy->animation, 1);
    EXPECT_EQ(copy->material, model.material);
    const float radius = model.boundingRadius;
    copy->rescale(2.0f);
    EXPECT_FLOAT_EQ(copy->boundingRadius, 2 * radius);
    // Scale and radius belong to each model, so doubling the copy gives it 2/128 and leaves the
    // original at 1/128, although they share the vertices.
    EXPECT_FLOAT_EQ(copy->scale, 2.0f / 128.0f);
    EXPECT_FLOAT_EQ(model.scale, 1.0f / 128.0f);
    delete copy;
    EXPECT_EQ(model.bone->count, 1);
}

TEST_F(Md2Model198, RadiusIsTheLargestExtentOverAllFrames) {
    // Vertex v of frame f at (v + f, 2v, 3v) stored bytes, x 128 stored units, / 128 model units.
    const float x = 2 + 197, y = 4, z = 6;
    EXPECT_NEAR(model.computeRadius(), std::sqrt(x * x + y * y + z * z), 1e-3f);
    // A radius that is already set is returned as it stands and not computed again from the
    // frames.
    model.boundingRadius = 7.0f;
    EXPECT_EQ(model.computeRadius(), 7.0f);
}

// ---- drawing ---------------------------------------------------------------------------

class Md2Draw : public test::GLFixture {
protected:
    std::vector<worldtest::FeedbackPolygon> drawn(GLBasicModel& model) {
        unitSquareProjection();
        // The test shapes may face either way, and with culling on some of their triangles could
        // be missing from the capture.
        glDisable(GL_CULL_FACE);
        return worldtest::capturePolygons([&] { model.draw(&camera()); });
    }
};

TEST_F(Md2Draw, FansAndStripsReachTheRasteriserWithTheirTextureFlipped) {
    Md2Model m = meshwriter::sampleMd2(1, 5);
    // Puts all the corners at the origin first, so that only the positions given below matter.
    for (auto& v : m.frames[0].vertices) v = {0, 0, 0, 0};
    m.frames[0].vertices[1] = {1, 0, 0, 0};
    m.frames[0].vertices[2] = {1, 1, 0, 0};
    m.frames[0].vertices[3] = {0, 1, 0, 0};
    // Vertex 4 lies where vertex 1 does, so the strip 0, 4, 3 is a triangle with an area.
    m.frames[0].vertices[4] = {1, 0, 0, 0};
    m.frames[0].scale[0] = m.frames[0].scale[1] = 0.5f;
    m.commands = meshwriter::commandWords(
        {{true, {{0, 0.25f, 0}, {1, 0.25f, 1}, {1, 1, 2}, {0, 1, 3}}}, {false, {{0, 0, 0}, {0, 0, 4}, {0, 0, 3}}}});
    meshtest::Archive archive({{"m.md2", meshwriter::writeMd2(m)}});
    DRZipFile& zip = archive.zip();
    std::unique_ptr<GLBasicModel> model(loadMd2Model(zip, "m.md2", nullptr, nullptr));
    ASSERT_TRUE(model);
    model->scale = 1.0f / 64.0f;  // byte 1 x 0.5 is 64 stored units: one unit, the window's width
    const auto polygons = drawn(*model);
    ASSERT_EQ(polygons.size(), 3u);  // a fan of 4 is 2 triangles, a strip of 3 is 1
    // The first corner of the fan is stored with t = 0.25 and has to arrive as 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(polygons[0][0].stpq[1], 0.75f);
    EXPECT_NEAR(polygons[0][1].x, float(kSize), 0.01f);

    // A list that starts with its closing 0 gives a model that loads but draws no polygons.
    m.commands = {0, 3, 0, 0, 0, 0, 0, 1, 0, 0, 2};
    meshtest::Archive empty({{"e.md2", meshwriter::writeMd2(m)}});
    std::unique_ptr<GLBasicModel> none(loadMd2Model(empty.zip(), "e.md2", nullptr, nullptr));
    ASSERT_TRUE(none);
    EXPECT_TRUE(drawn(*none).empty());
}

TEST_F(Md2Draw, DrawingAdvancesTheAnimation) {
    gElapsedTime = 0;
    // Row 1 starts at frame 40, so 60 frames leave it room to move on.
    meshtest::Archive archive({{"m.md2", meshwriter::writeMd2(meshwriter::sampleMd2(60, 3))}});
    DRZipFile& zip = archive.zip();
    std::unique_ptr<GLBasicModel> model(loadMd2Model(zip, "m.md2", nullptr, nullptr));
    ASSERT_TRUE(model);
    model->startAnimation(1, false);
    // Only the clock moves here. The test never calls advanceAnimation itself, so a frame above 40
    // shows that draw did.
    gElapsedTime = 0.25f;
    drawn(*model);
    EXPECT_GT(model->currentFrame, 40);
    // Has no expectation of its own; it runs the shadow path on a model that is between two
    // frames.
    model->drawShadowGeometry();
}

TEST_F(Md2Draw, LoadingNeedsTheLayoutsNameAndGivesTheSkin) {
    const std::vector<uint8_t> file = meshwriter::writeMd2(meshwriter::sampleMd2(2, 3));
    const std::vector<uint8_t> skin = fixtures::makeTgaTrueColour(2, 2, 24, std::vector<uint8_t>(12, 200));
    // The same bytes are stored under two names, so the refusal of "m.bin" can only come from its
    // name.
    meshtest::Archive archive({{"m.md2", file}, {"m.bin", file}, {"skin.tga", skin}});
    DRZipFile& zip = archive.zip();
    EXPECT_EQ(loadMd2Model(zip, "m.bin", nullptr, nullptr), nullptr);
    EXPECT_EQ(loadMd2Model(zip, "missing.md2", nullptr, nullptr), nullptr);
    // The archive has no entry named "1skin.tga". The model still loads and gets a material, but
    // one without a texture.
    std::unique_ptr<GLBasicModel> plain(loadMd2Model(zip, "m.md2", "1skin.tga", nullptr));
    ASSERT_TRUE(plain);
    std::unique_ptr<GLBasicModel> skinned(loadMd2Model(zip, "m.md2", "skin.tga", nullptr));
    ASSERT_TRUE(skinned);
    EXPECT_EQ(static_cast<GLMaterial*>(plain->material)->texture, nullptr);
    ASSERT_NE(static_cast<GLMaterial*>(skinned->material)->texture, nullptr);
    EXPECT_EQ(static_cast<GLMaterial*>(skinned->material)->shininess, 64.0f);
    // The radius is already filled in by loading, without a call to computeRadius here.
    EXPECT_GT(skinned->boundingRadius, 0.0f);
}

}  // namespace
