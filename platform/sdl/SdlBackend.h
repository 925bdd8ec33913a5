// The SDL2 backend's own records and the state its files share. Nothing
// outside platform/sdl/ includes this.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/DialogRecord.h"
#include "platform/Gamma.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

namespace pf {

struct WindowRecord {
    std::string title;
    WindowProc proc = nullptr;
    int iconResource = 0;
    bool maximized = false;           // asked for at creation
    int width = 0, height = 0;        // the restored size the engine asked for, in window units
    int minWidth = 0, minHeight = 0;  // the smallest client area, in drawable pixels
    SDL_Window* sdl = nullptr;        // made once the pixel format is chosen
    bool shown = false;
    // Dialogs and their controls.
    DialogRecord* dialog = nullptr;
    DialogProc dialogProc = nullptr;
    std::vector<std::unique_ptr<WindowRecord>> controls;
    WindowRecord* parentDialog = nullptr;
    int controlId = 0;
};

struct DeviceRecord {
    WindowRecord* window = nullptr;
    PixelFormatRequest request;
    int format = 0;
};

// What the context's driver offers the backend's own GL passes.
struct ContextCaps {
    bool multitexture = false;
    int textureUnits = 1;
    bool texture3D = false, cubeMap = false;
    bool bufferObjects = false;
    bool glslProgram = false;       // glUseProgram
    bool arbShaderObjects = false;  // glUseProgramObjectARB
    bool vertexProgram = false, fragmentProgram = false;
    int vertexAttribs = 0;
    bool fogCoordArrays = false;
    int maxTextureSize = 64;
    // Framebuffer objects with textures of any size: the frame can be drawn into one.
    // The entry points are the core (or ARB) ones, else the EXT ones.
    bool framebufferObject = false;
    bool framebufferObjectExt = false;
    bool packedDepthStencil = false;  // a depth and stencil renderbuffer in one
};

// A texture holding a picture of frameWidth x frameHeight at its bottom-left corner.
struct FrameTexture {
    unsigned name = 0;
    int textureWidth = 0, textureHeight = 0;
    int frameWidth = 0, frameHeight = 0;
};

// While a ramp is on, the engine draws its frame into this framebuffer object
// instead of the back buffer, with a depth and stencil buffer like the window's;
// the present step draws its texture through the ramp.
struct FrameTarget {
    unsigned framebuffer = 0, depthStencil = 0;
    FrameTexture colour;
    bool bound = false;   // the engine's drawing goes into it now
    bool broken = false;  // the driver refused it, or the window's buffers have no match: copy instead
};

struct ContextRecord {
    SDL_GLContext gl = nullptr;
    WindowRecord* window = nullptr;
    bool probed = false;  // caps and swap control read once it is first current
    bool swapControl = false;
    ContextCaps caps;
    // The picture on its way through the gamma ramp, and kept for the frames a modal box
    // draws: copied from the back buffer, or drawn by the engine into the target.
    FrameTexture copy;
    FrameTarget target;
    bool frameInTarget = false;    // the last frame shown is the target's, not the copy's
    bool frameBeforeRamp = false;  // the texture holds the engine's last frame, not yet through the ramp
    // The ramp as a 256-texel texture and the fragment program that looks the picture up in it.
    unsigned rampTexture = 0, rampProgram = 0;
    unsigned rampSerial = 0;  // the ramp the texture holds (0: none yet)
    bool rampBroken = false;  // the driver refused the program: no ramp in this context
    bool imgui = false;       // the box layer's GL objects live in this context
};

namespace sdl {

struct State {
    bool video = false;
    std::map<std::string, std::pair<WindowProc, int>> classes;  // procedure, icon resource
    WindowRecord* window = nullptr;
    DeviceRecord* device = nullptr;
    ContextRecord* current = nullptr;
    std::vector<ContextRecord*> contexts;
    MessageQueue queue;

