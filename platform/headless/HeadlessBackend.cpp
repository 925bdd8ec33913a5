// The headless backend: an OSMesa context of the window's size, a message queue
// the test fills, scripted message boxes and dialogs, and clocks the test steps.
#include <GL/osmesa.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/BoxEcho.h"
#include "platform/Dialog.h"
#include "platform/DialogHandles.h"
#include "platform/Display.h"
#include "platform/Gamma.h"
#include "platform/Headless.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/QuitSignal.h"
#include "platform/Timing.h"
#include "platform/Window.h"

namespace pf {

// Serves as a window, a dialog or a dialog's control; sendMessage tells them apart by parentDialog
// and dialogProc. A control belongs to its dialog's controls list, so its handle dies with the
// dialog.
struct WindowRecord {
    std::string title;
    WindowProc proc = nullptr;
    DialogProc dialogProc = nullptr;  // set for dialogs
    int width = 0, height = 0;
    int minWidth = 0, minHeight = 0;
    bool shown = false;
    // Dialog state.
    DialogRecord* dialog = nullptr;                       // set for dialogs
    std::vector<std::unique_ptr<WindowRecord>> controls;  // of a dialog, in template order
    WindowRecord* parentDialog = nullptr;                 // set for controls
    int controlId = 0;
};

// Carries the pixel format from choosePixelFormat and setPixelFormat to createContext, which also
// reads the size through window; the window must still exist then.
struct DeviceRecord {
    WindowRecord* window = nullptr;
    int format = 0;
    PixelFormatRequest request;
};

// The OSMesa context together with the memory it draws into, four bytes per pixel. OSMesa keeps
// the buffer's address while the context is current, so the vector must not be resized or freed
// during that time.
struct ContextRecord {
    OSMesaContext mesa = nullptr;
    std::vector<uint8_t> buffer;
    int width = 0, height = 0;
};

namespace {

struct ClassRecord {
    WindowProc proc;
};

// Everything the backend knows, shared by the platform calls and the test controls. A field added
// here also needs a line in reset, or its value carries over from one test to the next.
struct State {
    std::map<std::string, ClassRecord> classes;
    WindowRecord* window = nullptr;
    DeviceRecord* device = nullptr;
    ContextRecord* current = nullptr;
    MessageQueue queue;
    // Answers are taken from the front, one for each box that opens while no quit waits.
    std::deque<int> boxAnswers;
    std::vector<headless::BoxRecord> boxes;
    std::function<void(const headless::BoxRecord&)> unscripted;
    std::function<void(WindowHandle)> dialogScript;
    int64_t counter = 0;
    int64_t frequency = 1000000;
    int64_t wallClock = 0;
    // Sum of the requested sleeps. Sleeping moves neither counter nor wallClock.
    unsigned slept = 0;
    int cursor = 0;
    int cursorX = 0, cursorY = 0;
    int swaps = 0;
    int emptyWaits = 0;
    bool swapInterval = false;
    headless::Fail fail = headless::Fail::None;
    // Holds meaningful values only while rampSet is true; getGammaRamp makes up an identity ramp
    // otherwise.
    uint16_t ramp[3][256];
    bool rampSet = false;
    // What the ramp does to a byte of the picture (its high byte), and whether that
    // is nothing at all: the ramp at gamma 1 leaves every byte as it is, and the
    // swap then need not touch the picture.
    uint8_t rampBytes[3][256];
    // Red and green of a pixel through the ramp at once, indexed by the pixel's first
    // two bytes: one look-up in place of two for most of the picture.
    std::vector<uint16_t> rampRedGreen;
    bool rampChangesPicture = false;
    int rampedSwaps = 0;
    std::vector<DisplayMode> displayModes;
};

State& state() {
    static State s;
    return s;
}

// Multiplying by 257 repeats the byte in both halves: 128 becomes 0x8080 and 255 becomes 0xFFFF.
// The high byte is therefore the index itself, which setGammaRamp counts as no change.
void identityRamp(uint16_t ramp[3][256]) {
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) ramp[c][i] = uint16_t(i * 257);
}

// Ends the process, so a box the test did not expect cannot pass unnoticed. A handler set with
// setUnscriptedBoxHandler takes its place.
void defaultUnscripted(const headless::BoxRecord& box) {
    std::fprintf(stderr, "headless: message box with no scripted answer: [%s] %s\n", box.caption.c_str(),
                 box.text.c_str());
    std::abort();
}

// One step can be set to fail at a time, and it keeps failing until failAt names another or reset
// clears it.
bool failing(headless::Fail step) { return state().fail == step; }

}  // namespace

