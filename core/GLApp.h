// The application: the window plus the scene manager, the frame loop and the
// program entry.
#pragma once
#include <cstdint>

#include "core/DSContainers.h"
#include "core/GLScene.h"
#include "core/GLWin.h"

class GLSceneManager {
public:
    GLApp* owner;
    DSArray<GLScene> scenes{8};
    int32_t current = 0;

    explicit GLSceneManager(GLApp* owner);
    // Appends the scenes of a null-terminated list; returns the new count.
    int addScenes(GLScene** list);
    GLScene* currentScene() const { return scenes.at(current); }
};

// A question the frame loop puts after a frame: Yes ends the loop.
struct GLEndQuestion {
    const char* caption;
    const char* text;
};

class GLApp : public GLWin, public GLSceneManager {
public:
    GLApp();
    ~GLApp() override = default;

    void keyDown(int virtualKey) override;
    // The scene switch, once a frame.
    void update() override;
    // Asked after every frame: whether the game has ended, and the question to
    // put then. An application without a game never ends this way.
    virtual bool endOfGameQuestion(GLEndQuestion&) { return false; }
    // The player answered No or Cancel to it: play goes on until the game
    // ends anew.
    virtual void endOfGameDeclined() {}
};

// Supplied by the program: makes the one application object.
GLApp* createApplication(const char* commandLine);

// The program entry: makes the application, writes the display defaults, makes
// the window and runs the frame loop. Returns the exit code.
int WinMain(const char* commandLine);

// The frame loop of a made window, while it runs. Returns the exit code: the
// quit message's parameter, or 0 when the loop ended by a Yes to a question.
int runFrameLoop(GLApp* app);

// One pass of the loop; false when the quit message ended it.
bool framePass(GLApp* app, uintptr_t& lastParameter);
