// An interrupt or a termination while a box or a dialog is open, on a real X
// server (Xvfb): the box is answered as Escape would answer it, within a
// second, and the quit waits for the program's loop with the signal's exit
// code; SDL's own box, which waits for its buttons alone, lets the signal end
// the program, and the box goes with it.
#include <gtest/gtest.h>

#include <SDL.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "platform/Dialog.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
// A box held open by a signal would never end; the bound only has to tell
// that from a prompt end (well under a second alone, slower on a loaded
// machine and under the sanitizers, whose exit checks take their time).
constexpr auto kPromptEnd = std::chrono::seconds(5);

// As the engine's window procedure: closing the window posts the quit.
pf::LResult quittingProc(pf::WindowHandle, uint32_t kind, pf::WParam, pf::LParam) {
    if (kind == pf::MSG_CLOSE) pf::postQuitMessage(0);
    return 0;
}

intptr_t cancellingProc(pf::WindowHandle dialog, uint32_t kind, pf::WParam wParam, pf::LParam) {
    if (kind == pf::MSG_COMMAND && (pf::lowWord(wParam) == 1 || pf::lowWord(wParam) == 2))
        pf::endDialog(dialog, intptr_t(pf::lowWord(wParam)));
    return kind == pf::MSG_INITDIALOG || kind == pf::MSG_COMMAND;
}

// The signal comes from outside, a while after the box opened.
class LateSignal {
public:
    explicit LateSignal(int signal)
        : thread_([this, signal] {
              std::this_thread::sleep_for(400ms);
              sent_ = Clock::now();
              ::kill(::getpid(), signal);
          }) {}
    // When it was sent; the thread is done.
    Clock::time_point sent() {
        if (thread_.joinable()) thread_.join();
        return sent_;
    }
    ~LateSignal() {
        if (thread_.joinable()) thread_.join();
    }

private:
    Clock::time_point sent_;
    std::thread thread_;
};

// The quit carries the code a shell gives a program the signal ended.
void takeTheQuit(int signal) {
    pf::Message m;
    int quits = 0;
    while (pf::peekMessage(m)) {
        if (m.kind != pf::MSG_QUIT || ++quits > 1) continue;
        EXPECT_EQ(int(m.wParam), 128 + signal);
    }
    EXPECT_GE(quits, 1) << "the quit waits for the program's loop";
}

struct SignalCase {
    const char* name;
    int signal;
    bool inWindow;  // else the dialog has no game window and opens its own
    bool dialog;    // else a message box
    intptr_t answer;
};

class SdlSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SdlSignal, AnswersTheOpenBoxAsEscapeWithinASecond) {
    const SignalCase& c = GetParam();
    pf::WindowHandle window = nullptr;
    pf::DeviceContext dc = nullptr;
    pf::GLContext context = nullptr;
    if (c.inWindow) {
        ASSERT_TRUE(pf::registerWindowClass("signal", quittingProc, 1));
        window = pf::createWindow("signal", "Sallowmere test", 320, 240, false, nullptr);
        ASSERT_NE(window, nullptr) << "no display: run under xvfb-run";
        dc = pf::getDeviceContext(window);
        ASSERT_TRUE(pf::setPixelFormat(dc, pf::choosePixelFormat(dc, pf::PixelFormatRequest())));
        context = pf::createContext(dc);
        ASSERT_TRUE(pf::makeCurrent(dc, context));
        pf::showWindow(window);
        pf::Message m;
        while (pf::peekMessage(m)) pf::dispatchMessage(m);
    } else {
        // As the program starts SDL: the signals are the backend's to catch.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    LateSignal late(c.signal);
    const intptr_t answer = c.dialog ? pf::dialogBox(500, window, cancellingProc, 0)
                                     : pf::messageBox(window, "Are you sure you want to quit?", "Game Paused",
                                                      pf::BOX_YESNOCANCEL | pf::BOX_ICONQUESTION);
    const Clock::time_point answered = Clock::now();
    EXPECT_EQ(answer, c.answer);
    EXPECT_LT(answered - late.sent(), kPromptEnd);
    takeTheQuit(c.signal);
    if (context) {
        pf::makeCurrent(nullptr, nullptr);
        pf::deleteContext(context);
    }
    if (dc) pf::releaseDeviceContext(window, dc);
    if (window) pf::destroyWindow(window);
    pf::unregisterWindowClass("signal");
    if (!c.inWindow) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

INSTANTIATE_TEST_SUITE_P(Cases, SdlSignal,
                         ::testing::Values(SignalCase{"TermDuringTheQuestion", SIGTERM, true, false, pf::ID_CANCEL},
                                           SignalCase{"IntDuringTheQuestion", SIGINT, true, false, pf::ID_CANCEL},
                                           SignalCase{"TermDuringTheDialog", SIGTERM, true, true, 2},
                                           SignalCase{"IntDuringAnOwnerlessDialog", SIGINT, false, true, 2}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// Run in a child process by the test below: SDL's video and events started as
// the program has them, then SDL's own box, with no window to draw one in.
TEST(SdlSignalChild, DISABLED_ShowsSdlsOwnBox) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    pf::messageBox(nullptr, "Can't Find A Suitable PixelFormat", "ERROR", pf::BOX_OK | pf::BOX_ICONSTOP);
    std::_Exit(3);  // answered: the signal did not end it
}

// Whatever the program started that outlives it comes to this process (a
// subreaper while it lives) instead of to init, where no one would see it.
class Subreaper {
public:
    Subreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~Subreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
    Subreaper(const Subreaper&) = delete;
    Subreaper& operator=(const Subreaper&) = delete;

    // Waits until no process of ours is left; those still there at the
    // deadline are killed and counted.
    static int leftAfter(Clock::duration limit) {
        const Clock::time_point end = Clock::now() + limit;
        for (;;) {
            const pid_t reaped = ::waitpid(-1, nullptr, WNOHANG);
            if (reaped < 0) return 0;  // none left
            if (reaped > 0) continue;
            if (Clock::now() > end) break;
            std::this_thread::sleep_for(20ms);
        }
        int left = 0;
        std::ifstream children("/proc/self/task/" + std::to_string(::gettid()) + "/children");
        for (pid_t pid = 0; children >> pid; ++left) ::kill(pid, SIGKILL);
        while (::waitpid(-1, nullptr, 0) > 0) {
        }
        return left;
    }
};

TEST(SdlSignalOwnBox, ATerminationEndsTheProgramWhileSdlsBoxIsOpen) {
    Subreaper subreaper;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (FILE* quiet = std::freopen("/dev/null", "w", stdout)) (void)quiet;
        ::execl("/proc/self/exe", "platform_sdl_tests", "--gtest_also_run_disabled_tests",
                "--gtest_filter=SdlSignalChild.DISABLED_ShowsSdlsOwnBox", static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    std::this_thread::sleep_for(1500ms);  // the box is up
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    const Clock::time_point sent = Clock::now();
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && Clock::now() - sent < 2 * kPromptEnd)
        std::this_thread::sleep_for(20ms);
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the program did not end while the box was open";
    }
    EXPECT_LT(Clock::now() - sent, kPromptEnd);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    // SDL draws its box from a process of its own: that goes with the program.
    EXPECT_EQ(Subreaper::leftAfter(kPromptEnd), 0) << "SDL's box outlived the program";
}

}  // namespace
