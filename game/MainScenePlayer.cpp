// The player controller: walking, running and strafing through the level, the
// mouse look, the camera behind the head, the arrest, the view after death and
// the free flight, and the tiredness warnings.
#include <algorithm>

#include "ai/AIPopulation.h"
#include "core/GLApp.h"
#include "core/GLCamera.h"
#include "core/M3tMath.h"
#include "game/MainScene.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/HudText.h"
#include "world/GLBot.h"
#include "world/GLBsp.h"

namespace {

bool key(const GLApp* app, char letter) { return app && app->keys[uint8_t(letter)] != 0; }
bool button(const GLApp* app, int bit) { return app && (app->mouseButtons & bit) != 0; }
bool forwardInput(const GLApp* app) { return button(app, 2) || key(app, 'W'); }
bool backwardInput(const GLApp* app) { return button(app, 16) || key(app, 'S'); }

// Reads and zeroes a motion count.
int take(int32_t& count) {
    const int value = count;
    count = 0;
    return value;
}

// Moves the point; without a level nothing stands in the way.
void slide(GLBsp* level, M3tVectorf& point, M3tVectorf move, const M3tVectorf& halfExtents) {
    if (level)
        level->stepSlideMove(point, move, halfExtents);
    else
        point += move;
}

void placeBody() {
    if (!gPlayerModel) return;
    gPlayerModel->m[12] = gPlayerPos.x;
    gPlayerModel->m[13] = gPlayerPos.y;
    gPlayerModel->m[14] = gPlayerPos.z;
}

void startLegs(int animation) {
    if (gPlayerModel) gPlayerModel->startAnimation(animation, false);
}

// A timed status message that is up eats the warning: it is tried again.
void warn(uint8_t& warned, int id) {
    if (gStatusSticky) return;
    showMessage(id, 1, -1, -1, -1);
    warned = true;
}

// The energy marks of the two warnings. The hours take energy in steps that
// a workout's odd maximum or a time jump can carry past a mark, so a warning
// fires at or below it and is armed again once the energy is back above it.
constexpr int kTiredMark = 20, kExhaustedMark = 0;

void tirednessWarnings() {
    if (gPlayerEnergy > kTiredMark) gTiredWarned = false;
    if (gPlayerEnergy > kExhaustedMark) gExhaustedWarned = false;
    if (!gExhaustedWarned && gPlayerEnergy <= kExhaustedMark) {
        warn(gExhaustedWarned, kMsgTired);
        // Fallen past both marks at once: the stronger warning says it all.
        if (gExhaustedWarned) gTiredWarned = true;
    }
    if (!gTiredWarned && gPlayerEnergy <= kTiredMark) warn(gTiredWarned, kMsgBecomingTired);
}

// Backed against a wall, the camera comes up to the head and would show it
// from inside: the body is left out of the frame while the camera is nearer
// the head than the head's size.
void showBodyBesideCamera(GLBot& body, const M3tVectorf& camera, float nearDistance) {
    M3tMatrixf head;
    if (!body.head || !body.tagMatrix("tag_head", head)) {
        body.visible = 1;
        return;
    }
    const float reach = body.head->computeRadius() + nearDistance;
    const M3tVectorf d(camera.x - head.m[12], camera.y - head.m[13], camera.z - head.m[14]);
    body.visible = d.x * d.x + d.y * d.y + d.z * d.z >= reach * reach;
}

// A body about its origin: the soles below, the top of the head above, and
// the half width of the shoulders with the arms.
constexpr float kBodyFoot = -29.0f, kBodyTop = 62.0f, kBodyRadius = 16.0f;
// The follow camera rises this far above the body's origin: the eyes.
constexpr float kEyeHeight = 51.0f;
// Nearer the camera than this, a body fills much of the view.
constexpr float kCrowdingDistance = 40.0f;
// Someone this near ahead of a player who stands is someone he deals with.
constexpr float kFacingRange = 160.0f;

// The squared distance between the segments p0-p1 and q0-q1.
float segmentsDistanceSquared(const M3tVectorf& p0, const M3tVectorf& p1, const M3tVectorf& q0, const M3tVectorf& q1) {
    const M3tVectorf d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const float a = d1.dot(d1), e = d2.dot(d2), f = d2.dot(r);
    constexpr float tiny = 1e-6f;
    float s = 0.0f, t = 0.0f;
    if (a <= tiny && e <= tiny) {
        // both are points
    } else if (a <= tiny) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = d1.dot(r);
        if (e <= tiny) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = d1.dot(d2), denominator = a * e - b * b;
            if (denominator > tiny) s = std::clamp((b * f - c * e) / denominator, 0.0f, 1.0f);
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    const M3tVectorf gap = (p0 + d1 * s) - (q0 + d2 * t);
    return gap.dot(gap);
}

// How near the segment comes to the body standing at its origin, squared.
float bodyDistanceSquared(const M3tVectorf& origin, const M3tVectorf& from, const M3tVectorf& to) {
    const M3tVectorf foot(origin.x, origin.y + kBodyFoot, origin.z), top(origin.x, origin.y + kBodyTop, origin.z);
    return segmentsDistanceSquared(foot, top, from, to);
}

// Whether the body stands in the camera's way: on the line from the eyes to
// the camera, or so near the camera that it fills the view.
bool inCameraWay(const GLBot& body, const M3tVectorf& eyes, const M3tVectorf& camera, float nearDistance) {
    const M3tVectorf origin = body.position();
    const float onLine = kBodyRadius + nearDistance, crowding = kCrowdingDistance + nearDistance;
    return bodyDistanceSquared(origin, eyes, camera) < onLine * onLine ||
           bodyDistanceSquared(origin, camera, camera) < crowding * crowding;
}

// Backed against a wall, the follow camera has no room behind the head: it
// looks back at the player from ahead of him instead, as far out as the
// level lets it go.
void viewFromFront(GLBot& body, GLCamera& view, GLBsp* level) {
    M3tVectorf point = view.position();
    const M3tVectorf ahead(view.m[8] * 90.0f, view.m[9] * 90.0f, view.m[10] * 90.0f);
    if (level)
        level->moveBox(point, ahead, M3tVectorf(3, 3, 3));
    else
        point += ahead;
    view.rotateY(kPi);
    view.m[12] = point.x;
    view.m[13] = point.y;
    view.m[14] = point.z;
    showBodyBesideCamera(body, point, view.nearDistance);
}

}  // namespace

