// An offscreen window whose GL state is set up as the game's renderer sets it
// up (capability flags, the clamp mode textures take, default state).
#pragma once
#include "core/GLRenderer.h"
#include "tests/support/Offscreen.h"

namespace test {

class GameContext {
public:
    GameContext(int width, int height) : context_(width, height) {
        if (!context_.ok()) return;
        renderer_.width = width;
        renderer_.height = height;
        renderer_.initGL();
    }
    bool ok() const { return context_.ok(); }
    GLCamera* camera() { return renderer_.camera; }

private:
    struct Renderer : GLRenderer {
        ~Renderer() { releaseGL(); }
    };
    OffscreenContext context_;
    Renderer renderer_;
};

}  // namespace test
