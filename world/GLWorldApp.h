// An application that draws a world: the renderer's world hooks, filled with
// the world container.
#pragma once
#include "core/GLApp.h"
#include "world/GLWorld.h"

class GLWorldApp : public GLApp {
public:
    GLWorldApp() = default;
    ~GLWorldApp() override = default;

protected:
    GLWorld* createWorld() override { return new GLWorld(); }
    void renderWorld() override {
        if (world) world->render(camera);
    }
    void deleteWorld() override {
        delete world;
        world = nullptr;
    }
};
