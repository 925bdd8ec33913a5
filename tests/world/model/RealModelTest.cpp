// The loaders on real game data no one here wrote: Debian's OpenArena
// packages. Skipped when they are not installed, except under CI.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/DRZipFile.h"
#include "core/GLFrame.h"
#include "tests/support/GLFixture.h"
#include "tests/world/model/ModelFixture.h"
#include "world/BotLoader.h"
#include "world/GLAnimationSteps.h"
#include "world/GLBone.h"
#include "world/GLBot.h"
#include "world/ModelLoader.h"

namespace {

const char* const kDataFolder = "/usr/share/games/openarena";

// A missing folder sets error, so the loop never runs and the result is empty: callers skip on
// that, while under CI a failure is recorded here first. Directory order is unspecified, hence the
// sort, which makes findPlayer pick the same player on each run.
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

// Walks the archive by its current-entry position, so the names are gathered first and entries are
// read by the caller afterwards. The match is on lower-case ".md3", and the walk ends early at a
// name that can't be read.
std::vector<std::string> modelsIn(DRZipFile& zip) {
    std::vector<std::string> names;
    for (int at = unzGoToFirstFile(zip.archive); at == UNZ_OK; at = unzGoToNextFile(zip.archive)) {
        std::string s;
        if (!DRZipFile::currentEntryName(zip.archive, s)) break;
        if (s.size() > 4 && s.compare(s.size() - 4, 4, ".md3") == 0) names.push_back(s);
    }
    return names;
}

// Needs an entry open in zip and at + 4 within entrySize, which the caller checks. Joining single
// bytes avoids any demand on alignment or host byte order: 0A 00 00 00 gives 10.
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
            // An MD3 header is 108 bytes long; its counts follow the identifier, version, name and
            // flags (4 + 4 + 64 + 4 = 76), so the three reads below stay inside it.
            ASSERT_GE(zip.entrySize, 108u);
            const int32_t frames = headerField(zip, 76), tags = headerField(zip, 80), surfaces = headerField(zip, 84);
            // The counts are already copied out of entryData, and the entry is closed before
            // loadModel opens the same one for itself.
            zip.closeEntry(true);
            std::unique_ptr<GLModel> model(loadModel(zip, name.c_str(), nullptr, nullptr, false));
            ASSERT_TRUE(model);
            const GLBone& bone = *model->bone;
            EXPECT_EQ(bone.frameCount, frames);
            EXPECT_EQ(bone.tagCount, tags);
            EXPECT_EQ(bone.surfaceCount, surfaces);
            EXPECT_GT(model->boundingRadius, 0.0f);
            for (int t = 0; t < bone.tagCount; ++t) EXPECT_EQ(std::string(bone.tagNames[t]).compare(0, 4, "tag_"), 0);
            // Blends halfway between the first and the last frame, the two ends of the frame data;
            // a model of one frame blends frame 0 with itself.
            EXPECT_NE(model->decodeFrames(0, frames - 1, 0.5f, false), nullptr);
            ++loaded;
        }
    }
    // Without this, archives holding no models at all would pass with nothing tested.
    EXPECT_GT(loaded, 0);
}

// A player model: a folder with lower.md3, upper.md3 and head.md3 in one archive.
struct Player {
    std::string archive, folder;
};

// Counts parts per folder with a map made anew for each archive, so a player whose parts are
// spread over several archives is not taken. The count stands last in the condition and so rises
// only for one of the three part names. On false, player is left as it was.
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
    // The clock is a global that animation reads, so it is set before the body is made and put
    // back to 0 at the end for the tests that follow.
    gElapsedTime = 0;
    std::unique_ptr<GLBot> body(readBot(zip, text.data(), text.size(), false));
    ASSERT_TRUE(body);
    ASSERT_TRUE(body->torso && body->head);
    const int torsoTag = body->tagIndex("tag_torso"), headTag = body->torso->tagIndex("tag_head");
    ASSERT_GE(torsoTag, 0);
    ASSERT_GE(headTag, 0);
    EXPECT_EQ(body->attachments[torsoTag], body->torso);
    EXPECT_EQ(body->torso->attachments[headTag], body->head);

    // Index 1 is the walk for the legs and the gesture for the torso, since the stand line comes
    // first and counts for both.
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
    // At 20 frames a second, 0.53 s is 10.6 frames: both parts show frame 10 on the way to 11.
    // Neither has wrapped yet, with 12 frames in the walk and 20 in the gesture.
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
    // The quarter turn about x brings the model's z axis, its height, onto the screen's y.
    body->copyFrom(M3tRotationX<float>(-1.5707963f));
    // Counts the pixels with red above 10 after a fresh clear, so the two ways of drawing can be
    // compared by area without matching each pixel.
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
    // The allowance is a twentieth in whole numbers: 400 pixels may differ by 20.
    EXPECT_NEAR(coverage(), onProcessor, onProcessor / 20);
    gElapsedTime = 0;
}

