// The archive the packing program writes: the level found as the game finds
// it, loadable, every face with its picture, and the rest of the content as
// the other tests know it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/DRZipFile.h"
#include "tests/support/ArchiveEntries.h"
#include "tests/tools/standin/GameContext.h"
#include "tests/tools/standin/StandinArchive.h"
#include "world/GLBsp.h"
#include "world/GLBspFace.h"
#include "world/GLBspLoader.h"

namespace {

TEST(StandinWholeArchive, HoldsTheLevelAndEveryPictureItsFacesName) {
    test::GameContext context(64, 64);
    ASSERT_TRUE(context.ok());
    DRZipFile zip(SALLOWMERE_STANDIN_ARCHIVE);

    // The game takes the first entry whose name holds ".bsp".
    const std::vector<std::string> names = test::entryNames(zip);
    std::vector<std::string> levels;
    for (const std::string& n : names)
        if (n.find(".bsp") != std::string::npos) levels.push_back(n);
    ASSERT_EQ(levels, std::vector<std::string>{"maps/kob_full_map.bsp"});

    const test::StandinArchive& content = test::StandinArchive::get();
    ASSERT_TRUE(content.ok()) << content.error();
    for (const fixtures::ZipEntry& e : content.entries()) {
        ASSERT_TRUE(zip.readEntry(e.name.c_str())) << e.name;
        EXPECT_TRUE(std::vector<uint8_t>(zip.entryData, zip.entryData + zip.entrySize) == e.data) << e.name;
        zip.closeEntry(true);
    }

    std::unique_ptr<GLBsp> level(loadBsp(zip, "maps/kob_full_map.bsp", 2.5f, nullptr));
    ASSERT_TRUE(level);
    EXPECT_GE(level->playerStarts.count, 1);
    int drawn = 0;
    for (int i = 0; i < level->faces.count; ++i) {
        const GLBspFace* face = level->faces.data[i];
        if (!face) continue;
        ASSERT_GE(face->texture, 0);
        ASSERT_LT(face->texture, level->textures.count);
        EXPECT_NE(level->textures.data[face->texture], nullptr) << "face " << i << " has no picture";
        ++drawn;
    }
    EXPECT_GT(drawn, 100);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
