/*
 * Runs the game by repeating passes that each handle one waiting message or, when none waits,
 * sleep while minimized or play one frame. A frame updates the timing globals, lets the current
 * scene run and name its successor, draws, and finally asks whether the game has ended.
 */
#include "core/GLApp.h"

#include "core/Exception.h"
#include "core/GLFrame.h"
#include "platform/MessageBox.h"
#include "platform/Timing.h"
#include "platform/Window.h"

float gFrameTime = 0.0f;
float gFramesPerSecond = 0.0f;
float gElapsedTime = 0.0f;
float gSecondsPerTick = 0.0f;
int64_t gLastCounter = 0;

namespace {
// Reset by runFrameLoop, so the first frame measures zero time instead of the span since an
// earlier loop.
bool gCounterRead = false;
constexpr unsigned kMinimizedWaitMilliseconds = 100;

}  // namespace

// A plain scene takes index 0, so there is a current scene before the program adds its own.
GLSceneManager::GLSceneManager(GLApp* o) : owner(o) { scenes.add(new GLScene()); }

int GLSceneManager::addScenes(GLScene** list) {
    for (int i = 0; list && list[i]; ++i) scenes.add(list[i]);
    return scenes.count;
}

GLApp::GLApp() : GLWin(), GLSceneManager(this) {}

void GLApp::keyDown(int virtualKey) {
    if (GLScene* s = currentScene()) s->keyDown(owner, virtualKey);
}

void GLApp::update() {
    GLScene* scene = currentScene();
    if (!scene) return;
    int next = scene->update(owner);
    // An index that names no scene is refused: the current scene stays.
    if (next == current || !scenes.at(next)) return;
    // The old scene leaves while current still names it; the new one is entered only after the
    // switch.
    scene->exit(owner);
    current = next;
    scenes.at(current)->enter(owner);
}

bool framePass(GLApp* app, uintptr_t& lastParameter) {
    pf::Message message;
    // One message per pass, so no frame is drawn until the queue is empty.
    if (pf::peekMessage(message)) {
        lastParameter = message.wParam;
        if (message.kind == pf::MSG_QUIT) return false;
        pf::translateMessage(message);
        pf::dispatchMessage(message);
        return true;
    }
    if (!app->active) {
        // Nothing is drawn while minimized: sleep until a message comes instead
        // of spinning on the queue. The timeout only bounds the sleep.
        pf::waitMessage(kMinimizedWaitMilliseconds);
        return true;
    }

    int64_t counter = pf::queryPerformanceCounter();
    if (!gCounterRead) {
        gLastCounter = counter;
        gCounterRead = true;
    }
    gFrameTime = float(counter - gLastCounter) * gSecondsPerTick;
    gLastCounter = counter;
    gFramesPerSecond = 1.0f / gFrameTime;
    gElapsedTime += gFrameTime;

    app->update();
    // Holding frames stops only the drawing; time and scene updates go on.
    if (!app->holdFrames) {
        app->renderFrame();
        pf::swapBuffers(app->deviceContext);
    }

    GLEndQuestion q;
    if (app->endOfGameQuestion(q)) {
        // Yes lets this pass finish and stops the loop at its next test.
        if (pf::messageBox(app->windowHandle, q.text, q.caption, pf::BOX_YESNOCANCEL | pf::BOX_ICONQUESTION) ==
            pf::ID_YES)
            app->running = 0;
        else
            app->endOfGameDeclined();
    }
    return true;
}

int runFrameLoop(GLApp* app) {
    uintptr_t lastParameter = 0;
    gCounterRead = false;
    while (app->running)
        if (!framePass(app, lastParameter)) return int(lastParameter);
    // Ended by the player's Yes: a normal end, whatever message came last.
    return 0;
}