void MainScene::leaveOutBodiesInCameraWay(const GLCamera* view) {
    if (!view || !gPlayerModel || flyView || gPlayerDead) return;
    const M3tVectorf eyes = gPlayerModel->position() + M3tVectorf(0, kEyeHeight, 0);
    const M3tVectorf at = view->position();
    for (HumanList* list : lists) {
        if (!list) continue;
        for (int i = 0; i < list->count; ++i) {
            const AIHuman* human = list->data[i];
            GLBot* body = human ? human->body : nullptr;
            if (body && body != gPlayerModel && body->visible && inCameraWay(*body, eyes, at, view->nearDistance))
                body->visible = 0;
        }
    }
}

bool MainScene::playerHidesSomeoneAhead(const M3tVectorf& camera) const {
    if (!gPlayerModel) return false;
    const M3tVectorf origin = gPlayerModel->position();
    const M3tVectorf eyes = origin + M3tVectorf(0, kEyeHeight, 0), view = eyes - camera;
    for (HumanList* list : lists) {
        if (!list) continue;
        for (int i = 0; i < list->count; ++i) {
            const AIHuman* human = list->data[i];
            if (!human || !human->body || human->body == gPlayerModel || !human->active || human->dead) continue;
            const M3tVectorf head = human->body->position() + M3tVectorf(0, kEyeHeight, 0), ahead = head - eyes;
            if (ahead.dot(ahead) > kFacingRange * kFacingRange || ahead.dot(view) <= 0.0f) continue;
            if (bodyDistanceSquared(origin, camera, head) < kBodyRadius * kBodyRadius) return true;
        }
    }
    return false;
}

