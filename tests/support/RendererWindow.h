// The window object without a platform window: the renderer's state, camera
// and overlay root on the current context, and gWindow for the code that asks
// the window's size. Make it after the context and drop it before.
#pragma once
#include "core/GLWin.h"

namespace test {

class RendererWindow : public GLWin {
public:
    RendererWindow(int w, int h) {
        width = w;
        height = h;
        initGL();
    }
    ~RendererWindow() override { releaseGL(); }
    bool initScene() override { return true; }
    void shutdown() override {}
    void update() override {}
};

}  // namespace test
