// The motions of the bodies: for every animation of the default table, the
// pose of the legs or of the torso at each point of its run. Poses say what a
// person does (a thigh swung forward, a hand at the chin), independent of the
// kind's build; the rig places the parts of a given build from them.
#pragma once
#include <functional>
#include <vector>

#include "core/M3tMath.h"

namespace standin {

// Angles in radians. swing turns the thigh forward, knee bends the shin back
// from the thigh, foot raises the toe (against the pelvis's level), spread
// turns the whole leg out to its own side.
struct LegAngles {
    float swing = 0, knee = 0, foot = 0, spread = 0;
};

struct LegsPose {
    LegAngles legs[2];  // [0] the right leg (-y), [1] the left (+y)
    float lift = 0;     // above the ground the lowest point of the legs touches
    // A fall: the body turns as a whole about a line on the ground through
    // pivot (x and y, for a standard build), first about y (pitch, positive
    // tips it forward), then about x (roll, positive tips it to its right).
    float pitch = 0, roll = 0;
    float pivotX = 0, pivotY = 0;
};

// Where a hand goes: an offset from its shoulder in the chest's axes (for an
// arm of 24 units; it scales with the arm), or on the weapon, that many units
// along it, when onWeapon is positive. The elbow points towards pole.
struct ArmPose {
    M3tVectorf hand;
    M3tVectorf pole{-1, 0, 0};
    float onWeapon = 0;
};

struct TorsoPose {
    // The chest about the waist: lean forward, bend to its left, turn left.
    float lean = 0, bend = 0, turn = 0;
    ArmPose arms[2];  // [0] the right arm, which holds the weapon
    // Where the weapon in the right hand points, in the chest's axes.
    float aimPitch = 0, aimYaw = 0;
    float nod = 0, tilt = 0;  // the head: down, and to its left
};

struct Motion {
    const char* name;
    int frames;  // 1 for a pose held at the end of another motion
    int fps;
    bool loops;
    // Shares another motion's frames: played backwards, or only its last one.
    int reverseOf = -1, holdOf = -1;
    // Frames laid out after every other motion's (see the legs' run).
    bool last = false;
    std::function<LegsPose(float)> legs;    // phase 0..1: of a cycle for loops,
    std::function<TorsoPose(float)> torso;  // else from first to last frame
};

// The default table: 6 motions of legs and torso together, 7 of the torso
// alone and 12 of the legs alone, in the order the game numbers them.
const std::vector<Motion>& sharedMotions();
const std::vector<Motion>& torsoMotions();
// The torso table of the unarmed townsfolk: at 9, 10 and 11 a hand gesture,
// arms up in alarm and a relaxed stand in place of the weapon's motions.
const std::vector<Motion>& civilianTorsoMotions();
const std::vector<Motion>& legsMotions();

// The frame every run cycle starts on: the game waits for the running legs to
// show it before the torso may change.
constexpr int kRunSyncFrame = 156;

}  // namespace standin