void MainScene::updatePlayer(GLApp* app, GLCamera* view, float frameTime) {
    if (!gPlayerDead && !gArrestRequested && !gBeingArrested) weaponStep(app, frameTime);
    if (flyView) {
        if (gPlayerModel) gPlayerModel->visible = 1;  // only the follow camera leaves the body out
        flight(app, view, frameTime);
        return;
    }
    if (gPlayerDead) {
        flyView = true;  // the view after death starts next frame
        return;
    }
    if (gArrestRequested) {
        gBeingArrested = true;
        gArrestRequested = false;
        startLegs(kPlayerArrested);
        startPlayerTorso(kPlayerArrested);
        // The walk, which leaves the body out while the camera is against the
        // head, does not run again until the arrest is over: the player would
        // not see himself arrested.
        if (gPlayerModel && !gPlayerModel->visible && view) viewFromFront(*gPlayerModel, *view, level);
    } else if (gBeingArrested) {
        runArrest(app, frameTime);
    } else {
        walk(app, view, frameTime);
    }
    tirednessWarnings();
}

void MainScene::walk(GLApp* app, GLCamera* view, float dt) {
    PlayerControl& c = player;
    GLBot* body = gPlayerModel;
    if (!gPlayerMoving && gUnsteady) {
        c.unsteadyTimer += dt;
        if (c.unsteadyTimer >= 0.5f) {
            gUnsteady = false;
            chooseCrosshair(app);
        }
    }
    const M3tVectorf halfExtents(14, 28, 14);
    M3tVectorf move(0, -5.8f, 0);
    M3tMatrixf axes;
    if (body) axes.copyFrom(*body);

    auto startMoving = [&] {
        gMoveAnimationSet = false;
        gPlayerMoving = true;
        gUnsteady = true;
        chooseCrosshair(app);
    };
    const bool forward = forwardInput(app), backward = backwardInput(app);
    if (forward || backward) {
        if (!c.walking) {
            c.walking = true;
            if (!c.strafing) startMoving();
        }
        float speed = gRunMode ? -180.0f * dt : -90.0f * dt;
        if (forward) speed = gRunMode ? gRunFactorForward * 30.0f * dt : 105.0f * dt;
        move = M3tVectorf(axes.m[0], axes.m[1], axes.m[2]) * speed;
        move.y -= 5.8f;
    } else if (c.walking) {
        c.walking = false;
        if (!c.strafing) {
            gMoveAnimationSet = false;
            gPlayerMoving = false;
            c.unsteadyTimer = 0.0f;
        }
    }

    const bool left = key(app, 'A') || key(app, 'Z'), right = key(app, 'D') || key(app, 'X');
    if (left || right) {
        axes.rotateY(left ? 1.57f : -1.57f);
        if (!c.strafing) {
            c.strafing = true;
            if (!c.walking) startMoving();
        }
        const float speed = gRunMode ? gRunFactorSide * 30.0f * dt : 75.0f * dt;
        move.x += axes.m[0] * speed;
        move.z += axes.m[2] * speed;
    } else if (c.strafing) {
        // Only the frame the strafe ends stops the player.
        c.strafing = false;
        if (!c.walking) {
            gPlayerMoving = false;
            c.unsteadyTimer = 0.0f;
            gMoveAnimationSet = false;
        }
    }

    if (!gMoveAnimationSet) {
        gMoveAnimationSet = true;
        if (!gPlayerMoving) {
            startLegs(kPlayerLegsStand);
            if (!gWeaponRaised) startPlayerTorso(playerTorsoDown());
        } else if (gRunMode) {
            startLegs(kPlayerLegsRun);
            if (!gWeaponRaised) startPlayerTorso(kPlayerRunDown);
        } else {
            startLegs(kPlayerLegsWalk);
            if (!gWeaponRaised) startPlayerTorso(playerTorsoDown());
        }
    }

    if (gPlayerPush.x != 0.0f || gPlayerPush.z != 0.0f) {
        move += gPlayerPush * 0.5f;
        gPlayerPush = M3tVectorf();
    }

    if (!pickUpFromBodies(gPlayerPos.x + 2.0f * move.x, gPlayerPos.z + 2.0f * move.z)) {
        // Without a level there is no ground to follow: the height stays.
        if (!level) move.y = 0.0f;
        slide(level, gPlayerPos, move, halfExtents);
        placeBody();
        locationTriggers(app);
    }

    if (app) {
        if (const int dx = take(app->mouseX); dx != 0 && body) body->rotateY(-float(dx) * kMouseTurnPerCount);
        if (const int dy = take(app->mouseY); dy != 0 && body && body->head)
            body->head->turnY(-float(dy) * kMouseTurnPerCount, kPitchDown, kPitchUp);
    }

    if (!view || !body) return;
    M3tMatrixf eye;
    eye.copyFrom(*body);
    if (body->torso) eye.multiplyRotation(eye, *body->torso);
    if (body->head) eye.multiplyRotation(eye, *body->head);
    eye.cycleAxes();
    M3tVectorf point(eye.m[12], eye.m[13] + 51.0f, eye.m[14]);
    const M3tVectorf back(eye.m[8] * -90.0f, eye.m[9] * -90.0f, eye.m[10] * -90.0f);
    if (level)
        level->moveBox(point, back, M3tVectorf(3, 3, 3));
    else
        point += back;
    eye.m[12] = point.x;
    eye.m[13] = point.y;
    eye.m[14] = point.z;
    view->copyFrom(eye);
    showBodyBesideCamera(*body, point, view->nearDistance);
    // A player who stands to deal with someone sees him past his own back.
    if (body->visible && !gPlayerMoving && playerHidesSomeoneAhead(point)) body->visible = 0;
}

