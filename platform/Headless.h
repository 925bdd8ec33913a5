// Controls of the headless backend, for tests: the test fills the message
// queue, scripts the answers of message boxes and dialogs, and steps the clocks.
// Only the headless backend provides these.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "platform/Display.h"
#include "platform/Messages.h"

namespace pf::headless {

// Puts everything back as at program start: no window, empty queue, no boxes,
// clocks at 0, identity gamma, cursor counter 0.
void reset();

// The one window, or null.
WindowHandle window();
void postMessage(uint32_t kind, WParam wParam, LParam lParam);
size_t pendingMessages();
// How often waitMessage found the queue empty and would have slept.
int emptyMessageWaits();

struct BoxRecord {
    std::string caption;
    std::string text;
    unsigned flags;  // buttons | icon, as passed
    bool owned;      // an owner window was given
    int answer;
};
// The next boxes are answered with these, in order. A box or dialog opened
// while a quit message waits is answered as Escape would, unscripted.
void scriptBoxAnswers(const std::vector<int>& answers);
const std::vector<BoxRecord>& boxes();
// Called for a box with no scripted answer (it then answers Cancel). The
// default prints the box and aborts, so a forgotten answer fails loudly.
void setUnscriptedBoxHandler(std::function<void(const BoxRecord&)> handler);

// A dialog run by dialogBox (built from its template) calls this once its
// procedure has handled the initialisation message. The script clicks controls
// with pressDialogItem or sends commands with sendMessage; a dialog still open
// afterwards gets the Escape command (2).
void scriptDialog(std::function<void(WindowHandle dialog)> script);
// Clicks a control as the user would (an automatic radio button or check box
// checks itself) and sends its command; false when the dialog has no such id.
bool pressDialogItem(WindowHandle dialog, int id);
// A key pressed in the dialog as the user would press it (Tab, the arrows,
// Space, Enter, Escape); false for a key a dialog ignores.
bool pressDialogKey(WindowHandle dialog, int virtualKey, bool shift = false);
// The control the keys work on, by id (0 when none takes the focus).
int focusedDialogItem(WindowHandle dialog);

// Clocks.
void setPerformanceFrequency(int64_t ticksPerSecond);
void advanceCounter(int64_t ticks);
void advanceSeconds(double seconds);  // the counter, by the frequency
void advanceWallClock(int64_t seconds);
unsigned totalSleptMilliseconds();

// Window state seen by the tests.
int cursorCounter();
void cursorClientPos(int& x, int& y);
int swapCount();
// The swaps whose picture the gamma ramp changed (a ramp that leaves every byte as it
// is, as at gamma 1, is not applied).
int rampedSwapCount();
// The bound setMinimumClientSize gave the window (recorded; the headless window keeps its size).
bool minimumClientSize(int& width, int& height);
bool swapIntervalSupported();
void setSwapIntervalSupported(bool supported);

// Context creation can be made to fail, to reach the engine's failure paths.
enum class Fail { None, RegisterClass, CreateWindow, GetDC, ChooseFormat, SetFormat, CreateContext, MakeCurrent };
void failAt(Fail step);

// The modes the primary display offers, in enumeration order (none after reset).
void setDisplayModes(const std::vector<DisplayMode>& modes);

// The colour buffer of the current context: RGBA bytes, bottom row first.
const uint8_t* colourBuffer(int& width, int& height);

}  // namespace pf::headless
