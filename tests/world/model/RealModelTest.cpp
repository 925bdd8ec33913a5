// The loaders on real game data no one here wrote: Debian's OpenArena
// packages. Skipped when they are not installed, except under CI.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/DRZipFile.h"
#include "core/GLFrame.h"
#include "tests/support/GLFixture.h"
#include "world/BotLoader.h"
#include "world/GLBone.h"
#include "world/GLBot.h"
#include "world/ModelLoader.h"

namespace {

const char* const kDataFolder = "/usr/share/games/openarena";

std::vector<std::string> archives() {
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(kDataFolder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file() && it->path().extension() == ".pk3") found.push_back(it->path().string());
    std::sort(found.begin(), found.end());
    if (found.empty() && std::getenv("CI")) ADD_FAILURE() << "no .pk3 under " << kDataFolder << " (CI installs them)";
    return found;
}

std::vector<std::string> modelsIn(DRZipFile& zip) {
    std::vector<std::string> names;
    for (int at = unzGoToFirstFile(zip.archive); at == UNZ_OK; at = unzGoToNextFile(zip.archive)) {
        char name[DRZipFile::kMaxEntryName];
        unz_file_info info;
        if (unzGetCurrentFileInfo(zip.archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        std::string s = name;
        if (s.size() > 4 && s.compare(s.size() - 4, 4, ".md3") == 0) names.push_back(s);
    }
    return names;
}

int32_t headerField(const DRZipFile& zip, size_t at) {
    const uint8_t* p = zip.entryData + at;
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

TEST(RealModels, EveryModelLoadsWithItsHeaderCounts) {
    const std::vector<std::string> found = archives();
    if (found.empty()) GTEST_SKIP() << "no game data under " << kDataFolder;
    int loaded = 0;
    for (const std::string& path : found) {
        DRZipFile zip(path.c_str());
        for (const std::string& name : modelsIn(zip)) {
            SCOPED_TRACE(path + ": " + name);
            ASSERT_TRUE(zip.readEntry(name.c_str()));
            ASSERT_GE(zip.entrySize, 108u);
            const int32_t frames = headerField(zip, 76), tags = headerField(zip, 80), surfaces = headerField(zip, 84);
            zip.closeEntry(true);
            std::unique_ptr<GLModel> model(loadModel(zip, name.c_str(), nullptr, nullptr, false));
            ASSERT_TRUE(model);
            const GLBone& bone = *model->bone;
            EXPECT_EQ(bone.frameCount, frames);
            EXPECT_EQ(bone.tagCount, tags);
            EXPECT_EQ(bone.surfaceCount, surfaces);
            EXPECT_GT(model->boundingRadius, 0.0f);
            for (int t = 0; t < bone.tagCount; ++t) EXPECT_EQ(std::string(bone.tagNames[t]).compare(0, 4, "tag_"), 0);
            EXPECT_NE(model->decodeFrames(0, frames - 1, 0.5f, false), nullptr);
            ++loaded;
        }
    }
    EXPECT_GT(loaded, 0);
}

// A player model: a folder with lower.md3, upper.md3 and head.md3 in one archive.
struct Player {
    std::string archive, folder;
};

bool findPlayer(Player& player) {
    for (const std::string& path : archives()) {
        DRZipFile zip(path.c_str());
        std::map<std::string, int> parts;
        for (const std::string& name : modelsIn(zip)) {
            const size_t slash = name.rfind('/');
            const std::string folder = name.substr(0, slash), file = name.substr(slash + 1);
            if (folder.compare(0, 15, "models/players/") == 0 &&
                (file == "lower.md3" || file == "upper.md3" || file == "head.md3") && ++parts[folder] == 3) {
                player = {path, folder};
                return true;
            }
        }
    }
    return false;
}

class RealBody : public test::GLFixture {};

TEST_F(RealBody, HandWrittenDefinitionAnimatesAndHeadsTheTorso) {
    Player player;
    if (!findPlayer(player)) {
        if (std::getenv("CI")) ADD_FAILURE() << "no player model in the game data";
        GTEST_SKIP() << "no player model under " << kDataFolder;
    }
    SCOPED_TRACE(player.folder);
    DRZipFile zip(player.archive.c_str());
    const std::string f = player.folder + "/";
    // Stand, walk (legs), gesture (torso); the skin images are the game's own shader business: none here.
    const std::string text = "MOD 1 1 1\n" + f + "lower.md3 " + f + "lower.tga " + f + "upper.md3 * " + f +
                             "head.md3 *\n"
                             "0 1 0 15\n"
                             "0 20 20 20 gesture\n"
                             "0 12 12 20 walk\n";
    gElapsedTime = 0;
    std::unique_ptr<GLBot> body(readBot(zip, text.data(), text.size(), false));
    ASSERT_TRUE(body);
    ASSERT_TRUE(body->torso && body->head);
    const int torsoTag = body->tagIndex("tag_torso"), headTag = body->torso->tagIndex("tag_head");
    ASSERT_GE(torsoTag, 0);
    ASSERT_GE(headTag, 0);
    EXPECT_EQ(body->attachments[torsoTag], body->torso);
    EXPECT_EQ(body->torso->attachments[headTag], body->head);

    body->startAnimationWithTorso(1, false);
    std::vector<M3tMatrixf> heads;
    for (float time : {0.0f, 0.26f, 0.53f}) {
        gElapsedTime = time;
        M3tMatrixf head;
        ASSERT_TRUE(body->tagMatrix("tag_head", head));
        // The head's place is the torso's tag_head on the legs' tag_torso, both at their blends.
        M3tMatrixf legsTag, torsoTag, want;
        body->tagTransform(body->tagIndex("tag_torso"), legsTag);
        body->torso->tagTransform(headTag, torsoTag);
        want.setProduct(torsoTag, legsTag);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(head.m[i], want.m[i], 1e-3f) << "element " << i;
        heads.push_back(head);
    }
    EXPECT_EQ(body->currentFrame, 10);
    EXPECT_EQ(body->torso->currentFrame, 10);
    bool moved = false;
    for (int i = 0; i < 16; ++i) moved |= std::abs(heads[0].m[i] - heads[2].m[i]) > 1e-3f;
    EXPECT_TRUE(moved) << "the head moves with the animation";

    // Drawn upright from the front, on the processor and from buffers alike.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-40, 40, -40, 40, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    body->copyFrom(M3tRotationX<float>(-1.5707963f));
    auto coverage = [&]() {
        clear();
        body->draw(&camera());
        expectWorldState();
        int n = 0;
        for (const test::Rgba& p : test::readPixels(kSize, kSize)) n += p.r > 10;
        return n;
    };
    const int onProcessor = coverage();
    EXPECT_GT(onProcessor, 200);
    body->buildVertexBuffers();
    EXPECT_NE(body->vertexBuffer, nullptr);
    EXPECT_NEAR(coverage(), onProcessor, onProcessor / 20);
    gElapsedTime = 0;
}

}  // namespace
