// Model definitions read into bodies of three parts hung on each other's tags.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/GLFrame.h"
#include "tests/world/model/ModelFixture.h"
#include "tools/model/ModelFile.h"
#include "tools/model/SampleBody.h"
#include "world/BotLoader.h"
#include "world/GLBone.h"
#include "world/GLBot.h"

using modelwriter::Pose;

namespace {

// Model and skin in turn for legs, torso and head; "*" takes the legs' material. The skin named
// here is not among the entries parts() makes, so these bodies load without a texture.
const char* const kParts = "models/s/legs.md3 models/s/skin.jpg models/s/torso.md3 * models/s/head.md3 *";

// The sample body's parts in both layouts (the MDX ones with animations of
// their own), and the definitions each test adds.
class Bodies : public ::testing::Test {
protected:
    void SetUp() override { gElapsedTime = 0; }

    // Gives each part in both layouts. The MD3 bytes are taken before the animations are added, so
    // only the MDX entry is written from a model that has them.
    std::vector<fixtures::ZipEntry> parts() {
        modelwriter::SampleBody body = modelwriter::sampleBody("models/s");
        std::vector<fixtures::ZipEntry> entries;
        // Pointers, so that the animations set in the loop go into the sample body's own models
        // and not into copies.
        const std::pair<const char*, modelwriter::Model*> models[] = {
            {"legs", &body.legs}, {"torso", &body.torso}, {"head", &body.head}};
        for (const auto& [name, model] : models) {
            const std::string stem = std::string("models/s/") + name;
            entries.push_back({stem + ".md3", test::bytesOf(*model, test::Layout::MD3), true});
            // The ranges reach frame 8, so only a model of at least nine frames can have them.
            // Their rates, 10 and 5, are what CompactPartsKeepTheirOwnAnimations looks for.
            if (model->frames.size() > 8) model->animations = {{1, 8, 7, 10}, {8, -8, 0, 5}};
            entries.push_back({stem + ".mdx", test::bytesOf(*model, test::Layout::MDX), true});
        }
        return entries;
    }

