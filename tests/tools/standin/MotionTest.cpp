// The bodies' motions in the written models: every animation moves, the feet
// stay on the ground, the falls end on it, and the tables keep to the frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tools/standin/Body.h"
#include "tools/standin/Rig.h"

namespace {

using modelwriter::Animation;
using modelwriter::Model;
using modelwriter::Pose;

const modelwriter::Tag& tag(const Model& m, int frame, const char* name) {
    for (const modelwriter::Tag& t : m.frames[size_t(frame)].tags)
        if (t.name == name) return t;
    static const modelwriter::Tag none;
    ADD_FAILURE() << "no " << name;
    return none;
}

// The largest distance any vertex moves between two frames.
float moved(const Model& m, int a, int b) {
    float most = 0;
    for (const modelwriter::Surface& s : m.surfaces)
        for (size_t v = 0; v < s.frames[size_t(a)].size(); ++v)
            most = std::max(most, (s.frames[size_t(a)][v].position - s.frames[size_t(b)][v].position).length());
    return most;
}

float lowest(const Model& m, int frame) {
    float z = 1e9f;
    for (const modelwriter::Surface& s : m.surfaces)
        for (const modelwriter::Vertex& v : s.frames[size_t(frame)]) z = std::min(z, v.position.z);
    return z;
}

class Motions : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(standin::makeBody(standin::bodyKinds()[1], body, &error)) << error; }
    // The head's height over the ground when the legs and torso show these frames.
    float headHeight(int legsFrame, int torsoFrame) {
        const Pose head = tag(body.legs, legsFrame, "tag_torso").pose * tag(body.torso, torsoFrame, "tag_head").pose;
        return head.origin.z + standin::kSoleDepth;
    }
    standin::BodyModels body;
    std::string error;
};

TEST_F(Motions, EveryAnimationMoves) {
    const modelwriter::BodyDefinition& d = body.definition;
    const struct {
        const char* part;
        const Model& model;
        std::vector<modelwriter::BodyAnimation> own;
    } parts[] = {{"legs", body.legs, d.legsOnly}, {"torso", body.torso, d.torsoOnly}};
    for (const auto& part : parts) {
        std::vector<modelwriter::BodyAnimation> all = d.shared;
        all.insert(all.end(), part.own.begin(), part.own.end());
        for (size_t i = 0; i < all.size(); ++i) {
            const Animation a = all[i].range();
            const int first = a.first, last = std::abs(a.last);
            if (first == last) continue;  // the dead lie still
            float most = 0;
            for (int f = first + 1; f <= last; ++f) most = std::max(most, moved(part.model, first, f));
            // Even standing breathes.
            EXPECT_GT(most, 0.5f) << part.part << " animation " << i;
        }
    }
}

TEST_F(Motions, FeetStayOnTheGroundAndTheFallenLieOnIt) {
    const float ground = -standin::kSoleDepth;
    for (size_t f = 0; f < body.legs.frames.size(); ++f)
        EXPECT_GT(lowest(body.legs, int(f)), ground - 1.0f) << "legs frame " << f;
    // Standing and walking legs touch it.
    for (int animation : {7, 15}) {
        const Animation a = (animation < 6 ? body.definition.shared[size_t(animation)]
                                           : body.definition.legsOnly[size_t(animation - 6)])
                                .range();
        for (int f = a.first; f <= std::abs(a.last); ++f)
            EXPECT_LT(lowest(body.legs, f), ground + 0.5f) << "legs frame " << f;
    }
    EXPECT_GT(headHeight(body.definition.legsOnly[9].first, body.definition.torsoOnly[6].first), 70) << "upright";
    for (int death : {1, 3, 5}) {
        const int frame = body.definition.shared[size_t(death)].first;
        EXPECT_LT(headHeight(frame, frame), 15) << "dead " << death;
    }
}

// The unarmed townsfolk keep the armed table's slots, frames and rates, but
// at 9, 10 and 11 no hand goes near a weapon: a gesture before the chest, both
// arms above the shoulders in alarm, the hands joined low at rest.
TEST(CivilianTorso, GesturesInTheArmedTablesSlots) {
    const std::vector<standin::BodyKind>& kinds = standin::bodyKinds();
    standin::BodyModels armed;
    std::string error;
    ASSERT_TRUE(standin::makeBody(kinds[0], armed, &error)) << error;
    for (int k : {1, 2}) {
        SCOPED_TRACE(kinds[size_t(k)].name);
        ASSERT_TRUE(kinds[size_t(k)].civilian);
        standin::BodyModels body;
        ASSERT_TRUE(standin::makeBody(kinds[size_t(k)], body, &error)) << error;
        const auto& own = body.definition.torsoOnly;
        ASSERT_EQ(own.size(), armed.definition.torsoOnly.size());
        for (size_t i = 0; i < own.size(); ++i) {
            EXPECT_EQ(own[i].first, armed.definition.torsoOnly[i].first) << i;
            EXPECT_EQ(own[i].count, armed.definition.torsoOnly[i].count) << i;
            EXPECT_EQ(own[i].looping, armed.definition.torsoOnly[i].looping) << i;
            EXPECT_EQ(own[i].fps, armed.definition.torsoOnly[i].fps) << i;
        }
    }
    const std::vector<standin::Motion>& civilian = standin::civilianTorsoMotions();
    const standin::Dimensions d;
    for (int slot : {3, 4, 5}) {
        float highest[2] = {-1e9f, -1e9f};
        for (int step = 0; step <= 20; ++step) {
            const standin::TorsoPose pose = civilian[size_t(slot)].torso(float(step) / 20);
            const standin::TorsoFrame frame = standin::solveTorso(d, pose);
            for (int arm = 0; arm < 2; ++arm) {
                EXPECT_EQ(pose.arms[arm].onWeapon, 0.0f) << "torso " << slot + 6;
                highest[arm] = std::max(highest[arm], frame.hand[arm].origin.z);
            }
        }
        SCOPED_TRACE(civilian[size_t(slot)].name);
        if (slot == 3) {  // one hand up before the chest, the other hanging
            EXPECT_GT(highest[0], d.shoulderHeight - 14);
            EXPECT_LT(highest[1], d.shoulderHeight - 18);
        } else if (slot == 4) {
            EXPECT_GT(highest[0], d.shoulderHeight + 10);
            EXPECT_GT(highest[1], d.shoulderHeight + 10);
        } else {
            EXPECT_LT(std::max(highest[0], highest[1]), d.shoulderHeight - 14);
        }
    }
}

}  // namespace