// ---- window ---------------------------------------------------------------

bool registerWindowClass(const char* className, WindowProc proc, int) {
    if (failing(headless::Fail::RegisterClass) || !className) return false;
    auto& classes = state().classes;
    // A second registration under the same name is refused and the first procedure stays.
    if (classes.count(className)) return false;
    classes[className] = {proc};
    return true;
}

bool unregisterWindowClass(const char* className) { return className && state().classes.erase(className) > 0; }

bool isWindowClassRegistered(const char* className) { return className && state().classes.count(className) > 0; }

// Returns null while another window exists. The procedure's answer to the create message is not
// looked at.
WindowHandle createWindow(const char* className, const char* title, int width, int height, bool, void* createParam) {
    State& s = state();
    if (failing(headless::Fail::CreateWindow) || !className) return nullptr;
    auto it = s.classes.find(className);
    if (it == s.classes.end() || s.window) return nullptr;
    auto* w = new WindowRecord;
    w->title = title ? title : "";
    w->proc = it->second.proc;
    // A size below 1 becomes 1, so the context made from it has at least one pixel.
    w->width = width < 1 ? 1 : width;
    w->height = height < 1 ? 1 : height;
    // Set before the create message, so that calls the procedure makes from inside it, such as
    // activeWindow, already find the window.
    s.window = w;
    catchQuitSignals();
    if (w->proc) w->proc(w, MSG_CREATE, 0, LParam(createParam));
    return w;
}

bool destroyWindow(WindowHandle window) {
    State& s = state();
    if (!window || window != s.window) return false;
    // The procedure still sees a live, current window during the destroy message; the pointer is
    // cleared and the memory freed afterwards.
    if (window->proc) window->proc(window, MSG_DESTROY, 0, 0);
    s.window = nullptr;
    delete window;
    return true;
}

void setMinimumClientSize(WindowHandle window, int width, int height) {
    if (!window || window != state().window) return;
    // Negative bounds count as 0, which means no bound.
    window->minWidth = width < 0 ? 0 : width;
    window->minHeight = height < 0 ? 0 : height;
}

void showWindow(WindowHandle window) {
    if (!window || window->shown) return;
    // Set before the messages go out, so a showWindow call from inside the procedure returns at
    // once and the messages are sent once per window.
    window->shown = true;
    if (window->proc) {
        window->proc(window, MSG_ACTIVATE, makeWParam(WA_ACTIVE, 0), 0);
        window->proc(window, MSG_SIZE, SIZE_MAXIMIZED, makeLParam(window->width, window->height));
    }
}

void setForegroundWindow(WindowHandle) {}
void setFocus(WindowHandle) {}
WindowHandle activeWindow() { return state().window; }

DeviceContext getDeviceContext(WindowHandle window) {
    State& s = state();
    // One device context exists at a time; a second request gets null until the first is released.
    if (failing(headless::Fail::GetDC) || !window || s.device) return nullptr;
    s.device = new DeviceRecord;
    s.device->window = window;
    return s.device;
}

bool releaseDeviceContext(WindowHandle, DeviceContext dc) {
    State& s = state();
    if (!dc || dc != s.device) return false;
    delete dc;
    s.device = nullptr;
    return true;
}

// The one format is number 1. The request is kept on the device context because createContext, not
// this call, is what acts on it.
int choosePixelFormat(DeviceContext dc, const PixelFormatRequest& request) {
    if (failing(headless::Fail::ChooseFormat) || !dc) return 0;
    dc->request = request;
    return 1;
}

// The format stored here is what createContext requires, so the order is choose, set, create.
bool setPixelFormat(DeviceContext dc, int format) {
    if (failing(headless::Fail::SetFormat) || !dc || format <= 0) return false;
    dc->format = format;
    return true;
}

