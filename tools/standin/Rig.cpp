/*
 * Works out where the parts of a person sit for a pose: the legs from joint angles, the arms from
 * where the hands must be. Legs are laid out from the hips down, moved as a whole so that they
 * meet the ground, then tipped about a pivot. In the torso the order matters: the chest turns, the
 * right arm follows it, the weapon sits in the right hand, and only then can the left arm reach
 * for the weapon.
 */
#include "tools/standin/Rig.h"

#include <algorithm>
#include <cmath>

namespace standin {
namespace {

float side(int k) { return k == 0 ? -1.0f : 1.0f; }  // the right leg and arm are on -y

M3tVectorf perpendicular(const M3tVectorf& v) {
    M3tVectorf u, w;
    v.orthonormalBasis(u, w);
    return u;
}

// Two-bone reach: the elbow (or knee) lies on the side pole points to.
void reach(const M3tVectorf& root, M3tVectorf& target, float a, float b, const M3tVectorf& pole, M3tVectorf& joint) {
    M3tVectorf v = target - root;
    float d = v.length();
    const M3tVectorf u = d > 1e-4f ? v * (1 / d) : M3tVectorf(0, 0, -1);
    // Keeps the triangle of the two bones solvable and d above zero for the division below. Bones
    // of 12.5 and 11.5 allow 1.01 to 23.976; target is then moved to that distance, so the
    // caller's hand stays attached to the arm.
    d = std::clamp(d, std::fabs(a - b) + 0.01f, (a + b) * 0.999f);
    target = root + u * d;
    // Law of cosines for the angle at the root. With a = 12.5, b = 11.5 and d = 20 the cosine is
    // 424 / 500 = 0.848 and the sine 0.53, so the joint lies 10.6 along the line and about 6.6 out
    // towards the pole.
    const float cosine = std::clamp((a * a + d * d - b * b) / (2 * a * d), -1.0f, 1.0f);
    const float sine = std::sqrt(std::max(0.0f, 1 - cosine * cosine));
    // Only the pole's share at right angles to the line counts; a pole along the line gives no
    // side, so an arbitrary one is taken.
    M3tVectorf n = pole - u * pole.dot(u);
    n = n.dot(n) > 1e-6f ? n.normalized() : perpendicular(u);
    joint = root + u * (a * cosine) + n * (a * sine);
}

}  // namespace

Dimensions Dimensions::of(float height, float shoulders, float hips, float girth) {
    Dimensions d;
    for (float* length : {&d.thigh, &d.shin, &d.ankle, &d.heel, &d.toe, &d.waist, &d.shoulderHeight, &d.neck,
                          &d.upperArm, &d.forearm, &d.hand})
        *length *= height;
    d.hipHalf *= hips;
    d.shoulderHalf *= shoulders;
    for (float* thickness : {&d.thighThickness, &d.shinThickness, &d.chestBack, &d.chestFront}) *thickness *= girth;
    return d;
}

Pose segment(const M3tVectorf& from, const M3tVectorf& to, const M3tVectorf& hint) {
    Pose p;
    p.origin = from;
    M3tVectorf along = to - from;
    along = along.dot(along) > 1e-10f ? along.normalized() : M3tVectorf(0, 0, -1);
    // The z axis points back from the far joint, since parts extend down -z. A segment of no
    // length counts as hanging straight down, which keeps the axes valid.
    p.axis[2] = along * -1.0f;
    M3tVectorf front = hint - p.axis[2] * hint.dot(p.axis[2]);
    if (front.dot(front) < 1e-6f) front = perpendicular(p.axis[2]);
    p.axis[0] = front.normalized();
    p.axis[1] = p.axis[2].cross(p.axis[0]);
    return p;
}

LegsFrame solveLegs(const Dimensions& d, const LegsPose& pose) {
    LegsFrame f;
    // First with the hip joints at z = 0, then moved so that the lowest point
    // touches the ground.
    M3tVectorf knee[2], ankle[2], thighFront[2], kneeFront[2], footFront[2], footUp[2];
    float lowest = 1e9f;
    for (int k = 0; k < 2; ++k) {
        const LegAngles& a = pose.legs[k];
        const Pose out = Pose::rotation({1, 0, 0}, side(k) * a.spread);
        // Swing and knee are measured from straight down, and the knee folds the shin backwards:
        // swing 0.5 with knee 0.8 leaves the shin at -0.3. The foot's angle is not added to these,
        // so a bent knee does not tip the foot.
        const float shinAngle = a.swing - a.knee;
        f.hip[k] = M3tVectorf(0, side(k) * d.hipHalf, 0);
        f.swing[k] = a.swing;
        knee[k] = f.hip[k] + out.turn({std::sin(a.swing), 0, -std::cos(a.swing)}) * d.thigh;
        ankle[k] = knee[k] + out.turn({std::sin(shinAngle), 0, -std::cos(shinAngle)}) * d.shin;
        thighFront[k] = out.turn({std::cos(a.swing), 0, std::sin(a.swing)});
        kneeFront[k] = out.turn({std::cos(shinAngle), 0, std::sin(shinAngle)});
        footFront[k] = out.turn({std::cos(a.foot), 0, std::sin(a.foot)});
        footUp[k] = out.turn({-std::sin(a.foot), 0, std::cos(a.foot)});
        const M3tVectorf sole = ankle[k] - footUp[k] * d.ankle;
        // Heel, toe and the front of the knee are the candidates for ground contact, so a kneeling
        // figure can rest on its knee.
        for (const M3tVectorf& p : {sole - footFront[k] * d.heel, sole + footFront[k] * d.toe,
                                    knee[k] + kneeFront[k] * (d.shinThickness / 2)})
            lowest = std::min(lowest, p.z);
    }
    const Pose fall = Pose::rotationAbout({pose.pivotX, pose.pivotY, -kSoleDepth}, {0, 1, 0}, pose.pitch) *
                      Pose::rotationAbout({pose.pivotX, pose.pivotY, -kSoleDepth}, {1, 0, 0}, pose.roll);
    // Default legs standing straight reach 18.5 + 18.5 + 3 = 40 below the hips, so they rise by 11
    // to put the soles at -29. The fall is applied after this, about a pivot at sole level.
    f.root = fall * Pose::translation({0, 0, -kSoleDepth - lowest + pose.lift});
    for (int k = 0; k < 2; ++k) {
        f.thigh[k] = f.root * segment(f.hip[k], knee[k], thighFront[k]);
        f.shin[k] = f.root * segment(knee[k], ankle[k], kneeFront[k]);
        Pose foot;
        foot.origin = ankle[k];
        foot.axis[0] = footFront[k];
        foot.axis[2] = footUp[k];
        foot.axis[1] = footUp[k].cross(footFront[k]);
        f.foot[k] = f.root * foot;
    }
    f.torso = f.root * Pose::translation({0, 0, d.waist});
    return f;
}

TorsoFrame solveTorso(const Dimensions& d, const TorsoPose& pose) {
    TorsoFrame f;
    f.chest = Pose::rotation({0, 0, 1}, pose.turn) * Pose::rotation({0, 1, 0}, pose.lean) *
              Pose::rotation({1, 0, 0}, -pose.bend);
    // Hand positions are given for the default arm, 12.5 + 11.5 = 24 long; an arm of 21.6 scales
    // them by 0.9.
    const float armScale = (d.upperArm + d.forearm) / 24.0f;
    const M3tVectorf front = f.chest.turn({1, 0, 0});

    auto placeArm = [&](int k, M3tVectorf hand) {
        const M3tVectorf shoulder = f.chest.apply({0, side(k) * d.shoulderHalf, d.shoulderHeight});
        M3tVectorf elbow;
        reach(shoulder, hand, d.upperArm, d.forearm, f.chest.turn(pose.arms[k].pole), elbow);
        f.upperArm[k] = segment(shoulder, elbow, front);
        f.forearm[k] = segment(elbow, hand, front);
        const M3tVectorf along = (hand - elbow).normalized();
        f.hand[k] = segment(hand, hand + along * d.hand, front);
    };
    auto handFromShoulder = [&](int k) {
        return f.chest.apply(M3tVectorf(0, side(k) * d.shoulderHalf, d.shoulderHeight) + pose.arms[k].hand * armScale);
    };

    placeArm(0, handFromShoulder(0));
    const float cp = std::cos(pose.aimPitch), sp = std::sin(pose.aimPitch);
    const float cy = std::cos(pose.aimYaw), sy = std::sin(pose.aimYaw);
    // The grip is the middle of the hand, half its length beyond the wrist.
    f.weapon.origin = f.hand[0].apply({0, 0, -d.hand / 2});
    f.weapon.axis[0] = f.chest.turn({cp * cy, cp * sy, sp});
    f.weapon.axis[2] = f.chest.turn({-sp * cy, -sp * sy, cp});
    f.weapon.axis[1] = f.weapon.axis[2].cross(f.weapon.axis[0]);

    // A supporting hand holds the weapon from below, its grip a hand's length from the wrist.
    const ArmPose& left = pose.arms[1];
    if (left.onWeapon > 0) {
        const M3tVectorf grip = f.weapon.apply(M3tVectorf(left.onWeapon, 0, -1.5f) + left.hand);
        const M3tVectorf shoulder = f.chest.apply({0, d.shoulderHalf, d.shoulderHeight});
        // Here left.hand is an offset in the weapon's axes, not from the shoulder. The wrist stops
        // half a hand short of the grip, because placeArm adds the hand beyond it.
        const M3tVectorf toGrip = (grip - shoulder).normalized();
        placeArm(1, grip - toGrip * (d.hand / 2));
    } else {
        placeArm(1, handFromShoulder(1));
    }
    f.head = f.chest * Pose::translation({0, 0, d.neck}) * Pose::rotation({0, 1, 0}, pose.nod) *
             Pose::rotation({1, 0, 0}, -pose.tilt);
    return f;
}

}  // namespace standin
