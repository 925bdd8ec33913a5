// The level drawn from its buffer objects gives the picture it gives from
// client memory: every real map (Debian's OpenArena packages, textured from
// their texture archive) seen from each of its spawn points, in one pass, and
// from its first one in the two-pass mode and without multiple draws. The
// one-pass frame from the buffers draws its faces in another order (nearest
// first): the depth buffer is the same to the bit, and a colour may differ only
// where two faces meet at exactly the same depth, where the later one shows;
// those pixels are counted and bounded. Its faces that sample their lightmap
// at the base level only take a copy of that level: the very same pixels as
// without the copies. Skipped when the maps are not installed, except under CI.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/GLRenderer.h"
#include "tests/support/Offscreen.h"
#include "tests/world/RealMapView.h"
#include "world/GLBsp.h"
#include "world/GLBspBuffers.h"

namespace {

using realmaps::TexturedMapView;

constexpr int kWidth = 320, kHeight = 240;
constexpr size_t kPixels = size_t(kWidth) * kHeight;
// Of the pixels of a map's frames, those where faces tied in depth may show
// another face: at most 0.01 %.
constexpr double kMostTies = 0.0001;

struct Frame {
    std::vector<test::Rgba> colour;
    std::vector<float> depth;
};

using realmaps::mapLabel;

class RealMapBuffers : public ::testing::TestWithParam<realmaps::MapEntry> {
protected:
    // One frame of the world pass from the spawn, read back.
    static Frame frame(TexturedMapView& view, const realmaps::Spawn& spawn, bool buffers) {
        gHasVertexBufferObject = buffers;
        Frame picture{view.draw(spawn), view.depths()};
        GLint bound[2] = {-1, -1};
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &bound[0]);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &bound[1]);
        EXPECT_EQ(bound[0], 0) << "a vertex buffer left bound";
        EXPECT_EQ(bound[1], 0) << "an element buffer left bound";
        return picture;
    }

    // The frame with buffers and the frame without: the same depths, to the
    // bit; returns the pixels whose colours differ (all of them when the depths do not agree).
    static size_t differing(TexturedMapView& view, const realmaps::Spawn& spawn, const std::string& what) {
        const Frame on = frame(view, spawn, true);
        const Frame off = frame(view, spawn, false);
        size_t differ = 0, first = 0, depths = 0;
        for (size_t i = 0; i < on.colour.size(); ++i) {
            if (std::memcmp(&on.colour[i], &off.colour[i], sizeof on.colour[i]) != 0 && differ++ == 0) first = i;
            depths += std::memcmp(&on.depth[i], &off.depth[i], sizeof(float)) != 0;
        }
        if (differ == 0) return 0;
        std::printf("%s: %zu pixels differ, the first at (%zu, %zu): %d %d %d with buffers, %d %d %d without\n",
                    what.c_str(), differ, first % kWidth, first / kWidth, on.colour[first].r, on.colour[first].g,
                    on.colour[first].b, off.colour[first].r, off.colour[first].g, off.colour[first].b);
        if (depths == 0) return differ;
        ADD_FAILURE() << what << ": " << depths << " depths differ";
        test::savePicture("RealMapBuffers-" + what, kWidth, kHeight);  // the frame without
        return kPixels;
    }

    // The frame from the buffers with the lightmaps' base-level copies and
    // without them; returns the pixels whose colours or depths differ.
    static size_t copiesChange(TexturedMapView& view, const realmaps::Spawn& spawn, const std::string& what) {
        GLBspBuffers& buffers = *view.level().buffers;
        const Frame on = frame(view, spawn, true);
        buffers.baseLevels = false;
        const Frame off = frame(view, spawn, true);
        buffers.baseLevels = true;
        size_t differ = 0;
        for (size_t i = 0; i < on.colour.size(); ++i)
            differ += std::memcmp(&on.colour[i], &off.colour[i], sizeof on.colour[i]) != 0 ||
                      std::memcmp(&on.depth[i], &off.depth[i], sizeof(float)) != 0;
        if (differ) test::savePicture("RealMapBuffers-copies-" + what, kWidth, kHeight);  // the frame without
        return differ;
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
    size_t ties = 0, worst = 0;
    for (size_t i = 0; i < views.size(); ++i) {
        const size_t differ = differing(view, views[i], label + "-spawn" + std::to_string(i));
        ties += differ, worst = std::max(worst, differ);
        EXPECT_EQ(copiesChange(view, views[i], label + "-spawn" + std::to_string(i)), 0u)
            << label << " spawn " << i << ": the lightmaps' base-level copies change the picture";
    }
    RecordProperty("tied_pixels", std::to_string(ties));
    RecordProperty("worst_frame", std::to_string(worst));
    EXPECT_LE(double(ties), kMostTies * double(kPixels * views.size()))
        << label << ": " << ties << " pixels of faces tied in depth over " << views.size() << " frames, " << worst
        << " in the worst";
    // The passes that keep the walk's order: the very same pixels.
    view.level().twoPass = 1;
    EXPECT_EQ(differing(view, views[0], label + "-two-pass"), 0u);
    view.level().twoPass = 0;
    gHasMultiDrawArrays = 0;
    EXPECT_LE(double(differing(view, views[0], label + "-single-draws")), kMostTies * double(kPixels));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

std::string testName(const ::testing::TestParamInfo<realmaps::MapEntry>& info) { return mapLabel(info.param); }

INSTANTIATE_TEST_SUITE_P(Maps, RealMapBuffers, ::testing::ValuesIn(realmaps::allMaps()), testName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RealMapBuffers);

}  // namespace
