#include "tools/standin/Motion.h"

#include <algorithm>
#include <cmath>

#include "core/M3tMath.h"

namespace standin {
namespace {

float ease(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}
// The part of [from, to] that t has covered, eased.
float span(float t, float from, float to) { return ease((t - from) / (to - from)); }

float lerp(float a, float b, float t) { return a + (b - a) * t; }
M3tVectorf lerp(const M3tVectorf& a, const M3tVectorf& b, float t) { return a + (b - a) * t; }

// A periodic curve through eight values spread evenly over the cycle
// (Catmull-Rom), so that cycles join without a kink.
float cycle(const float (&keys)[8], float phase) {
    const float x = (phase - std::floor(phase)) * 8;
    const int i = int(x) % 8;
    const float t = x - std::floor(x);
    const float p0 = keys[(i + 7) % 8], p1 = keys[i], p2 = keys[(i + 1) % 8], p3 = keys[(i + 2) % 8];
    return 0.5f *
           (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t + (3 * p1 - p0 - 3 * p2 + p3) * t * t * t);
}

LegAngles blend(const LegAngles& a, const LegAngles& b, float t) {
    return {lerp(a.swing, b.swing, t), lerp(a.knee, b.knee, t), lerp(a.foot, b.foot, t), lerp(a.spread, b.spread, t)};
}

LegsPose blend(const LegsPose& a, const LegsPose& b, float t) {
    LegsPose p = b;
    for (int k = 0; k < 2; ++k) p.legs[k] = blend(a.legs[k], b.legs[k], t);
    p.lift = lerp(a.lift, b.lift, t);
    p.pitch = lerp(a.pitch, b.pitch, t);
    p.roll = lerp(a.roll, b.roll, t);
    return p;
}

ArmPose blend(const ArmPose& a, const ArmPose& b, float t) {
    ArmPose p = b;
    p.hand = lerp(a.hand, b.hand, t);
    p.pole = lerp(a.pole, b.pole, t);
    p.onWeapon = t < 0.5f ? a.onWeapon : b.onWeapon;
    if (a.onWeapon > 0 && b.onWeapon > 0) p.onWeapon = lerp(a.onWeapon, b.onWeapon, t);
    return p;
}

TorsoPose blend(const TorsoPose& a, const TorsoPose& b, float t) {
    TorsoPose p;
    p.lean = lerp(a.lean, b.lean, t);
    p.bend = lerp(a.bend, b.bend, t);
    p.turn = lerp(a.turn, b.turn, t);
    for (int k = 0; k < 2; ++k) p.arms[k] = blend(a.arms[k], b.arms[k], t);
    p.aimPitch = lerp(a.aimPitch, b.aimPitch, t);
    p.aimYaw = lerp(a.aimYaw, b.aimYaw, t);
    p.nod = lerp(a.nod, b.nod, t);
    p.tilt = lerp(a.tilt, b.tilt, t);
    return p;
}

// Offsets are written for the right arm; the left arm's mirror them in y.
ArmPose arm(int side, const M3tVectorf& hand, const M3tVectorf& pole = {-1, 0.2f, 0}) {
    const float s = side == 0 ? 1.0f : -1.0f;
    return {{hand.x, hand.y * s, hand.z}, {pole.x, pole.y * s, pole.z}, 0};
}

// --- Legs ---------------------------------------------------------------

LegsPose standing() {
    LegsPose p;
    for (LegAngles& l : p.legs) l = {0.0f, 0.05f, 0.0f, 0.035f};
    return p;
}

// One leg's walk, from mid-swing: heel strike at a quarter, toe-off at three quarters.
constexpr float kWalkSwing[8] = {0.00f, 0.30f, 0.42f, 0.30f, 0.00f, -0.28f, -0.42f, -0.25f};
constexpr float kWalkKnee[8] = {0.95f, 0.45f, 0.10f, 0.25f, 0.10f, 0.08f, 0.25f, 0.85f};
constexpr float kWalkFoot[8] = {-0.05f, 0.15f, 0.25f, 0.05f, 0.00f, -0.10f, -0.45f, -0.35f};
constexpr float kRunSwing[8] = {0.20f, 0.55f, 0.62f, 0.30f, -0.05f, -0.40f, -0.55f, -0.20f};
constexpr float kRunKnee[8] = {1.90f, 1.30f, 0.55f, 0.35f, 0.40f, 0.30f, 0.70f, 1.70f};
constexpr float kRunFoot[8] = {-0.30f, 0.10f, 0.15f, 0.00f, -0.10f, -0.45f, -0.60f, -0.60f};

// The right leg leads: at phase 0 it swings forward past the left.
LegsPose gait(float phase, const float (&swing)[8], const float (&knee)[8], const float (&foot)[8], float scale,
              float crouch) {
    LegsPose p;
    for (int k = 0; k < 2; ++k) {
        const float at = phase + (k ? 0.5f : 0.0f);
        p.legs[k] = {cycle(swing, at) * scale + crouch * 0.5f, cycle(knee, at) * scale + crouch,
                     cycle(foot, at) * scale, 0.03f};
    }
    return p;
}

LegsPose walk(float t) { return gait(t, kWalkSwing, kWalkKnee, kWalkFoot, 1, 0); }
LegsPose crouchWalk(float t) { return gait(t, kWalkSwing, kWalkKnee, kWalkFoot, 0.75f, 0.75f); }
LegsPose run(float t) {
    LegsPose p = gait(t, kRunSwing, kRunKnee, kRunFoot, 1, 0);
    // Both feet leave the ground twice a cycle.
    p.lift = 2.5f * std::max(0.0f, std::sin(4 * kPi * t - 0.6f));
    return p;
}

LegsPose idle(float t) {
    LegsPose p = standing();
    const float b = std::sin(2 * kPi * t);
    p.legs[0].knee = 0.05f + 0.07f * std::max(0.0f, b);
    p.legs[1].knee = 0.05f + 0.07f * std::max(0.0f, -b);
    p.legs[0].swing = 0.02f * b;
    p.legs[1].swing = -0.02f * b;
    return p;
}

LegsPose crouching(float t) {
    LegsPose p;
    const float b = 0.03f * std::sin(2 * kPi * t);
    for (LegAngles& l : p.legs) l = {0.7f + b, 1.4f + 2 * b, 0.0f, 0.08f};
    p.legs[1].swing -= 0.15f;  // one foot a little behind the other
    return p;
}

LegsPose stepInPlace(float t) {
    LegsPose p = standing();
    for (int k = 0; k < 2; ++k) {
        const float up = std::max(0.0f, std::sin(2 * kPi * (t + (k ? 0.5f : 0.0f))));
        p.legs[k].swing = 0.35f * up;
        p.legs[k].knee = 0.05f + 0.75f * up;
        p.legs[k].foot = -0.2f * up;
    }
    return p;
}

LegsPose tread(float t) {
    LegsPose p;
    for (int k = 0; k < 2; ++k) {
        const float s = std::sin(2 * kPi * (t + (k ? 0.5f : 0.0f)));
        p.legs[k] = {0.15f + 0.3f * s, 0.35f + 0.3f * std::max(0.0f, s), -0.6f, 0.06f};
    }
    p.lift = 4 + 1.5f * std::sin(4 * kPi * t);
    return p;
}

LegsPose tucked(float lift, float back) {
    LegsPose p;
    for (LegAngles& l : p.legs) l = {0.55f + back, 1.1f - back, -0.3f, 0.05f};
    p.lift = lift;
    return p;
}

LegsPose squat(float depth) {
    LegsPose p;
    for (LegAngles& l : p.legs) l = {0.5f * depth, 1.0f * depth, 0.0f, 0.05f};
    return p;
}

LegsPose jump(float t, float back) {
    if (t < 0.3f) return blend(standing(), squat(0.9f), span(t, 0, 0.3f));
    LegsPose stretched;
    for (LegAngles& l : stretched.legs) l = {0.0f + back, 0.1f, -0.5f, 0.04f};
    stretched.lift = 10;
    if (t < 0.6f) return blend(squat(0.9f), stretched, span(t, 0.3f, 0.6f));
    return blend(stretched, tucked(14, back), span(t, 0.6f, 1));
}

LegsPose land(float t, float back) {
    if (t < 0.35f) return blend(tucked(5, back), squat(1.0f), span(t, 0, 0.35f));
    return blend(squat(1.0f), standing(), span(t, 0.35f, 1));
}

// Falls: a stagger, the legs giving way, the body turning to the ground
// about its back (backwards) or its front (forwards), a small bounce.
LegsPose fallBackwards(float t) {
    LegsPose p = standing();
    const float u = std::clamp((t - 0.1f) / 0.6f, 0.0f, 1.0f);
    const float buckle = std::sin(kPi * u);
    for (LegAngles& l : p.legs) l = {0.1f + 0.5f * buckle, 0.15f + 0.9f * buckle, 0.1f, 0.035f + 0.1f * u};
    p.legs[0].swing += 0.08f * u;
    p.pitch = -kPi / 2 * u * u + 0.05f * std::sin(kPi * span(t, 0.7f, 1)) * (1 - span(t, 0.85f, 1));
    p.pivotX = -4.7f;
    return p;
}

LegsPose fallForwards(float t) {
    LegsPose p = standing();
    const float u = std::clamp((t - 0.12f) / 0.58f, 0.0f, 1.0f);
    const float buckle = std::sin(kPi * std::min(1.0f, u * 1.4f));
    for (LegAngles& l : p.legs)
        l = {-0.1f + 0.45f * buckle, 0.1f + 1.0f * buckle, lerp(0.0f, -1.3f, u), 0.035f + 0.08f * u};
    p.legs[1].swing -= 0.1f * u;
    p.pitch = kPi / 2 * u * u - 0.04f * std::sin(kPi * span(t, 0.7f, 1)) * (1 - span(t, 0.85f, 1));
    p.pivotX = 5.2f;
    return p;
}

// Badly hurt: down on the knees, then over onto the left side.
LegsPose collapse(float t) {
    LegsPose kneel;
    for (LegAngles& l : kneel.legs) l = {0.15f, 1.55f, -1.45f, 0.06f};
    LegsPose p = blend(standing(), kneel, span(t, 0, 0.45f));
    const float over = span(t, 0.45f, 0.95f);
    p.legs[0].swing += 0.5f * over;
    p.legs[1].swing += 0.3f * over;
    p.roll = -kPi / 2 * 0.93f * over * over;
    p.pivotY = 12.5f;
    return p;
}

// --- Torso --------------------------------------------------------------

// Both arms hang; a weapon in the hand points down and a little forward.
TorsoPose armsDown(float breath) {
    TorsoPose p;
    p.lean = 0.02f * breath;
    for (int k = 0; k < 2; ++k) p.arms[k] = arm(k, {2.5f, -1.2f, -22.3f + 0.6f * breath});
    p.arms[0].hand.x = 4.0f;
    p.aimPitch = -1.15f;
    return p;
}

// The weapon held low in front with both hands, pointing down and ahead.
TorsoPose lowReady(float breath) {
    TorsoPose p;
    p.lean = 0.02f * breath;
    p.arms[0] = arm(0, {8.0f, 3.5f, -17.0f + 0.6f * breath}, {-1, -0.5f, -0.3f});
    p.arms[1] = arm(1, {0, 0, 0}, {-0.3f, -1, -0.6f});
    p.arms[1].onWeapon = 9;
    p.aimPitch = -0.5f;
    p.aimYaw = 0.3f;
    return p;
}

// The rifle at the shoulder, the left hand under the barrel, the head down to the sights.
TorsoPose shoulderAim() {
    TorsoPose p;
    p.arms[0] = arm(0, {12.0f, 4.5f, 1.5f}, {-0.2f, -1, -1});
    p.arms[1] = arm(1, {0, 0, 0}, {0, -0.6f, -1});
    p.arms[1].onWeapon = 13;
    p.nod = 0.12f;
    p.tilt = -0.08f;
    return p;
}

// One arm out in front, the pistol level.
TorsoPose pistolAim() {
    TorsoPose p = armsDown(0);
    p.arms[0] = arm(0, {21.0f, 5.0f, -1.0f}, {0, -0.4f, -1});
    p.aimPitch = 0;
    p.turn = -0.12f;
    return p;
}

TorsoPose kicked(TorsoPose p, float amount) {
    p.arms[0].hand = p.arms[0].hand + M3tVectorf(-2.0f, 0, 2.0f) * amount;
    p.aimPitch += 0.3f * amount;
    p.lean -= 0.05f * amount;
    p.nod -= 0.05f * amount;
    return p;
}

TorsoPose swingArms(float t) {
    TorsoPose p;
    p.lean = 0.08f;
    const float s = std::sin(2 * kPi * t);
    p.turn = 0.07f * s;
    for (int k = 0; k < 2; ++k) {
        // Each arm swings against the leg of its side: the right arm goes back as the right leg comes forward.
        const float a = k == 0 ? -s : s;
        p.arms[k] = arm(k, {3.0f + 8.0f * a, 1.0f, -15.5f + 4.0f * std::max(0.0f, a)}, {-1, 0.4f, -0.5f});
    }
    p.aimPitch = -0.8f;
    return p;
}

// The weapon comes down, the left hand slides back along it to the magazine,
// pulls it out and pushes the new one in, and the weapon goes back up.
TorsoPose reload(float t) {
    TorsoPose low = lowReady(0);
    low.arms[0].hand = {9.0f, -4.0f, -12.0f};
    low.aimPitch = -0.3f;
    low.nod = 0.35f;
    TorsoPose p = t < 0.5f ? blend(lowReady(0), low, span(t, 0, 0.25f)) : blend(low, lowReady(0), span(t, 0.75f, 1));
    const float down = std::sin(kPi * span(t, 0.25f, 0.75f));
    p.arms[1].onWeapon = lerp(9, 3, down);
    p.arms[1].hand = {0, 0, -6 * down};
    return p;
}

// A civilian's hand gesture: the right hand comes up before the chest,
// turns out twice as he makes his point, and drops again.
TorsoPose gesture(float t) {
    TorsoPose point = armsDown(0);
    point.arms[0] = arm(0, {15.0f, 1.0f, -5.0f}, {-1, -0.6f, -0.4f});
    point.turn = 0.1f;
    point.nod = 0.08f;
    TorsoPose p = t < 0.5f ? blend(armsDown(0), point, span(t, 0, 0.3f)) : blend(point, armsDown(0), span(t, 0.7f, 1));
    const float flick = std::sin(2 * kPi * span(t, 0.3f, 0.7f));
    p.arms[0].hand = p.arms[0].hand + M3tVectorf(0, -4.0f * flick, 2.5f * std::fabs(flick));
    return p;
}

// Arms up in alarm: both hands go up beside the head, elbows out, the chest back.
TorsoPose alarm(float t) {
    TorsoPose up;
    up.lean = -0.12f;
    up.nod = -0.15f;
    for (int k = 0; k < 2; ++k) up.arms[k] = arm(k, {4.0f, -5.0f, 21.0f}, {0, -1, 0.2f});
    up.aimPitch = -1.15f;
    return blend(armsDown(0), up, span(t, 0, 1));
}

// Standing at ease: the hands loosely joined before the belly, the weight shifting.
TorsoPose relaxed(float breath) {
    TorsoPose p;
    p.lean = 0.03f + 0.015f * breath;
    p.bend = 0.02f * breath;
    for (int k = 0; k < 2; ++k) p.arms[k] = arm(k, {8.5f, 7.5f, -17.5f + 0.5f * breath}, {-0.4f, -1, -0.2f});
    p.arms[1].hand.z += 1.5f;  // the left hand over the right
    p.nod = 0.05f;
    p.tilt = 0.03f * breath;
    p.aimPitch = -1.15f;
    return p;
}

TorsoPose fallBackwardsArms(float t) {
    TorsoPose thrown;
    thrown.lean = -0.3f;
    thrown.nod = -0.4f;
    for (int k = 0; k < 2; ++k) thrown.arms[k] = arm(k, {-2.0f, -7.0f, 8.0f}, {0, -1, 0});
    TorsoPose spread;
    spread.nod = -0.15f;
    for (int k = 0; k < 2; ++k) spread.arms[k] = arm(k, {-1.0f, -16.0f, -12.0f}, {0, -0.3f, 1});
    spread.aimPitch = -1;
    if (t < 0.2f) return blend(armsDown(0), thrown, span(t, 0, 0.2f));
    return blend(thrown, spread, span(t, 0.2f, 0.8f));
}

TorsoPose fallForwardsArms(float t) {
    TorsoPose arched;
    arched.lean = -0.25f;
    arched.nod = -0.35f;
    for (int k = 0; k < 2; ++k) arched.arms[k] = arm(k, {-8.0f, -4.0f, -16.0f});
    TorsoPose reach;
    reach.lean = 0.2f;
    for (int k = 0; k < 2; ++k) reach.arms[k] = arm(k, {16.0f, 3.0f, -6.0f}, {0, -0.5f, -1});
    TorsoPose lying;
    lying.nod = 0.1f;
    lying.tilt = 0.5f;
    for (int k = 0; k < 2; ++k) lying.arms[k] = arm(k, {4.0f, -12.0f, -17.0f}, {-1, -0.3f, 0});
    lying.aimPitch = -1;
    if (t < 0.15f) return blend(armsDown(0), arched, span(t, 0, 0.15f));
    if (t < 0.55f) return blend(arched, reach, span(t, 0.15f, 0.55f));
    return blend(reach, lying, span(t, 0.55f, 0.9f));
}

TorsoPose collapseArms(float t) {
    TorsoPose slumped;
    slumped.lean = 0.5f;
    slumped.nod = 0.4f;
    for (int k = 0; k < 2; ++k) slumped.arms[k] = arm(k, {6.0f, 2.5f, -19.0f}, {-1, 0.3f, 0});
    slumped.arms[0].hand = {4.0f, 7.0f, -13.0f};  // clutching the wound
    slumped.aimPitch = -1.2f;
    TorsoPose lying = slumped;
    lying.lean = 0.35f;
    lying.bend = 0.2f;
    lying.nod = 0.2f;
    lying.tilt = 0.4f;
    lying.arms[1] = arm(1, {12.0f, -4.0f, -14.0f}, {0, -1, 0});
    if (t < 0.45f) return blend(armsDown(0), slumped, span(t, 0, 0.45f));
    return blend(slumped, lying, span(t, 0.45f, 0.95f));
}

}  // namespace

const std::vector<Motion>& sharedMotions() {
    static const std::vector<Motion> motions = {
        {"death1", 20, 20, false, -1, -1, false, fallBackwards, fallBackwardsArms},
        {"dead1", 1, 10, false, -1, 0, false, nullptr, nullptr},
        {"death2", 20, 20, false, -1, -1, false, fallForwards, fallForwardsArms},
        {"dead2", 1, 10, false, -1, 2, false, nullptr, nullptr},
        {"death3", 20, 20, false, -1, -1, false, collapse, collapseArms},
        {"dead3", 1, 10, false, -1, 4, false, nullptr, nullptr},
    };
    return motions;
}

const std::vector<Motion>& torsoMotions() {
    auto breathing = [](TorsoPose (*pose)(float)) { return [pose](float t) { return pose(std::sin(2 * kPi * t)); }; };
    static const std::vector<Motion> motions = {
        {"move", 12, 20, true, -1, -1, false, nullptr, swingArms},
        {"pistol", 8, 16, false, -1, -1, false, nullptr,
         [](float t) { return kicked(pistolAim(), 1 - span(t, 0, 1)); }},
        {"shoot", 8, 16, false, -1, -1, false, nullptr,
         [](float t) { return kicked(shoulderAim(), 1 - span(t, 0, 1)); }},
        {"reload", 12, 12, false, -1, -1, false, nullptr, reload},
        {"raise", 8, 16, false, -1, -1, false, nullptr,
         [](float t) { return blend(lowReady(0), shoulderAim(), span(t, 0, 1)); }},
        {"ready", 16, 8, true, -1, -1, false, nullptr, breathing(lowReady)},
        {"stand", 16, 8, true, -1, -1, false, nullptr, breathing(armsDown)},
    };
    return motions;
}

const std::vector<Motion>& civilianTorsoMotions() {
    static const std::vector<Motion> motions = [] {
        std::vector<Motion> m = torsoMotions();
        // Same slots, frames and rates as the armed table: only what is shown changes.
        m[3].name = "gesture", m[3].torso = gesture;
        m[4].name = "alarm", m[4].torso = alarm;
        m[5].name = "relaxed", m[5].torso = [](float t) { return relaxed(std::sin(2 * kPi * t)); };
        return m;
    }();
    return motions;
}

const std::vector<Motion>& legsMotions() {
    static const std::vector<Motion> motions = {
        {"crouchwalk", 12, 16, true, -1, -1, false, crouchWalk, nullptr},
        {"walk", 12, 20, true, -1, -1, false, walk, nullptr},
        {"run", 12, 20, true, -1, -1, true, run, nullptr},
        {"back", 12, 20, true, 1, -1, false, nullptr, nullptr},
        {"swim", 8, 10, true, -1, -1, false, tread, nullptr},
        {"jump", 8, 16, false, -1, -1, false, [](float t) { return jump(t, 0); }, nullptr},
        {"land", 6, 16, false, -1, -1, false, [](float t) { return land(t, 0); }, nullptr},
        {"jumpback", 8, 16, false, -1, -1, false, [](float t) { return jump(t, 0.3f); }, nullptr},
        {"landback", 6, 16, false, -1, -1, false, [](float t) { return land(t, 0.3f); }, nullptr},
        {"idle", 16, 8, true, -1, -1, false, idle, nullptr},
        {"crouch", 8, 8, true, -1, -1, false, crouching, nullptr},
        {"turn", 12, 16, true, -1, -1, false, stepInPlace, nullptr},
    };
    return motions;
}

}  // namespace standin