// Asks OpenGL about the current context, so makeCurrent has to come first; without a current
// context the result is all zeros.
PixelFormatInfo describePixelFormat(DeviceContext dc) {
    PixelFormatInfo info;
    if (!dc || !state().current) return info;
    GLint v = 0;
    glGetIntegerv(GL_RED_BITS, &v), info.redBits = v;
    glGetIntegerv(GL_GREEN_BITS, &v), info.greenBits = v;
    glGetIntegerv(GL_BLUE_BITS, &v), info.blueBits = v;
    glGetIntegerv(GL_ALPHA_BITS, &v), info.alphaBits = v;
    glGetIntegerv(GL_DEPTH_BITS, &v), info.depthBits = v;
    glGetIntegerv(GL_STENCIL_BITS, &v), info.stencilBits = v;
    // Stated rather than queried: drawing goes to one memory buffer, and swapBuffers marks the end
    // of a picture.
    info.doubleBuffer = true;
    return info;
}

// Needs a device context whose format has been set. The picture's size is taken from the window
// here and stays fixed for the life of the context.
GLContext createContext(DeviceContext dc) {
    if (failing(headless::Fail::CreateContext) || !dc || !dc->format) return nullptr;
    // A depth buffer of at least 16 bits and the stencil asked for; the driver may give more.
    int depth = dc->request.depthBits > 0 ? dc->request.depthBits : 16;
    // Requests are held to at most 24 bits: 32 becomes 24, while 16 stays as it is.
    if (depth > 24) depth = 24;
    // A stencil request of any positive size becomes 8 bits.
    int stencil = dc->request.stencilBits > 0 ? 8 : 0;
    // Pairs of name and value; the single 0 at the end closes the list.
    const int attribs[] = {OSMESA_FORMAT,
                           OSMESA_RGBA,
                           OSMESA_DEPTH_BITS,
                           depth,
                           OSMESA_STENCIL_BITS,
                           stencil,
                           OSMESA_ACCUM_BITS,
                           0,
                           OSMESA_PROFILE,
                           OSMESA_COMPAT_PROFILE,
                           0};
    OSMesaContext mesa = OSMesaCreateContextAttribs(attribs, nullptr);
    // A second try through the older call, with the same depth and stencil sizes, when the
    // attribute list yields no context.
    if (!mesa) mesa = OSMesaCreateContextExt(OSMESA_RGBA, depth, stencil, 0, nullptr);
    if (!mesa) return nullptr;
    auto* c = new ContextRecord;
    c->mesa = mesa;
    c->width = dc->window->width;
    c->height = dc->window->height;
    // Four bytes per pixel, cleared: 640 x 480 takes 1,228,800 bytes. The size_t factors keep the
    // product from overflowing int.
    c->buffer.assign(size_t(c->width) * size_t(c->height) * 4, 0);
    return c;
}

bool makeCurrent(DeviceContext dc, GLContext context) {
    State& s = state();
    // Releasing comes before the scripted failure and the device check, so teardown works without
    // a device context and while MakeCurrent is set to fail.
    if (!context) {
        if (s.current) OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
        s.current = nullptr;
        return true;
    }
    if (failing(headless::Fail::MakeCurrent) || !dc) return false;
    if (!OSMesaMakeCurrent(context->mesa, context->buffer.data(), GL_UNSIGNED_BYTE, context->width, context->height))
        return false;
    // Recorded after OSMesa has accepted the context, so a failure leaves the previous one noted
    // as current.
    s.current = context;
    return true;
}

bool deleteContext(GLContext context) {
    State& s = state();
    if (!context) return false;
    // Released before it is destroyed; otherwise the current pointer would go on naming freed
    // memory, which swapBuffers and colourBuffer read.
    if (s.current == context) makeCurrent(nullptr, nullptr);
    OSMesaDestroyContext(context->mesa);
    delete context;
    return true;
}

