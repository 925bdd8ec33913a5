// The level drawn from its buffer objects gives the very pixels it gives from
// client memory: every real map (Debian's OpenArena packages, textured from
// their texture archive) seen from each of its spawn points, in one pass, and
// from its first one in the two-pass mode and without multiple draws. Skipped
// when the maps are not installed, except under CI.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/GLRenderer.h"
#include "tests/support/Offscreen.h"
#include "tests/world/RealMapView.h"
#include "world/GLBsp.h"

namespace {

using realmaps::TexturedMapView;

constexpr int kWidth = 320, kHeight = 240;

using realmaps::mapLabel;

class RealMapBuffers : public ::testing::TestWithParam<realmaps::MapEntry> {
protected:
    // One frame of the world pass from the spawn, read back.
    static std::vector<test::Rgba> frame(TexturedMapView& view, const realmaps::Spawn& spawn, bool buffers) {
        gHasVertexBufferObject = buffers;
        std::vector<test::Rgba> picture = view.draw(spawn);
        GLint bound[2] = {-1, -1};
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &bound[0]);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &bound[1]);
        EXPECT_EQ(bound[0], 0) << "a vertex buffer left bound";
        EXPECT_EQ(bound[1], 0) << "an element buffer left bound";
        return picture;
    }

    // The frame with buffers and the frame without; true when they match.
    static bool sameBothWays(TexturedMapView& view, const realmaps::Spawn& spawn, const std::string& what) {
        const std::vector<test::Rgba> on = frame(view, spawn, true);
        const std::vector<test::Rgba> off = frame(view, spawn, false);
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < on.size(); ++i)
            if (std::memcmp(&on[i], &off[i], sizeof on[i]) != 0 && differ++ == 0) first = i;
        if (differ == 0) return true;
        ADD_FAILURE() << what << ": " << differ << " pixels differ, the first at (" << first % kWidth << ", "
                      << first / kWidth << "): " << int(on[first].r) << " " << int(on[first].g) << " "
                      << int(on[first].b) << " with buffers, " << int(off[first].r) << " " << int(off[first].g) << " "
                      << int(off[first].b) << " without";
        test::savePicture("RealMapBuffers-" + what, kWidth, kHeight);  // the frame without
        return false;
    }
};

TEST_P(RealMapBuffers, DrawTheSamePixelsAsClientMemory) {
    const realmaps::MapEntry& map = GetParam();
    if (realmaps::textureArchivePath().empty()) {
        if (std::getenv("CI")) FAIL() << "no texture archive (CI installs it)";
        GTEST_SKIP() << "no texture archive";
    }
    TexturedMapView view(map, kWidth, kHeight);
    ASSERT_TRUE(view.ok()) << view.failure();
    ASSERT_TRUE(gHasVertexBufferObject) << "the driver has no buffer objects";
    ASSERT_TRUE(view.level().buffers) << "the level was not put in buffers";
    const std::vector<realmaps::Spawn>& views = view.spawns();
    ASSERT_FALSE(views.empty()) << "no spawn point";

    const std::string label = mapLabel(map);
    for (size_t i = 0; i < views.size(); ++i)
        if (!sameBothWays(view, views[i], label + "-spawn" + std::to_string(i))) break;
    view.level().twoPass = 1;
    sameBothWays(view, views[0], label + "-two-pass");
    view.level().twoPass = 0;
    gHasMultiDrawArrays = 0;
    sameBothWays(view, views[0], label + "-single-draws");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

std::string testName(const ::testing::TestParamInfo<realmaps::MapEntry>& info) { return mapLabel(info.param); }

INSTANTIATE_TEST_SUITE_P(Maps, RealMapBuffers, ::testing::ValuesIn(realmaps::allMaps()), testName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RealMapBuffers);

}  // namespace
