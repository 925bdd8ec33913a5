// The program entry, apart from the frame so that a program linking the engine
// without an application of its own does not need createApplication.
#include "core/Console.h"
#include "core/Exception.h"
#include "core/GLApp.h"
#include "platform/Memory.h"

int WinMain(const char* commandLine) {
    // Before the context: the GL driver frees and takes again large blocks
    // every frame, which glibc would otherwise hand back to the system each time.
    pf::keepFreedMemory();
    // Keeps the console's object file, and so its initialiser, in the program.
    Console* volatile console = &gConsole;
    (void)console;
    // A program that could not start says so in its exit code too.
    constexpr int kStartFailed = 1;
    GLApp* app = nullptr;
    try {
        app = createApplication(commandLine);
    } catch (Exception&) {
        return kStartFailed;
    }
    if (!app) return kStartFailed;
    app->width = app->displayWidth = 640;
    app->height = app->displayHeight = 480;
    app->colourBits = 16;
    app->refreshRate = 0;
    app->depthBits = 16;
    app->stencilBits = 0;
    app->fullscreen = 0;
    app->vsync = 0;
    if (!app->createWindow()) {
        app->killWindow();
        delete app;
        return kStartFailed;
    }
    int code = runFrameLoop(app);
    // A start the application found impossible fails however the loop was left
    // (its box closed with the window, say).
    if (app->failureShown && code == 0) code = kStartFailed;
    app->killWindow();
    delete app;
    return code;
}