bool swapBuffers(DeviceContext dc) {
    State& s = state();
    if (!dc || !s.current) return false;
    // Drawing may still be pending; finishing it puts the picture in the buffer before the ramp or
    // the test reads it.
    glFinish();
    if (s.rampChangesPicture) {
        // The picture the user would see goes through the ramp.
        const uint16_t* redGreen = s.rampRedGreen.data();
        const uint8_t* blue = s.rampBytes[2];
        uint8_t* p = s.current->buffer.data();
        const size_t n = size_t(s.current->width) * size_t(s.current->height);
        for (size_t i = 0; i < n; ++i, p += 4) {
            // Red is the low byte of the index and green the high one: red 0x10 and green 0x20
            // look up entry 0x2010. The result is packed the same way.
            const uint16_t mapped = redGreen[p[0] | p[1] << 8];
            p[0] = uint8_t(mapped);
            p[1] = uint8_t(mapped >> 8);
            // Blue has its own table and alpha is left as drawn. The mapped bytes replace the
            // drawn ones in the buffer, so colourBuffer shows the picture after the ramp.
            p[2] = blue[p[2]];
        }
        ++s.rampedSwaps;
    }
    ++s.swaps;
    return true;
}

void* getProcAddress(const char* name) {
    if (!name) return nullptr;
    return reinterpret_cast<void*>(OSMesaGetProcAddress(name));
}

// The interval itself is not kept; the answer is the flag that setSwapIntervalSupported sets.
bool setSwapInterval(int) { return state().swapInterval; }
bool hasSwapInterval() { return state().swapInterval; }

// ---- messages -------------------------------------------------------------

bool peekMessage(Message& out) {
    State& s = state();
    // Done before taking, so that a signal caught since the last call can come out as a message in
    // this one.
    s.queue.postCaughtSignal();
    return s.queue.take(out);
}

// Only the test fills the queue: an empty one stays empty, so the wait returns at once.
bool waitMessage(unsigned) {
    State& s = state();
    s.queue.postCaughtSignal();
    // Counts the waits that found nothing, which a test reads through emptyMessageWaits.
    if (s.queue.empty()) ++s.emptyWaits;
    return !s.queue.empty();
}

void translateMessage(const Message&) {}

LResult dispatchMessage(const Message& message) {
    // A message without a window goes to the current one. With no window at all the message is
    // dropped and the result is 0.
    WindowHandle w = message.window ? message.window : state().window;
    if (!w || !w->proc) return 0;
    return w->proc(w, message.kind, message.wParam, message.lParam);
}

void postQuitMessage(int exitCode) { state().queue.postQuit(exitCode); }

bool quitPosted() { return state().queue.quitWaiting(); }

LResult defWindowProc(WindowHandle, uint32_t, WParam, LParam) { return 0; }

// Returns the counter after the change: from 0, one hide gives -1 and the next show gives 0 again.
int showCursor(bool show) { return show ? ++state().cursor : --state().cursor; }

void setCursorClientPos(WindowHandle, int x, int y) {
    state().cursorX = x;
    state().cursorY = y;
}

short getKeyState(int virtualKey) { return state().queue.keyStateWord(virtualKey); }

// ---- gamma ----------------------------------------------------------------

bool getGammaRamp(DeviceContext dc, GammaRamp ramp) {
    if (!dc) return false;
    State& s = state();
    if (s.rampSet)
        std::memcpy(ramp, s.ramp, sizeof s.ramp);
    else
        identityRamp(ramp);
    return true;
}

bool setGammaRamp(DeviceContext dc, const GammaRamp ramp) {
    if (!dc) return false;
    State& s = state();
    // The size comes from the state's own array, 3 * 256 * 2 = 1536 bytes, because the parameter
    // is a mere pointer here.
    std::memcpy(s.ramp, ramp, sizeof s.ramp);
    s.rampSet = true;
    s.rampChangesPicture = false;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) {
            // The picture has 8 bits per colour, so the high byte decides. At index 128 the value
            // 0x80FF changes nothing, while 0x8FFF maps 128 to 143 and switches the ramp on.
            s.rampBytes[c][i] = uint8_t(ramp[c][i] >> 8);
            s.rampChangesPicture |= s.rampBytes[c][i] != i;
        }
    // The 65536 entries are filled when the ramp has an effect. Otherwise an older table may stay
    // behind, which swapBuffers does not read while the flag is false.
    if (s.rampChangesPicture) {
        s.rampRedGreen.resize(65536);
        for (int g = 0; g < 256; ++g)
            for (int r = 0; r < 256; ++r)
                s.rampRedGreen[size_t(r | g << 8)] = uint16_t(s.rampBytes[0][r] | s.rampBytes[1][g] << 8);
    }
    return true;
}

