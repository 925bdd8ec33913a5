// Small pieces the armed characters' state machines share: the aiming turn
// before a shot, and the headway test that ends a side-step going nowhere.
#pragma once

#include <cmath>

#include "ai/AIHuntingHuman.h"
#include "town/GameState.h"
#include "world/GLBot.h"

// Turns the body by the bearing b toward the mark when 0.001 < |b| < 0.1; the
// walking heading stays.
inline void aimBodyBy(AIHuman& hunter, float b) {
    if (!hunter.body || !(std::fabs(b) > 0.001f && std::fabs(b) < 0.1f)) return;
    GLBot* body = hunter.body;
    const float facing = std::atan2(body->m[2], body->m[0]) + b;
    const float t0 = body->m[12], t1 = body->m[13], t2 = body->m[14];
    M3tMatrixf turned;
    turned.setProduct(M3tRotationX<float>(-kPi / 2), M3tRotationY<float>(-facing));
    body->copyFrom(turned);
    body->m[12] = t0, body->m[13] = t1, body->m[14] = t2;
}

// A side-step's headway: it must come nearer its point at least once a second.
struct SidestepHeadway {
    static constexpr float kLimit = 1.0f;
    float best = 0.0f, stalled = 0.0f;

    void start(const AIHuman& h) {
        best = AIHuman::groundDistanceSquared(h.position, h.subGoal);
        stalled = 0.0f;
    }
    // True once the step has gone a second without coming nearer.
    bool lost(const AIHuman& h, float dt) {
        const float d = AIHuman::groundDistanceSquared(h.position, h.subGoal);
        if (d < best - 1.0f) {
            best = d;
            stalled = 0.0f;
            return false;
        }
        stalled += dt;
        return stalled >= kLimit;
    }
};

inline bool movedLessThan(const M3tVectorf& a, const M3tVectorf& b, float r) {
    return std::fabs(a.x - b.x) < r && std::fabs(a.z - b.z) < r;
}

// Legs or torso to the animation, unless it already plays (or always, restarted).
inline void startLegs(GLBot* body, int legs, bool restart = false) {
    if (body && (restart || body->animation != legs)) body->startAnimation(legs, false);
}
inline void startTorso(GLBot* body, int torso, bool restart = false) {
    if (body && body->torso && (restart || body->torso->animation != torso)) body->torso->startAnimation(torso, false);
}

// The fall of a death: forward when the shot came from ahead, else backward.
inline void startFall(AIHuman& h) {
    if (h.body)
        h.body->startAnimationWithTorso(
            h.absBearingTo(h.fleeFromPosition) < 1.57f ? AIHuman::FALL_AHEAD : AIHuman::FALL_BEHIND, false);
}

// The chase's two stuck checks: the long one against checkPositionB every
// checkAtB seconds, the short one against checkPositionA every checkAtA.
enum class ChaseStuck { None, Long, Short };
inline ChaseStuck chaseStuckCheck(AIHuntingHuman& h, float dt, float longBox, float shortBox) {
    h.checkTimerA += dt;
    h.checkTimerB += dt;
    if (h.checkTimerB >= h.checkAtB) {
        h.checkTimerB = 0.0;
        if (movedLessThan(h.position, h.checkPositionB, longBox)) return ChaseStuck::Long;
        h.checkPositionB = h.position;
    }
    if (h.checkTimerA >= h.checkAtA) {
        h.checkTimerA = 0.0;
        if (movedLessThan(h.position, h.checkPositionA, shortBox)) return ChaseStuck::Short;
        h.checkPositionA = h.position;
    }
    return ChaseStuck::None;
}

// The target is down: a living previous target (a character or the player)
// is taken back and faced; false when there is none.
inline bool takeBackPreviousTarget(AIHuntingHuman& h) {
    AIHuman* earlier = h.previousTarget;
    const bool earlierPlayer = h.previousHuntingPlayer;
    if (!(earlierPlayer ? !gPlayerDead : earlier && !earlier->dead)) return false;
    h.setTarget(earlierPlayer ? nullptr : earlier);
    h.previousTarget = nullptr;
    h.previousHuntingPlayer = 0;
    h.turnTowards(h.targetPosition);
    return true;
}

// The player found dead by the one who hunted him ends the game, once.
inline void reportPlayerFoundDead(const AIHuntingHuman& h) {
    if (h.huntingPlayer && gPlayerDead && !gGameEndReported) {
        gGameEnded = 1;
        gGameEndReported = 1;
    }
}
