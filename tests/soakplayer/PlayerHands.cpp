#include "tests/soakplayer/PlayerHands.h"

#include "game/Kob_Draxo.h"
#include "platform/Headless.h"
#include "platform/Messages.h"

void PlayerHands::key(int vk, bool down) {
    pf::headless::postMessage(down ? pf::MSG_KEYDOWN : pf::MSG_KEYUP, pf::WParam(vk), 0);
}

void PlayerHands::letGoOfTaps() {
    for (int vk : releaseNext_) key(vk, false);
    releaseNext_.clear();
}

void PlayerHands::tap(int vk) {
    key(vk, true);
    releaseNext_.push_back(vk);
}

void PlayerHands::chord(int modifier, int vk) {
    key(modifier, true);
    tap(vk);
    releaseNext_.push_back(modifier);
}

void PlayerHands::hold(int vk, bool down) {
    if (held_[vk] == down) return;
    held_[vk] = down;
    key(vk, down);
}

void PlayerHands::stop() {
    for (int vk : {int('W'), int('A'), int('D'), int('S')}) hold(vk, false);
}

// The window takes every second motion message as the cursor's own return to
// the centre: the same motion twice moves the view once, whichever it takes.
void PlayerHands::mouse(int dx) {
    for (int i = 0; i < 2; ++i)
        pf::headless::postMessage(pf::MSG_MOUSEMOVE, buttons_, pf::makeLParam(app_.centreX + dx, app_.centreY));
}
