/*
 * Drives the frame loop and the program entry on the headless platform, where messages, the clock,
 * box answers and failures are scripted beforehand. A test queues its input, runs single passes or
 * the whole loop, then reads the event log that the application and its scenes write, the exit
 * code or the boxes shown. Input must be in place before runFrameLoop or WinMain is called, since
 * control comes back only when they end. The timing values are globals and the box list can grow
 * within a test, so tests reset the elapsed time or compare counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <string>

#include "core/Exception.h"
#include "core/GLFrame.h"
#include "platform/Headless.h"
#include "platform/MessageBox.h"
#include "tests/core/TestApp.h"

namespace test {
// Lets each test choose the application that WinMain gets through createApplication(). While it is
// empty, createApplication() returns null, which WinMain answers with exit code 1.
std::function<GLApp*()> gMakeApplication;
}

GLApp* createApplication(const char*) { return test::gMakeApplication ? test::gMakeApplication() : nullptr; }

namespace {

using pf::headless::boxes;

class Frame : public ::testing::Test {
protected:
    void SetUp() override {
        // A global that would otherwise carry the time of an earlier test into this one.
        gElapsedTime = 0;
        app = new test::TestApp;
        app->width = app->displayWidth = 64;
        app->height = app->displayHeight = 48;
        ASSERT_TRUE(app->createWindow());
    }
    void TearDown() override {
        app->killWindow();
        delete app;
    }
    // Runs loop passes as the program does, counting what it takes.
    void passes(int n) {
        uintptr_t last = 0;
        for (int i = 0; i < n; ++i) framePass(app, last);
    }
    int countOf(const std::string& e) {
        int n = 0;
        for (auto& s : app->log.events) n += s == e;
        return n;
    }
    test::TestApp* app = nullptr;
};

}  // namespace

TEST_F(Frame, FirstFrameLastsZeroThenCountsTheCounter) {
    pf::headless::advanceCounter(123456);  // whatever the counter reads, the first frame lasts 0
    // Runs exactly two frames. The first sees a time of 0, so its rate is infinite, and moves the
    // clock on by 0.25 s. The second must see that step as its frame time and 1 / 0.25 = 4 as its
    // rate, and then asks the loop to quit.
    struct QuitAfter : test::RecordingScene {
        using RecordingScene::RecordingScene;
        int frames = 0;
        int update(GLApp* a) override {
            if (++frames == 1) {
                EXPECT_EQ(gFrameTime, 0.0f);
                EXPECT_TRUE(std::isinf(gFramesPerSecond));
                EXPECT_EQ(gElapsedTime, 0.0f);
                pf::headless::advanceSeconds(0.25);
            } else {
                EXPECT_NEAR(gFrameTime, 0.25f, 1e-6f);
                EXPECT_NEAR(gFramesPerSecond, 4.0f, 1e-4f);
                EXPECT_NEAR(gElapsedTime, 0.25f, 1e-6f);
                pf::postQuitMessage(0);
            }
            return RecordingScene::update(a);
        }
    };
    auto* scene = new QuitAfter(app->log, "a");
    app->installScenes({scene});
    EXPECT_EQ(runFrameLoop(app), 0);
    EXPECT_EQ(scene->frames, 2);
}

TEST_F(Frame, SceneSwitchExitsThenEntersBeforeTheRender) {
    auto* a = new test::RecordingScene(app->log, "a");
    auto* b = new test::RecordingScene(app->log, "b");
    app->installScenes({a, b});
    // Drops what installing the scenes logged, so that only the events of the next pass are
    // compared.
    app->log.events.clear();
    passes(1);  // a returns its own index: no exit, no enter
    EXPECT_EQ(app->log.events, (std::vector<std::string>{"a.update", "render"}));
    app->log.events.clear();
    // What update() returns is the index of the scene to go on with. The switch happens in the
    // same pass, so the render already shows b.
    a->next = 1;
    passes(1);
    EXPECT_EQ(app->log.events, (std::vector<std::string>{"a.update", "a.exit", "b.enter", "render"}));
    EXPECT_EQ(app->current, 1);
    app->log.events.clear();
    b->next = 7;  // names no scene: refused, b stays
    passes(1);
    b->next = -1;
    passes(1);
    EXPECT_EQ(app->log.events, (std::vector<std::string>{"b.update", "render", "b.update", "render"}));
    EXPECT_EQ(app->current, 1);
}

TEST_F(Frame, AddScenesCountsThePlaceholder) {
    GLScene* list[] = {new GLScene, new GLScene, nullptr};
    // One scene is there once the window exists. The null-ended list adds two, making 3, and
    // addScenes returns the total rather than the number added: an empty list later still gives 2.
    EXPECT_EQ(app->scenes.count, 1);
    EXPECT_EQ(app->addScenes(list), 3);
    app->scenes.clear();
    GLScene* again[] = {new GLScene, new GLScene, nullptr};
    EXPECT_EQ(app->addScenes(again), 2);
    GLScene* none[] = {nullptr};
    EXPECT_EQ(app->addScenes(none), 2);
}

TEST_F(Frame, KeysReachTheCurrentScene) {
    app->installScenes({new test::RecordingScene(app->log, "a")});
    pf::headless::postMessage(pf::MSG_KEYDOWN, 'W', 0);
    passes(1);
    EXPECT_EQ(countOf("a.key 87"), 1);
}

TEST_F(Frame, MinimizedLoopTakesMessagesOnlyAndQuits) {
    app->installScenes({new test::RecordingScene(app->log, "a")});
    passes(2);
    EXPECT_EQ(pf::headless::emptyMessageWaits(), 0) << "an active window draws without waiting";
    // The low word says active and the high word minimized; the minimized flag wins.
    pf::headless::postMessage(pf::MSG_ACTIVATE, pf::makeWParam(pf::WA_ACTIVE, 1), 0);  // minimized
    // This pass finds the activate message and so does not wait, which is why the five passes
    // below account for all five waits.
    passes(1);
    EXPECT_FALSE(app->active);
    app->log.events.clear();
    passes(5);  // no update, no drawing
    EXPECT_TRUE(app->log.events.empty());
    EXPECT_EQ(pf::headless::emptyMessageWaits(), 5) << "each empty pass sleeps on the queue, none spins";
    // Queued ahead of the quit, so even a minimized loop hands the key to the scene before it
    // ends.
    pf::headless::postMessage(pf::MSG_KEYDOWN, 'A', 0);
    pf::postQuitMessage(0);
    EXPECT_EQ(runFrameLoop(app), 0);
    EXPECT_EQ(countOf("a.key 65"), 1);
}

TEST_F(Frame, ExitCodeIsTheLastMessagesParameter) {
    app->running = 0;  // a loop that finds running cleared ends at once, having taken nothing
    EXPECT_EQ(runFrameLoop(app), 0);
    // Set again because the loop checks it before taking a message, and would end at once as
    // above.
    app->running = 1;
    // The key message carries 81 as its parameter; the exit code must be the 5 of the quit message
    // after it.
    pf::headless::postMessage(pf::MSG_KEYUP, 'Q', 0);
    pf::headless::postMessage(pf::MSG_QUIT, 5, 0);
    EXPECT_EQ(runFrameLoop(app), 5);
}

// Wherever a signal finds the game, the loop ends with the code a shell gives
// a program the signal ended; an open question is answered as Escape would.
TEST_F(Frame, ASignalEndsTheLoopWithItsExitCode) {
    enum class Where { Playing, Minimized, QuitQuestion };
    const struct {
        int signal;
        Where where;
    } cases[] = {{SIGTERM, Where::Playing},
                 {SIGINT, Where::Playing},
                 {SIGTERM, Where::Minimized},
                 {SIGINT, Where::QuitQuestion}};
    for (const auto& c : cases) {
        SCOPED_TRACE("signal " + std::to_string(c.signal) + " at " + std::to_string(int(c.where)));
        const bool minimized = c.where == Where::Minimized;
        // The cases share one window, so each sets the state it needs; this also brings the window
        // back after the minimized case.
        pf::headless::postMessage(pf::MSG_ACTIVATE, pf::makeWParam(pf::WA_ACTIVE, minimized ? 1 : 0), 0);
        passes(2);
        ASSERT_EQ(bool(app->active), !minimized);
        const size_t boxesBefore = boxes().size();
        // The Escape waits in the queue until the loop runs. The signal is raised before that, so
        // it is already pending when the question opens.
        if (c.where == Where::QuitQuestion) pf::headless::postMessage(pf::MSG_KEYDOWN, 0x1B, 0);
        ASSERT_EQ(std::raise(c.signal), 0);
        // SIGTERM is 15 and gives 143, SIGINT is 2 and gives 130.
        EXPECT_EQ(runFrameLoop(app), 128 + c.signal);
        EXPECT_TRUE(app->running) << "ended by the quit message, not by an answer";
        if (c.where == Where::QuitQuestion) {
            ASSERT_EQ(boxes().size(), boxesBefore + 1);
            EXPECT_EQ(boxes().back().answer, pf::ID_CANCEL);
        }
        // A message left over here, above all a quit, would end the next case's loop too early.
        EXPECT_EQ(pf::headless::pendingMessages(), 0u);
    }
}

TEST_F(Frame, EscapeQuestionEndsTheLoopOnYes) {
    pf::headless::scriptBoxAnswers({pf::ID_YES});
    pf::headless::postMessage(pf::MSG_KEYDOWN, 0x1B, 0);
    EXPECT_EQ(runFrameLoop(app), 0);  // a normal end, not the Escape key's code
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "Game Paused");
    EXPECT_EQ(boxes()[0].text, "Are you sure you want to quit?");
}

TEST(ProgramEntry, FailuresEndWithAFailedExitCode) {
    // An error raised while the application is being made must be caught by WinMain and turned
    // into exit code 1, with no box shown.
    test::gMakeApplication = []() -> GLApp* { raiseError("no application"); };
    EXPECT_EQ(WinMain(""), 1);
    EXPECT_TRUE(boxes().empty());
    test::gMakeApplication = []() -> GLApp* { return nullptr; };
    EXPECT_EQ(WinMain(""), 1);

    // A window that cannot be made: its box, the tear-down, a failed exit.
    pf::headless::failAt(pf::headless::Fail::CreateContext);
    test::TestApp* made = nullptr;
    test::gMakeApplication = [&]() -> GLApp* { return made = new test::TestApp; };
    // The answer is scripted first, as the box opens inside WinMain.
    pf::headless::scriptBoxAnswers({pf::ID_OK});
    EXPECT_EQ(WinMain(""), 1);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "ERROR");
    EXPECT_EQ(boxes()[0].text, "Can't Create A GL Rendering Context");
    EXPECT_EQ(boxes()[0].flags, unsigned(pf::BOX_OK | pf::BOX_ICONSTOP));
    EXPECT_FALSE(boxes()[0].owned);
    // A failed start must leave neither the window class nor a window behind.
    EXPECT_FALSE(pf::isWindowClassRegistered("GLWin"));
    EXPECT_EQ(pf::headless::window(), nullptr);

    // The display defaults reach the window, over whatever the application
    // held; the frame runs until the quit message.
    struct Display {
        int width, height, displayWidth, displayHeight, colourBits, depthBits, stencilBits, refreshRate, fullscreen,
            vsync;
        bool operator==(const Display& o) const {
            return width == o.width && height == o.height && displayWidth == o.displayWidth &&
                   displayHeight == o.displayHeight && colourBits == o.colourBits && depthBits == o.depthBits &&
                   stencilBits == o.stencilBits && refreshRate == o.refreshRate && fullscreen == o.fullscreen &&
                   vsync == o.vsync;
        }
    };
    // Copies the settings at the moment initScene() runs, so the test sees what WinMain made of
    // the values set by the factory below.
    struct DisplayApp : test::TestApp {
        Display* seen = nullptr;
        bool initScene() override {
            *seen = {width,     height,      displayWidth, displayHeight,   colourBits,
                     depthBits, stencilBits, refreshRate,  int(fullscreen), int(vsync)};
            return test::TestApp::initScene();
        }
    };
    // Static, so the lambda below can use it without a capture and it can still be read after
    // WinMain has returned.
    static Display seen;
    seen = {};
    pf::headless::failAt(pf::headless::Fail::None);
    // Already queued when the loop starts, so the run ends by itself with code 0.
    pf::headless::postMessage(pf::MSG_QUIT, 0, 0);
    pf::headless::setSwapIntervalSupported(true);  // else start-up itself sets vsync
    test::gMakeApplication = []() -> GLApp* {
        auto* a = new DisplayApp;
        a->seen = &seen;
        // Each of the ten values differs from the default expected below, so a setting that
        // WinMain did not overwrite would show.
        a->width = a->displayWidth = 1024;
        a->height = a->displayHeight = 768;
        a->colourBits = a->depthBits = 32;
        a->stencilBits = 8;
        a->refreshRate = 75;
        a->fullscreen = a->vsync = 1;
        a->log.add("made");
        return a;
    };
    EXPECT_EQ(WinMain(""), 0);
    // Cleared so that later code does not get this application by accident.
    test::gMakeApplication = nullptr;
    pf::headless::setSwapIntervalSupported(false);
    EXPECT_TRUE(seen == (Display{640, 480, 640, 480, 16, 16, 0, 0, 0, 0}))
        << seen.width << "x" << seen.height << " colour " << seen.colourBits << " depth " << seen.depthBits
        << " stencil " << seen.stencilBits << " refresh " << seen.refreshRate << " fullscreen " << seen.fullscreen
        << " vsync " << seen.vsync;
}