// Every player folder with an animation table and its three parts.
std::vector<Player> allPlayers() {
    // Goes by the table's name alone and cuts the tail off to get the folder:
    // "models/players/x/animation.cfg" gives "models/players/x". Whether the three parts are there
    // is asserted by the test when it reads them.
    std::vector<Player> players;
    for (const std::string& path : archives()) {
        DRZipFile zip(path.c_str());
        for (int at = unzGoToFirstFile(zip.archive); at == UNZ_OK; at = unzGoToNextFile(zip.archive)) {
            std::string s;
            if (!DRZipFile::currentEntryName(zip.archive, s)) break;
            const std::string tail = "/animation.cfg";
            if (s.compare(0, 15, "models/players/") == 0 && s.size() > tail.size() &&
                s.compare(s.size() - tail.size(), tail.size(), tail) == 0)
                players.push_back({path, s.substr(0, s.size() - tail.size())});
        }
    }
    return players;
}

// The bytes are copied because entryData belongs to the archive and the entry is closed before
// returning. An entry that is missing and one that is empty both give an empty vector.
std::vector<uint8_t> entryBytes(DRZipFile& zip, const std::string& name) {
    if (!zip.readEntry(name.c_str())) return {};
    std::vector<uint8_t> bytes(zip.entryData, zip.entryData + zip.entrySize);
    zip.closeEntry(true);
    return bytes;
}

// A player's table: 6 lines for both parts, 7 for the torso, 12 for the legs,
// each "first count looping fps"; the legs' first frames count the torso's
// frames too, so the lower part's own numbers start that much earlier.
// Gives the body definition, or "" when the table is not of that form.
std::string definitionOf(const std::string& table, const std::string& folder) {
    std::vector<std::vector<int>> rows;
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<int> row;
        std::string word;
        // The size is tested first, so nothing after the fourth number is read. A line whose first
        // word is no number leaves the row short, and it is dropped below; that passes over
        // comments, blank lines and settings.
        while (row.size() < 4 && words >> word && (std::isdigit(uint8_t(word[0])) || word[0] == '-'))
            row.push_back(std::atoi(word.c_str()));
        if (row.size() == 4) rows.push_back(row);
    }
    // 6 + 7 + 12 lines, which makes the fixed indices below valid: row 6 is the torso's first and
    // row 13 the legs' first.
    if (rows.size() != 25) return "";
    // With the torso's rows starting at 90 and the legs' at 153, skip is 63: a legs row at 153
    // becomes 90 and one at 163 becomes 100. The first 13 rows keep their numbers.
    const int skip = rows[13][0] - rows[6][0];
    std::string text = folder + "/lower.md3 - " + folder + "/upper.md3 * " + folder + "/head.md3 *\n";
    for (size_t i = 0; i < rows.size(); ++i) {
        const int first = rows[i][0] - (i >= 13 ? skip : 0);
        text += std::to_string(first) + " " + std::to_string(rows[i][1]) + " " + std::to_string(rows[i][2]) + " " +
                std::to_string(rows[i][3]) + "\n";
    }
    return text;
}

