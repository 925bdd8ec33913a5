// The small aiming turn of a hunter about to fire: the body alone turns, the
// walking heading stays.
#pragma once

#include <cmath>

#include "ai/AIHuman.h"
#include "world/GLBot.h"

// Turns the body by the bearing b toward the mark when 0.001 < |b| < 0.1.
inline void aimBodyBy(AIHuman& hunter, float b) {
    if (!hunter.body || !(std::fabs(b) > 0.001f && std::fabs(b) < 0.1f)) return;
    GLBot* body = hunter.body;
    const float facing = std::atan2(body->m[2], body->m[0]) + b;
    const float t0 = body->m[12], t1 = body->m[13], t2 = body->m[14];
    M3tMatrixf turned;
    turned.setProduct(M3tRotationX<float>(-3.14159265358979f / 2), M3tRotationY<float>(-facing));
    body->copyFrom(turned);
    body->m[12] = t0, body->m[13] = t1, body->m[14] = t2;
}
