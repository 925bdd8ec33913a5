// What the player controller and the player's weapon keep between frames, the
// animations of the player's body, and the damage a character's shot does to
// the player.
#pragma once
#include "core/M3tMath.h"

struct PlayerControl {
    bool walking = false;        // a forward or backward input was held last frame
    bool strafing = false;       // a strafe input was held last frame
    float unsteadyTimer = 0.0f;  // since the player stopped; -0.5 after a shot
    float arrestTimer = 0.0f;
    bool deadViewSet = false;
    bool flightStarted = true;  // the F key's flight starts at once
    double flightWaitTimer = 5.0;
    double flightWait = 0.0;
    double shotTimer = 0.0;  // since the last shot
    float reloadTimer = 0.0f;
    float lowerTimer = 0.0f;  // since the weapon was raised or fired
};

// Animations of the player's body.
enum PlayerAnimation {
    kPlayerFallAhead = 0,
    kPlayerArrested = 2,  // legs and torso; also the fall towards the shooter
    kPlayerRunDown = 6,
    kPlayerPistolRaised = 7,
    kPlayerRifleFired = 8,
    kPlayerReload = 9,
    kPlayerRifleRaised = 10,
    kPlayerRifleDown = 11,
    kPlayerPistolDown = 12,
    kPlayerLegsWalk = 7,
    kPlayerLegsRun = 8,
    kPlayerLegsStand = 15,
};
// A mouse count is a distance of the hand, so it turns the view by the same
// angle at any frame rate (the turn of a count in a frame of 1/100 s).
constexpr float kMouseTurnPerCount = 0.005f;
// A shot's kick comes once, in the frame of the shot, so it turns by the same
// angle at any frame rate too (a unit of kick turns as much as a mouse count).
constexpr float kRecoilTurnPerUnit = kMouseTurnPerCount;
// The head's pitch limits: up is negative.
constexpr float kPitchUp = -0.7853982f, kPitchDown = 0.5235988f;
// The torso of the player's body, when it has one, starts the animation.
void startPlayerTorso(int animation);
// The torso's animation for standing or walking with the weapon in hand down.
int playerTorsoDown();

// The run cycle's frame at which the torso can join the legs.
constexpr int kRunSyncFrame = 156;

// The shot's ground direction (dx, dz) from the facing, spread by the skill
// in hand and the steadiness: two rolls.
void aimShot(float& dx, float& dz, bool isPistol);

// (a.z - b.z)^2 + (a.x - b.x)^2.
float groundDistanceSquared(const M3tVectorf& a, const M3tVectorf& b);

// A character's shot from the position hit the player. A dead player takes no
// further hit.
void playerHit(const M3tVectorf& shooterPosition, bool isPistol);
