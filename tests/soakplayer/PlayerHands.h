// The scripted player's hands on the keyboard and the mouse: what they do
// reaches the window only as its own messages (pf::headless::postMessage),
// keys down and up, the mouse moved from the window's centre with its left
// button held or not.
#pragma once

#include <cstdint>
#include <vector>

class Kob_Draxo;

class PlayerHands {
public:
    explicit PlayerHands(const Kob_Draxo& app) : app_(app) {}

    // Lets go of the keys tapped in the last frame; first thing in a frame.
    void letGoOfTaps();
    // Down now, up before the next frame: the readers of held keys see it once.
    void tap(int vk);
    // The key tapped with the modifier held, both let go before the next frame.
    void chord(int modifier, int vk);
    // Down or up; a key already so posts nothing.
    void hold(int vk, bool down);
    // Lets go of the walking keys (W, A, D, S).
    void stop();
    // The fire button, sent with the next mouse move.
    void fire(bool down) { buttons_ = down ? 1 : 0; }
    // The mouse moved dx counts to the right of the window's centre.
    void mouse(int dx);

private:
    const Kob_Draxo& app_;
    uint8_t buttons_ = 0;
    bool held_[256] = {};
    std::vector<int> releaseNext_;

    void key(int vk, bool down);
};