    // The body of the text, from an archive of the parts less the one named.
    std::unique_ptr<GLBot> load(const std::string& text, const std::string& without = "") {
        // The archive lasts only for this call while the body is used after it, so a loaded body
        // must not depend on the archive. Leaving out a named entry makes a missing part.
        std::vector<fixtures::ZipEntry> entries;
        for (fixtures::ZipEntry& e : parts())
            if (e.name != without) entries.push_back(e);
        entries.push_back({"models/s/body.mdl", fixtures::bytesOf(text), true});
        test::Archive archive(entries);
        return std::unique_ptr<GLBot>(loadBot(archive.zip(), "models/s/body.mdl", false));
    }
};

// A line per animation whose rate tells which line it is: line k has fps k + 1.
std::string lines(int count) {
    std::string text;
    // The first frame cycles through 0 to 8, and a frame count of 1 keeps each range a single
    // frame long.
    for (int k = 0; k < count; ++k) text += std::to_string(k % 9) + " 1 0 " + std::to_string(k + 1) + "\n";
    return text;
}

// Reads a table back as its rates, which with lines() are the line numbers counted from 1, so a
// test sees which line went where.
std::vector<int> rates(const GLBone* bone) {
    std::vector<int> out;
    for (int i = 0; i < bone->animationCount; ++i) out.push_back(bone->animations[i].fps);
    return out;
}

// Without a header 25 lines are split in a fixed way: 1 to 6 go to both tables, 7 to 13 to the
// torso and 14 to 25 to the legs. That gives the legs 6 + 12 = 18 entries and the torso 6 + 7 =
// 13.
TEST_F(Bodies, WithoutHeaderTheDefaultTablesAndStarts) {
    auto body = load(std::string(kParts) + "\n" + lines(25));
    ASSERT_TRUE(body);
    ASSERT_TRUE(body->torso && body->head);
    EXPECT_EQ(rates(body->bone), (std::vector<int>{1, 2, 3, 4, 5, 6, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}));
    EXPECT_EQ(rates(body->torso->bone), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(body->animation, 15);
    EXPECT_EQ(body->torsoAnimation(), 11);
    EXPECT_EQ(body->head->bone->animationCount, 0);
}

TEST_F(Bodies, HeaderCountsSplitTheLines) {
    auto body = load("MOD 2 1 3\n" + std::string(kParts) + "\n" + lines(6));
    ASSERT_TRUE(body);
    EXPECT_EQ(rates(body->bone), (std::vector<int>{1, 2, 4, 5, 6}));
    EXPECT_EQ(rates(body->torso->bone), (std::vector<int>{1, 2, 3}));
    // With a header both parts start on entry 0 rather than on the default starts.
    EXPECT_EQ(body->animation, 0);
    EXPECT_EQ(body->torsoAnimation(), 0);
    // Without records nothing can start.
    auto still = load("MOD 0 0 0\n" + std::string(kParts) + "\n");
    ASSERT_TRUE(still);
    // Empty tables are no error: the body loads, and -1 marks that no animation runs.
    EXPECT_EQ(still->animation, -1);
    EXPECT_EQ(still->torsoAnimation(), -1);
}

TEST_F(Bodies, PartsHangOnTheirTagsAndShareMaterials) {
    auto body = load("MOD 1 0 0\n" + std::string(kParts) + "\n0 1 0 10\n");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->attachments[body->tagIndex("tag_torso")], body->torso);
    EXPECT_EQ(body->torso->attachments[body->torso->tagIndex("tag_head")], body->head);
    // The skin image is missing: the legs keep an untextured material, which "*" passes on.
    EXPECT_EQ(body->material->texture, nullptr);
    EXPECT_EQ(body->torso->material, body->material);
    EXPECT_EQ(body->head->material, body->material);
    // One material is counted once for each of the three parts, and the load keeps no count of its
    // own.
    EXPECT_EQ(body->material->count, 3);

    const float sum = body->torso->boundingRadius + body->head->boundingRadius;
    // A bare model on the legs' bone measures the legs without the parts hung on them. The body's
    // radius must be that plus the radii of torso and head, so that it covers the whole figure.
    GLModel alone(false);
    alone.setBone(body->bone);
    EXPECT_NEAR(body->boundingRadius, alone.computeRadius() + sum, 1e-4f);
    alone.setBone(nullptr);

    // The weapon tag in the world: body, legs' torso tag, torso's weapon tag.
    body->m[12] = 100;
    M3tMatrixf m;
    ASSERT_TRUE(body->tagMatrix("tag_weapon", m));
    const modelwriter::SampleBody sample = modelwriter::sampleBody();
    // The poses are multiplied from the outside in: world position, torso tag on the legs, weapon
    // tag on the torso. Elements 12 to 14 of the matrix hold the resulting position.
    const Pose want =
        Pose::translation({100, 0, 0}) * sample.legs.frames[0].tags[0].pose * sample.torso.frames[0].tags[0].pose;
    EXPECT_NEAR(m.m[12], want.origin.x, 1e-4f);
    EXPECT_NEAR(m.m[13], want.origin.y, 1e-4f);
    EXPECT_NEAR(m.m[14], want.origin.z, 1e-4f);
    ASSERT_TRUE(body->tagMatrix("tag_head", m));
    // The heights of the two tags on the way add up to 22; the move along x does not touch them.
    EXPECT_NEAR(m.m[14], 2 + 20, 1e-4f);
}

TEST_F(Bodies, AnimationsRunOnLegsAndTorso) {
    // Entry 0 of both tables is the shared line. Entry 1 is 1 to 8 forwards for the torso and,
    // from the negative count, 8 down to 1 for the legs.
    auto body = load("MOD 1 1 1\n" + std::string(kParts) + "\n0 1 0 10\n1 8 8 10\n1 -8 0 10\n");
    ASSERT_TRUE(body);
    // Both blend from the frame the first animation left them on.
    body->startAnimationWithTorso(1, false);
    EXPECT_EQ(body->animation, 1);
    EXPECT_EQ(body->torsoAnimation(), 1);
    EXPECT_EQ(body->currentFrame, 0);
    EXPECT_EQ(body->nextFrame, 8);  // the legs' line 1 runs backwards
    EXPECT_EQ(body->torso->nextFrame, 1);
    M3tMatrixf m;
    gElapsedTime = 0.15f;
    body->tagMatrix("tag_head", m);  // advances the parts
    // The blend from frame 0 ends at 0.1 s, so at 0.15 s each part stands on its range's first
    // frame. By 0.35 s two more boundaries have passed: legs 8, 7, 6 and torso 1, 2, 3.
    EXPECT_EQ(body->currentFrame, 8);
    EXPECT_EQ(body->torso->currentFrame, 1);
    gElapsedTime = 0.35f;
    body->tagMatrix("tag_head", m);
    EXPECT_EQ(body->currentFrame, 6);
    EXPECT_EQ(body->torso->currentFrame, 3);
    // Each table has two entries, so index 2 must leave both parts, and the reverse flag, as they
    // were.
    body->startAnimationWithTorso(2, true);  // beyond both tables
    EXPECT_EQ(body->animation, 1);
    EXPECT_EQ(body->torsoAnimation(), 1);
    EXPECT_EQ(body->reverse, 0);
}

TEST_F(Bodies, CompactPartsKeepTheirOwnAnimations) {
    // A single line without a header would be too few for an MD3 torso. Here it is neither refused
    // nor used: the tables stay those of the MDX files, and nothing is started.
    auto body = load("models/s/legs.mdx skin models/s/torso.mdx * models/s/head.mdx *\n0 1 0 10\n");
    ASSERT_TRUE(body);
    EXPECT_EQ(rates(body->bone), (std::vector<int>{10, 5}));
    EXPECT_EQ(rates(body->torso->bone), (std::vector<int>{10, 5}));
    EXPECT_EQ(body->animation, -1);
    EXPECT_EQ(body->torsoAnimation(), -1);
}

TEST_F(Bodies, CopiesHaveTheirOwnParts) {
    auto prototype = load("MOD 1 0 0\n" + std::string(kParts) + "\n1 8 8 10\n");
    ASSERT_TRUE(prototype);
    // The weapon is a local that the test owns, so deleting a body must not delete what hangs on
    // its tags from outside.
    GLModel weapon(false);
    prototype->torso->attach("tag_weapon", &weapon);
    // Made on the heap so that it can be deleted while the prototype is still in use.
    GLBot* copy = new GLBot(*prototype);
    ASSERT_TRUE(copy->torso && copy->head);
    EXPECT_NE(copy->torso, prototype->torso);
    EXPECT_NE(copy->head, prototype->head);
    // The copied tags must lead to the copy's own torso and head. If they still led to the
    // prototype's, moving one body would move parts of the other. The weapon is no part of the
    // body, so both share it.
    EXPECT_EQ(copy->attachments[copy->tagIndex("tag_torso")], copy->torso);
    EXPECT_EQ(copy->torso->attachments[copy->torso->tagIndex("tag_head")], copy->head);
    EXPECT_EQ(copy->torso->attachments[copy->torso->tagIndex("tag_weapon")], &weapon);
    EXPECT_EQ(copy->bone, prototype->bone);
    // The bone is shared and counted, not copied: 2 while the copy lives and 1 again once it is
    // deleted.
    EXPECT_EQ(copy->bone->count, 2);
    EXPECT_EQ(copy->animation, prototype->animation);
    EXPECT_EQ(copy->torsoAnimation(), 0);
    delete copy;
    EXPECT_EQ(prototype->bone->count, 1);
    M3tMatrixf m;
    // Walks the prototype's tags after the copy is gone, which would go wrong if the copy had
    // taken the prototype's parts with it.
    EXPECT_TRUE(prototype->tagMatrix("tag_head", m));
    EXPECT_EQ(prototype->torso->attachments[prototype->torso->tagIndex("tag_head")], prototype->head);
}

TEST_F(Bodies, AMissingPartIsNoBody) {
    const std::string text = "MOD 1 0 0\n" + std::string(kParts) + "\n0 1 0 10\n";
    // Shows first that the text loads with all parts there, so each failure below comes from the
    // missing part alone.
    ASSERT_TRUE(load(text));
    for (const char* part : {"models/s/legs.md3", "models/s/torso.md3", "models/s/head.md3"})
        EXPECT_FALSE(load(text, part)) << part;
    test::Archive archive(parts());
    EXPECT_EQ(loadBot(archive.zip(), "models/s/missing.mdl", false), nullptr);
}

TEST(BodyDefinition, AnimationLinesGiveRanges) {
    const char* text =
        "MOD 6 0 0\na b c.md3 d e f\n"
        "10 5 3 20\n"
        "10,-5,0,20\n"
        "10 5 1 20\n"
        "4 2 0 9 and more words 7 7\n"
        "4\t2\t0\n"
        "+7 3x -2 30\n";
    GLBodyDefinition d;
    ASSERT_TRUE(d.parse(text, std::strlen(text)));
    struct Want {
        int first, last, loop, fps;
        float period;
    };
    // A line gives first frame, frame count, loop and rate. "10 5 3 20" ends at 10 + 5 - 1 = 14,
    // with loop 3 - 1 = 2 and period 1 / 20 = 0.05. A negative count gives the same end with a
    // minus sign. Loop 0 stays 0, while -2 becomes -3. A missing rate counts as 1, and "3x" is
    // read as 3.
    const Want want[] = {{10, 14, 2, 20, 0.05f}, {10, -14, 0, 20, 0.05f}, {10, 14, 0, 20, 0.05f},
                         {4, 5, 0, 9, 1 / 9.0f}, {4, 5, 0, 1, 1.0f},      {7, 9, -3, 30, 1 / 30.0f}};
    ASSERT_EQ(d.legsCount(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        EXPECT_EQ(d.legs[i].first, want[i].first);
        EXPECT_EQ(d.legs[i].last, want[i].last);
        EXPECT_EQ(d.legs[i].loop, want[i].loop);
        EXPECT_EQ(d.legs[i].fps, want[i].fps);
        EXPECT_FLOAT_EQ(d.legs[i].period, want[i].period);
        // All six lines are shared ones, so the torso's table must hold the same ranges as the
        // legs'.
        EXPECT_EQ(d.torso[i].last, want[i].last);
    }
}

TEST(BodyDefinition, LineEndsAllSeparate) {
    // The same definition with line feeds, with carriage returns, without a final line end, and
    // with commas, tabs and stray spaces; all must parse alike.
    const char* texts[] = {
        "MOD 1 0 0\nlegs.md3 a torso.md3 * head.md3 *\n1 2 0 5\n",
        "MOD 1 0 0\r\nlegs.md3 a torso.md3 * head.md3 *\r\n1 2 0 5\r\n",
        "MOD 1 0 0\nlegs.md3 a torso.md3 * head.md3 * \n1 2 0 5",
        "MOD 1 0 0 \n legs.md3,a,torso.md3,*,head.md3,*\n\t1,2,0,5\n",
    };
    for (const char* text : texts) {
        GLBodyDefinition d;
        ASSERT_TRUE(d.parse(text, std::strlen(text))) << text;
        EXPECT_TRUE(d.header);
        EXPECT_STREQ(d.names[GLBodyDefinition::LEGS_MODEL], "legs.md3");
        EXPECT_STREQ(d.names[GLBodyDefinition::HEAD_SKIN], "*") << "a line feed ends the last name";
        EXPECT_TRUE(d.animated);
        EXPECT_EQ(d.legs[0].last, 2);
        EXPECT_EQ(d.torso[0].fps, 5);
    }
    // The torso's model decides: with an .mdx torso no animation lines are required and no tables
    // are made, even though the legs are .md3.
    const char* plain = "legs.md3 a torso.mdx * head.md3 *";
    GLBodyDefinition d;
    ASSERT_TRUE(d.parse(plain, std::strlen(plain)));
    EXPECT_FALSE(d.header);
    EXPECT_FALSE(d.animated);
    EXPECT_EQ(d.legs, nullptr);
}

TEST(BodyDefinition, BadTextsAreRefused) {
    const std::string names = "a b c.md3 d e f\n";
    // Refused are negative or missing counts, a missing name, a name of 300 characters, too few or
    // empty lines, and a line of two numbers, though the rate alone may be left out. The three
    // largest counts would overflow an int when added. Without a header 24 lines are one short.
    // The length 10 keeps the zero byte in its string, which would otherwise end before it.
    const std::string cases[] = {
        "",
        "MOD -1 0 0\n" + names,
        "MOD 1 -2 0\n" + names + "1 1 0 1\n",
        "MOD 1 1\n" + names,
        "MOD 1 0 0\na b c.md3 d e\n1 2 0 5\n",
        "MOD 2 0 0\n" + names + "1 2 0 5\n",
        "MOD 1 0 0\n" + names + "1 2\n",
        "MOD 1 0 0\n" + names + "\n1 2 0 5\n",
        "MOD 2147483647 2147483647 2147483647\n" + names + "1 2 0 5\n",
        "MOD 1 0 0\n" + std::string(300, 'x') + " b c.md3 d e f\n1 2 0 5\n",
        names + lines(24),
        std::string("MOD 1 0 0\0", 10) + names + "1 2 0 5\n",
        // As many lines as the header asks for, but empty ones.
        "MOD 100000 0 0\n" + names + std::string(100000, '\n'),
        "MOD 3 0 0\n" + names + "1 2 0 5\n1 2 0 5\n\n",
    };
    for (const std::string& text : cases) {
        GLBodyDefinition d;
        // The length is passed along, so a zero byte inside the text reaches the parser. The
        // message is cut to 80 characters because one text holds 100000 line feeds.
        EXPECT_FALSE(d.parse(text.data(), text.size())) << text.substr(0, 80);
        // Nothing is sized by the counts before the lines are read.
        EXPECT_EQ(d.legs, nullptr);
        EXPECT_EQ(d.torso, nullptr);
    }
}

}  // namespace