void MainScene::runArrest(GLApp* app, float dt) {
    PlayerControl& c = player;
    c.arrestTimer += dt;
    if (c.arrestTimer < 4.0f) return;
    showResult(kMsgArrested, 1);
    selectWeapon(0, app);
    gHasPistol = gHasRifle = false;
    if (gPlayerModel && gPlayerModel->torso) gPlayerModel->torso->attach("tag_weapon", nullptr);
    if (currentDistrict == 1) {
        gPlayerPos.x = 10041, gPlayerPos.z = -4111;
    } else if (currentDistrict == 2) {
        gPlayerPos.x = 12869, gPlayerPos.z = -14671;
    } else {
        gPlayerPos.x = 4432, gPlayerPos.z = -3409;
    }
    placeBody();
    if (population) population->skipDays(5);
    c.arrestTimer = 0.0f;
    gBeingArrested = false;
    // A reload or a raise cut short by the arrest ends with the weapons gone.
    gReloading = false;
    gWeaponRaised = false;
    gMoveAnimationSet = false;
    startPlayerTorso(playerTorsoDown());
    startLegs(kPlayerLegsStand);
}

void MainScene::flight(GLApp* app, GLCamera* view, float dt) {
    PlayerControl& c = player;
    if (gPlayerDead && !c.deadViewSet) {
        if (view) {
            view->m[12] = gPlayerPos.x;
            view->m[13] = 300.0f;
            view->m[14] = gPlayerPos.z;
            view->rotateY(-bearingTo(gLastShotAtPlayer));
            view->multiplyRotation(*view, M3tRotationX<float>(1.4f));
        }
        c.flightWaitTimer = 0.0;
        c.flightStarted = false;
        c.flightWait = 1.5;
        c.deadViewSet = true;
        return;
    }
    if (!c.flightStarted) {
        c.flightWaitTimer += dt;
        if (c.flightWaitTimer <= c.flightWait) return;
        c.flightStarted = true;
    }
    if (!view) return;
    const bool forward = forwardInput(app);
    if (forward || backwardInput(app)) {
        const float speed = (forward ? 900.0f : -900.0f) * dt;
        M3tVectorf point = view->position();
        slide(level, point, M3tVectorf(view->m[8], view->m[9], view->m[10]) * speed, M3tVectorf(14, 14, 14));
        view->m[12] = point.x;
        view->m[13] = point.y;
        view->m[14] = point.z;
    }
    if (!app) return;
    if (const int dx = take(app->mouseX); dx != 0) view->rotateY(-float(dx) * kMouseTurnPerCount);
    if (const int dy = take(app->mouseY); dy != 0)
        view->multiplyRotation(*view, M3tRotationX<float>(-float(dy) * kMouseTurnPerCount));
}