// ---- message boxes --------------------------------------------------------

int messageBox(WindowHandle owner, const char* text, const char* caption, unsigned flags) {
    State& s = state();
    headless::BoxRecord box{caption ? caption : "", text ? text : "", flags, owner != nullptr, ID_CANCEL};
    echoBox(box.caption.c_str(), box.text.c_str());
    // As on the screen: a quit waiting ends the box at once, and no scripted answer is used.
    if (quitPosted()) {
        // The answer depends on the flags, since boxes with different buttons end differently on
        // Escape.
        box.answer = escapeAnswer(flags);
        s.boxes.push_back(box);
        return box.answer;
    }
    if (s.boxAnswers.empty()) {
        // Recorded before the handler runs, so the handler finds this box in boxes(). If the
        // handler returns, the answer is ID_CANCEL.
        s.boxes.push_back(box);
        (s.unscripted ? s.unscripted : defaultUnscripted)(box);
        return ID_CANCEL;
    }
    box.answer = s.boxAnswers.front();
    s.boxAnswers.pop_front();
    s.boxes.push_back(box);
    return box.answer;
}

// ---- dialogs --------------------------------------------------------------

namespace detail {
DialogRecord* dialogOf(WindowHandle dialog) { return dialog ? dialog->dialog : nullptr; }
// An index past the last control, or a null dialog, gives null. The handle is borrowed from the
// dialog, which keeps ownership.
WindowHandle controlHandle(WindowHandle dialog, size_t index) {
    return dialog && index < dialog->controls.size() ? dialog->controls[index].get() : nullptr;
}
}  // namespace detail

// Runs the test's script where a user would act. The script stays installed, so a later dialog
// runs it again until it is replaced or reset.
intptr_t dialogBox(int templateId, WindowHandle, DialogProc proc, LParam param) {
    return detail::runDialog<WindowRecord>(templateId, proc, param, [](WindowHandle dialog, DialogRecord& record) {
        if (state().dialogScript && !quitPosted()) {
            // Runs a copy, because the script may call scriptDialog, and replacing the stored
            // function while it runs would destroy it under itself.
            auto script = state().dialogScript;
            script(dialog);
        }
        // A script that leaves the dialog open, or a quit waiting, closes it as Escape would.
        if (!record.ended()) sendDialogCommand(dialog, ID_CANCEL, BN_CLICKED);
    });
}

// Calls the procedure directly, past the queue. A control has no procedure of its own: its message
// goes to the parent dialog's record under the control's id.
LResult sendMessage(WindowHandle window, uint32_t kind, WParam wParam, LParam lParam) {
    if (!window) return 0;
    if (window->parentDialog) return window->parentDialog->dialog->itemMessage(window->controlId, kind, wParam, lParam);
    if (window->dialogProc) return window->dialogProc(window, kind, wParam, lParam);
    if (window->proc) return window->proc(window, kind, wParam, lParam);
    return 0;
}

// ---- display modes --------------------------------------------------------

bool enumDisplayMode(int index, DisplayMode& out) {
    const std::vector<DisplayMode>& modes = state().displayModes;
    if (index < 0 || size_t(index) >= modes.size()) return false;
    out = modes[size_t(index)];
    return true;
}

// ---- timing ---------------------------------------------------------------

int64_t queryPerformanceCounter() { return state().counter; }
int64_t queryPerformanceFrequency() { return state().frequency; }
void sleepMilliseconds(unsigned ms) { state().slept += ms; }
int64_t wallClockSeconds() { return state().wallClock; }

// ---- test controls --------------------------------------------------------

