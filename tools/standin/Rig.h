// The joints of a person and where each part sits for a pose. Legs and torso
// are separate models: the legs' origin lies above the soles by the height at
// which the game holds a body's origin, the torso hangs at the waist
// ("tag_torso"), the head at the neck ("tag_head"). Every limb part is placed
// with its joint at its origin and its length down its -z axis.
#pragma once
#include "tools/model/Pose.h"
#include "tools/standin/Motion.h"

namespace standin {

using modelwriter::Pose;

// The soles lie this far below the legs' origin: the player's box reaches 28
// below his position, the characters stand 30 above the floor.
constexpr float kSoleDepth = 29;

struct Dimensions {
    // Legs, from the hip joints down.
    float thigh = 18.5f, shin = 18.5f, ankle = 3, heel = 2.5f, toe = 8, hipHalf = 4.3f;
    float thighThickness = 6.4f, shinThickness = 5.0f;
    float waist = 3.5f;  // the torso's tag above the hip joints
    // Torso, from the waist up.
    float shoulderHalf = 10.3f, shoulderHeight = 24.5f, neck = 27.5f;
    float upperArm = 12.5f, forearm = 11.5f, hand = 4.0f;
    float chestBack = 4.6f, chestFront = 4.6f;

    // A build: lengths scale with height, widths with shoulders and hips,
    // thicknesses with girth.
    static Dimensions of(float height, float shoulders, float hips, float girth);
};

struct LegsFrame {
    Pose root;  // the pelvis, and where the torso hangs from it
    Pose thigh[2], shin[2], foot[2];
    Pose torso;
    M3tVectorf hip[2];  // hip joints in the legs' axes, for parts that follow the thighs
    float swing[2] = {0, 0};
};

struct TorsoFrame {
    Pose chest;
    Pose upperArm[2], forearm[2], hand[2];
    Pose head;
    Pose weapon;  // the right hand's grip: x along the weapon, z up
};

LegsFrame solveLegs(const Dimensions& d, const LegsPose& pose);
TorsoFrame solveTorso(const Dimensions& d, const TorsoPose& pose);

// A part's placement from its joint to the next one, its front (+x) turned
// as close to hint as the direction allows.
Pose segment(const M3tVectorf& from, const M3tVectorf& to, const M3tVectorf& hint);

}  // namespace standin