// Runs every animation of the part through its frames, checking that each
// shown frame is one the part has and that the tag is found, finite, at each step.
void animateEveryRange(GLBot& body, GLModel& part, const char* tag) {
    const GLBone& bone = *part.bone;
    for (int a = 0; a < bone.animationCount; ++a) {
        SCOPED_TRACE("animation " + std::to_string(a));
        const GLAnimationRange& range = bone.animations[a];
        // The frame number is the magnitude of range.last, and either end may be the greater:
        // first 20 with last -10 gives 10 to 20.
        const int low = std::min(range.first, std::abs(range.last));
        const int high = std::max(range.first, std::abs(range.last));
        ASSERT_GE(low, 0);
        ASSERT_LT(high, bone.frameCount) << "the range runs past the part's frames";
        gElapsedTime = 0;
        // No range contains -1, so the checks below can't pass on frames left over from the
        // animation before.
        part.currentFrame = part.nextFrame = -1;
        part.startAnimation(a, false);
        // Half a frame at a time, so samples fall on frames and between them: 0.025 s at 20 fps. A
        // rate of zero or less gets a fixed step in place of a division.
        const float step = range.fps > 0 ? 0.5f / float(range.fps) : 0.5f;
        // Runs past the end of the range: 10 frames give i up to 22, or 11 frame times, so what
        // follows the last frame is checked too.
        for (int i = 0; i <= 2 * (high - low + 1) + 2; ++i) {
            gElapsedTime = float(i) * step;
            M3tMatrixf m;
            ASSERT_TRUE(body.tagMatrix(tag, m)) << tag;
            for (float v : m.m) ASSERT_TRUE(std::isfinite(v));
            EXPECT_GE(part.currentFrame, low);
            EXPECT_LE(part.currentFrame, high);
            EXPECT_GE(part.nextFrame, low);
            EXPECT_LE(part.nextFrame, high);
        }
    }
    gElapsedTime = 0;
}

class RealPlayer : public test::GLFixture {};

TEST_F(RealPlayer, EachTableMakesABodyThatAnimatesAndCarriesItsTags) {
    const std::vector<Player> players = allPlayers();
    if (players.empty()) {
        if (std::getenv("CI")) ADD_FAILURE() << "no player animation table in the game data";
        GTEST_SKIP() << "no player models under " << kDataFolder;
    }
    for (const Player& player : players) {
        SCOPED_TRACE(player.folder);
        DRZipFile real(player.archive.c_str());
        const std::vector<uint8_t> table = entryBytes(real, player.folder + "/animation.cfg");
        const std::string text = definitionOf(std::string(table.begin(), table.end()), player.folder);
        ASSERT_FALSE(text.empty()) << "a table of 25 animation lines";
        std::vector<fixtures::ZipEntry> entries = {{"models/body.mdl", fixtures::bytesOf(text), true}};
        // The parts keep their real paths, because the definition names them by player.folder.
        for (const char* part : {"/lower.md3", "/upper.md3", "/head.md3"}) {
            entries.push_back({player.folder + part, entryBytes(real, player.folder + part), false});
            ASSERT_FALSE(entries.back().data.empty()) << part;
        }
        test::Archive archive(entries);
        gElapsedTime = 0;
        std::unique_ptr<GLBot> body(loadBot(archive.zip(), "models/body.mdl", false));
        ASSERT_TRUE(body);
        ASSERT_TRUE(body->torso && body->head);
        // The 6 shared lines count for both parts: 6 + 12 for the legs and 6 + 7 for the torso.
        EXPECT_EQ(body->bone->animationCount, 18);
        EXPECT_EQ(body->torso->bone->animationCount, 13);
        // No animation has been started here, so these are the ones loadBot leaves the parts in.
        EXPECT_EQ(body->animation, 15);
        EXPECT_EQ(body->torso->animation, 11);
        for (const char* tag : {"tag_torso", "tag_head", "tag_weapon"}) {
            M3tMatrixf m;
            EXPECT_TRUE(body->tagMatrix(tag, m)) << tag;
        }
        // Each part is run while the other keeps its own animation, the legs by the tag that
        // carries the torso, the torso by tags reached through the legs.
        animateEveryRange(*body, *body, "tag_torso");
        animateEveryRange(*body, *body->torso, "tag_weapon");
        animateEveryRange(*body, *body->torso, "tag_head");
    }
}

}  // namespace
