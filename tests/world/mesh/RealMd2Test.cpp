// The simple keyframe reader on real models no one here wrote (Debian's
// libirrlicht-doc). Skipped when they are not installed, except under CI.
#include <gtest/gtest.h>

#include <string>

#include "tests/world/mesh/RealMeshes.h"
#include "world/GLBasicModel.h"
#include "world/GLMD2Bone.h"

namespace {

// Reads packed MD2 models from an installed package and checks them against expected frame counts
// and radii. Each parameter gives a file and its values; the test unpacks it, reads it into a bone
// and hands that to a model. It then walks the geometry for vertex indices out of range and starts
// each animation row to see that its frames stay below the frame count.
struct RealMd2 {
    const char* file;
    int frames;
    float radius;
};

class RealMd2Test : public ::testing::TestWithParam<RealMd2> {};

TEST_P(RealMd2Test, ReadsWithEveryRowInsideItsFrames) {
    const std::string path = std::string(realmeshes::irrlichtMedia()) + "/" + GetParam().file;
    const std::vector<uint8_t> bytes = meshwriter::readPackedFile(path);
    // An empty result means the file could not be had: a failure where the data is required,
    // otherwise a skip.
    if (bytes.empty()) {
        if (realmeshes::required()) FAIL() << "no " << path << " (CI installs libirrlicht-doc)";
        GTEST_SKIP() << "no " << path;
    }
    GLMD2Bone* bone = readMd2(bytes.data(), bytes.size());
    ASSERT_TRUE(bone);
    GLBasicModel model;
    model.setBone(bone);
    EXPECT_EQ(bone->frameCount, GetParam().frames);
    EXPECT_NEAR(model.computeRadius(), GetParam().radius, 0.05f);
    int runs = 0;
    bone->geometry.walk([&](bool, int32_t n) { runs += n >= 3; },
                        [&](float, float, int32_t i) {
                            // A failing ASSERT here leaves just this callback and not the test;
                            // the walk goes on.
                            ASSERT_GE(i, 0);
                            ASSERT_LT(i, bone->geometry.vertexCount);
                        },
                        [] {});
    EXPECT_GT(runs, 10);
    for (int row = 0; row < kMd2AnimationCount; ++row) {
        model.currentFrame = model.nextFrame = -1;
        model.startAnimation(row, false);
        EXPECT_LT(model.currentFrame, bone->frameCount) << row;
        EXPECT_LT(model.nextFrame, bone->frameCount) << row;
    }
}

INSTANTIATE_TEST_SUITE_P(Irrlicht, RealMd2Test,
                         ::testing::Values(RealMd2{"sydney.md2.gz", 198, 73.0f}, RealMd2{"faerie.md2.gz", 198, 65.6f},
                                           RealMd2{"gun.md2.gz", 50, 46.2f}),
                         [](const ::testing::TestParamInfo<RealMd2>& info) {
                             const std::string f = info.param.file;
                             // Test names take letters, digits and underscores, so sydney.md2.gz
                             // is cut at its first dot to sydney.
                             return f.substr(0, f.find('.'));
                         });

}  // namespace