    // Input as the translation sees it (ahead of the messages taken).
    uint8_t keyDown[256] = {};
    unsigned buttons = 0;  // MK_LBUTTON, MK_RBUTTON, MK_MBUTTON
    int cursorCounter = 0;
    bool relative = false;  // relative mouse mode in force
    bool focused = false;
    int cursorX = 0, cursorY = 0;  // the pointer in client coordinates
    // Where the window procedure believes the pointer is: the last mouse
    // message it took or the last warp. Relative motion is counted from here.
    int baseX = 0, baseY = 0;
    bool mouseTaken = false;  // a mouse message was taken since the last warp
    bool warpLast = false;    // the last mouse message queued is a warp's move
    int modalDepth = 0;
    // SDL's own box is up, shown from a process it forks, child of this one.
    bool ownBoxOpen = false;
    int ownBoxParent = 0;

    // What the window procedure was last told.
    int clientWidth = 0, clientHeight = 0;
    int sizeKind = -1;
    int activeSent = -1, minimizedSent = -1;

    uint16_t ramp[3][256] = {};
    bool rampIdentity = true;
    unsigned rampSerial = 1;  // counts the ramps set
};

State& state();
// Starts SDL's video and events once, for the process; false without a display.
bool startVideo();

// Events.
int virtualKeyFor(SDL_Keycode sym, SDL_Scancode scancode);
void translateEvent(const SDL_Event& event, std::vector<Message>& out);
// Moves every pending SDL event into the message queue; in relative mode a
// move merges into a move still waiting there, as the window procedure expects.
void pumpEvents();
// Appends a translated message to the queue, merging moves.
void queueMessage(const Message& m);
// Whether the message is one of the mouse's (a move or a button).
bool isMouseMessage(uint32_t kind);
// The messages the window procedure gets at once: size and activation as they change.
// The size is the window's real drawable size, and the kind what the window is
// now, or minimized when an event says so.
void sendSize(WindowRecord* window, bool minimized = false);
void sendActivate(WindowRecord* window, bool active, bool minimized);
// Relative mouse mode and the cursor, from the counter, focus and open boxes.
void applyMouseMode();

// What the window is now (SIZE_MAXIMIZED, SIZE_RESTORED or SIZE_MINIMIZED), as
// the screen shows it: SDL's own flag also says maximized where nothing maximized it.
int sizeKind(WindowRecord* window);
// The window's client area in drawable pixels (0 x 0 without a window).
void drawableSize(int& width, int& height);

// Before the engine's swap: the frame through the gamma ramp, on the GPU, from the
// target it was drawn into or else from a copy of the back buffer; nothing at the
// identity. GL state is left as found, but for the window bound to draw into.
void presentFrame();
// After the swap, and once a modal box is gone: while a ramp is on, the engine's next
// frame goes into the target (made or fitted to the window's size); else into the window.
void directNextFrame();
// The window's size changed: a target in use follows it before the next frame is drawn.
void fitFrameTarget();
// While it lives, GL queries go to the window's own buffers, even when the
// engine's frames go to the target.
class WindowBuffersBound {
public:
    WindowBuffersBound();
    ~WindowBuffersBound();
    WindowBuffersBound(const WindowBuffersBound&) = delete;
    WindowBuffersBound& operator=(const WindowBuffersBound&) = delete;

private:
    ContextRecord* target_ = nullptr;  // the context whose target is bound again after
};
// A modal box's start: the picture last shown is kept to be drawn behind the box,
// and the box draws into the window.
void keepShownFrame();
// Draws the kept picture over a cleared back buffer, for a modal box's frames.
void drawKeptFrame();
void releaseFrame(ContextRecord* context);
// Whether the context can apply a ramp other than the identity.
bool canApplyRamp(ContextRecord* context);
void probeContext(ContextRecord* context);

// The box layer (ImGui); shut down with the context that holds it.
void releaseBoxLayer(ContextRecord* context);
// Messages during a modal box: only size, activation, close and key-up reach the window.
void passModalMessage(const Message& message);

}  // namespace sdl
}  // namespace pf