namespace headless {

// Puts the shared state back to its defaults between tests. Windows, devices and contexts still
// open are forgotten, not freed.
void reset() {
    State& s = state();
    // Goes through makeCurrent so that OSMesa lets go of the buffer too, not just the state's
    // pointer.
    if (s.current) makeCurrent(nullptr, nullptr);
    s.classes.clear();
    s.window = nullptr;  // a test that leaks its window leaks it here, not into the next test
    s.device = nullptr;
    s.queue.messages.clear();
    s.boxAnswers.clear();
    s.boxes.clear();
    s.unscripted = nullptr;
    s.dialogScript = nullptr;
    s.counter = 0;
    s.frequency = 1000000;
    s.wallClock = 0;
    s.slept = 0;
    s.cursor = 0;
    s.cursorX = s.cursorY = 0;
    s.swaps = 0;
    s.emptyWaits = 0;
    takeQuitSignal();  // a signal one test raised is not the next one's
    s.swapInterval = false;
    s.fail = Fail::None;
    s.displayModes.clear();
    s.rampSet = false;
    // Enough to switch the ramp off: its tables keep their old contents but are not read while
    // this is false.
    s.rampChangesPicture = false;
    s.rampedSwaps = 0;
    s.queue.releaseKeys();
}

WindowHandle window() { return state().window; }

// The message is addressed to the window that exists now. Posted with none, it carries a null
// window, which dispatchMessage resolves at delivery.
void postMessage(uint32_t kind, WParam wParam, LParam lParam) {
    state().queue.post({state().window, kind, wParam, lParam});
}

size_t pendingMessages() { return state().queue.size(); }
int emptyMessageWaits() { return state().emptyWaits; }

// Adds behind the answers still waiting, so several calls build one sequence.
void scriptBoxAnswers(const std::vector<int>& answers) {
    state().boxAnswers.insert(state().boxAnswers.end(), answers.begin(), answers.end());
}
const std::vector<BoxRecord>& boxes() { return state().boxes; }
void setUnscriptedBoxHandler(std::function<void(const BoxRecord&)> handler) { state().unscripted = std::move(handler); }
void scriptDialog(std::function<void(WindowHandle)> script) { state().dialogScript = std::move(script); }
bool pressDialogItem(WindowHandle dialog, int id) { return pressDialogControl(dialog, id); }
bool pressDialogKey(WindowHandle dialog, int virtualKey, bool shift) {
    // The qualifier is needed: an unqualified name would find this function and call it without
    // end.
    return pf::pressDialogKey(dialog, virtualKey, shift);
}
int focusedDialogItem(WindowHandle dialog) {
    const DialogRecord* d = detail::dialogOf(dialog);
    const int focus = d ? d->focus() : -1;
    // Returns 0 both for a null dialog and for one in which no control has the focus.
    return focus < 0 ? 0 : d->layout().controls[size_t(focus)].id;
}

// Values below 1 become 1, so code that divides by the frequency never meets zero.
void setPerformanceFrequency(int64_t ticksPerSecond) { state().frequency = ticksPerSecond > 0 ? ticksPerSecond : 1; }
void advanceCounter(int64_t ticks) { state().counter += ticks; }
// Uses the frequency in force now, so set that first. Adding 0.5 rounds a positive step to the
// nearest tick: 0.0000016 seconds at 1,000,000 ticks is 1.6 and becomes 2.
void advanceSeconds(double seconds) { state().counter += int64_t(seconds * double(state().frequency) + 0.5); }
void advanceWallClock(int64_t seconds) { state().wallClock += seconds; }
unsigned totalSleptMilliseconds() { return state().slept; }

int cursorCounter() { return state().cursor; }
void cursorClientPos(int& x, int& y) {
    x = state().cursorX;
    y = state().cursorY;
}
int swapCount() { return state().swaps; }
int rampedSwapCount() { return state().rampedSwaps; }

// False means that no window exists; both sizes are then 0, the same as for a window without a
// bound.
bool minimumClientSize(int& width, int& height) {
    const WindowRecord* w = state().window;
    width = w ? w->minWidth : 0;
    height = w ? w->minHeight : 0;
    return w != nullptr;
}
bool swapIntervalSupported() { return state().swapInterval; }
void setSwapIntervalSupported(bool supported) { state().swapInterval = supported; }
void failAt(Fail step) { state().fail = step; }
void setDisplayModes(const std::vector<DisplayMode>& modes) { state().displayModes = modes; }

// Borrowed from the current context and valid until that context is deleted. Pixels are RGBA, four
// bytes each, with the bottom row first as OSMesa lays them out. Without a current context the
// result is null and both sizes are 0.
const uint8_t* colourBuffer(int& width, int& height) {
    ContextRecord* c = state().current;
    if (!c) {
        width = height = 0;
        return nullptr;
    }
    width = c->width;
    height = c->height;
    return c->buffer.data();
}

}  // namespace headless
}  // namespace pf
