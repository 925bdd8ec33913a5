/*
 * Builds the legs, torso and head from boxes and fills in the definition that names their files
 * and animations. Each builder sizes the frames first, because parts and tags are added to the
 * frames that exist, and computes the bounds after its last part. Legs and torso share one frame
 * numbering, so the same walk cycle drives both.
 */
#include "tools/model/SampleBody.h"

#include <cmath>

#include "core/M3tMath.h"
#include "tools/model/Shapes.h"

namespace modelwriter {
namespace {

constexpr int kWalkFrames = SampleBody::kWalkFrames;

// Frame 1 starts the cycle at zero, frame 3 reaches the full amplitude and frame 8 stops one step
// short of the start, so looping back to frame 1 repeats no pose.
float swing(int frame, float amplitude) {
    return frame == 0 ? 0.0f : amplitude * std::sin(2 * kPi * float(frame - 1) / kWalkFrames);
}

Model makeLegs() {
    Model m;
    m.name = "legs";
    m.frames.resize(1 + kWalkFrames);
    m.surfaces.push_back({"legs", {"legs"}, {}, {}, {}});
    addPart(m, 0, box({-4, -7, -2}, {4, 7, 2}));
    for (float side : {-1.0f, 1.0f}) {
        const M3tVectorf hip(0, side * 3.5f, -2);
        // The factor side makes the two legs swing in opposite directions.
        addPart(m, 0, box({-2.5f, side * 3.5f - 2.5f, -24}, {2.5f, side * 3.5f + 2.5f, -2}), [=](int f) {
            return Pose::rotationAbout(hip, {0, 1, 0}, side * swing(f, 0.5f));
        });
    }
    addTag(m, "tag_torso", [](int) { return Pose::translation({0, 0, 2}); });
    computeBounds(m);
    return m;
}

Model makeTorso() {
    Model m;
    m.name = "torso";
    m.frames.resize(1 + kWalkFrames);
    m.surfaces.push_back({"torso", {"torso"}, {}, {}, {}});
    BoxCorners chest = boxCorners({-4, -8, 0}, {4, 8, 20});
    // Corners 0 to 3 are the lower ones, with bit 2 clear; their y goes from 8 to 6.4.
    for (int k : {0, 1, 2, 3}) chest[k].y *= 0.8f;  // narrower at the waist
    addPart(m, 0, shapedBox(chest));
    for (float side : {-1.0f, 1.0f}) {
        const M3tVectorf shoulder(0, side * 10, 18);
        // The minus sign swings each arm against the leg on its side.
        auto arm = [=](int f) { return Pose::rotationAbout(shoulder, {0, 1, 0}, -side * swing(f, 0.4f)); };
        addPart(m, 0, box({-2, side * 10 - 2, 2}, {2, side * 10 + 2, 20}), arm);
        // Composed with the arm's pose, so the tag follows the swinging arm; the translation is
        // its place at rest.
        if (side > 0) addTag(m, "tag_weapon", [=](int f) { return arm(f) * Pose::translation({0, 10, 3}); });
    }
    addTag(m, "tag_head", [](int) { return Pose::translation({0, 0, 20}); });
    computeBounds(m);
    return m;
}

Model makeHead() {
    Model m;
    m.name = "head";
    m.frames.resize(1);
    m.surfaces.push_back({"head", {"head"}, {}, {}, {}});
    addPart(m, 0, box({-4, -4, 0}, {4, 4, 9}));
    computeBounds(m);
    return m;
}

}  // namespace

SampleBody sampleBody(const std::string& folder) {
    SampleBody body;
    body.legs = makeLegs();
    body.torso = makeTorso();
    body.head = makeHead();
    BodyDefinition& d = body.definition;
    d.legsModel = folder + "/legs.md3";
    d.legsSkin = folder + "/body.jpg";
    d.torsoModel = folder + "/torso.md3";
    d.torsoSkin = "*";
    d.headModel = folder + "/head.md3";
    d.headSkin = "*";
    d.shared = {{0, 1, 0, 10}};                         // stand
    d.torsoOnly = {{1, kWalkFrames, kWalkFrames, 10}};  // swing the arms
    d.legsOnly = {{1, kWalkFrames, kWalkFrames, 10}};   // walk
    return body;
}

}  // namespace modelwriter
