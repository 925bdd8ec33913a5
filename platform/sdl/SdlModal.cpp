// Message boxes and dialogs drawn with Dear ImGui inside the game window. Each
// runs its own loop until it is answered; meanwhile the window procedure still
// hears of size, activation, close and released keys.
#include <imgui.h>
#include <imgui_impl_opengl2.h>
#include <imgui_impl_sdl.h>

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/BoxEcho.h"
#include "platform/DialogHandles.h"
#include "platform/Keys.h"
#include "platform/MessageBox.h"
#include "platform/SystemFont.h"
#include "platform/sdl/GLStateGuard.h"

namespace pf {
namespace sdl {
namespace {

constexpr float kBoxFontPixels = 16.0f;

// A key pressed in a box or dialog, as its virtual-key code with Shift; or the
// quit: a quit message waits (a signal, the window closed), which ends any box as Escape would.
struct ModalKey {
    int virtualKey = 0;
    bool shift = false;
    bool quit = false;
    bool is(int key) const { return !quit && virtualKey == key; }
};

// A new ImGui context, made current, with the boxes' look and font.
void createImGuiContext() {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowRounding = 0;
    ImFont* font = nullptr;
    if (SystemFont sf = openSystemFont("Arial", int(kBoxFontPixels), 0, 400, false)) {
        if (const char* file = systemFontFile(sf)) font = io.Fonts->AddFontFromFileTTF(file, kBoxFontPixels);
        closeSystemFont(sf);
    }
    if (!font) io.Fonts->AddFontDefault();
}

// The box layer lives in the context it was made in.
bool startBoxLayer(ContextRecord* c) {
    if (c->imgui) return true;
    for (ContextRecord* other : state().contexts)
        if (other->imgui) return false;  // one ImGui context at a time
    createImGuiContext();
    if (!ImGui_ImplSDL2_InitForOpenGL(c->window->sdl, c->gl) || !ImGui_ImplOpenGL2_Init()) {
        ImGui::DestroyContext();
        return false;
    }
    c->imgui = true;
    return true;
}

// The keys boxes and dialogs answer to, by the key's symbol (an event made by
// a program may carry no physical key); 0 for any other.
int boxKeyOf(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER:
            return VK_RETURN;
        case SDLK_ESCAPE:
            return VK_ESCAPE;
        case SDLK_TAB:
            return VK_TAB;
        case SDLK_SPACE:
            return VK_SPACE;
        case SDLK_UP:
            return VK_UP;
        case SDLK_DOWN:
            return VK_DOWN;
        case SDLK_LEFT:
            return VK_LEFT;
        case SDLK_RIGHT:
            return VK_RIGHT;
        default:
            return 0;
    }
}

// The key an event presses, if it is one (virtual key 0 and no quit otherwise).
ModalKey modalKeyOf(const SDL_Event& e) {
    ModalKey k;
    // A quit event from SDL itself; the window procedure hears it as a close.
    if (e.type == SDL_QUIT) k.quit = true;
    if (e.type != SDL_KEYDOWN) return k;
    const int key = boxKeyOf(e.key.keysym.sym);
    // Held down, the focus goes on moving; Enter, Space and Escape act once.
    const bool moves = key == VK_TAB || key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT;
    if (e.key.repeat && !moves) return k;
    k.virtualKey = key;
    k.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
    return k;
}

ModalKey quitKey() {
    ModalKey k;
    k.quit = true;
    return k;
}

// Enters the modal state: the mouse is free while a box is open and taken back after.
class ModalLoop {
public:
    ModalLoop() {
        // The picture behind the box is the one shown when the first box opened.
        if (state().modalDepth == 0) keepShownFrame();
        ++state().modalDepth;
        applyMouseMode();
        if (state().window && state().window->sdl) SDL_SetWindowGrab(state().window->sdl, SDL_FALSE);
    }
    ~ModalLoop() {
        --state().modalDepth;
        applyMouseMode();
        // The engine's drawing goes back where it went before the box.
        if (state().modalDepth == 0) directNextFrame();
    }

    // Takes the waiting events, then draws one frame whose contents build makes.
    void pass(const std::function<void(const ModalKey&)>& onKey, const std::function<void()>& build) {
        State& s = state();
        WindowRecord* w = s.window;
        const bool visible = w && w->sdl && !(SDL_GetWindowFlags(w->sdl) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN));
        SDL_Event e;
        std::vector<Message> messages;
        // Nothing to draw while minimized: wait for the window to come back.
        bool have = visible ? SDL_PollEvent(&e) != 0 : SDL_WaitEventTimeout(&e, 100) != 0;
        while (have) {
            ImGui_ImplSDL2_ProcessEvent(&e);
            if (const ModalKey k = modalKeyOf(e); k.quit || k.virtualKey) onKey(k);
            messages.clear();
            translateEvent(e, messages);
            for (const Message& m : messages) passModalMessage(m);
            have = SDL_PollEvent(&e) != 0;
        }
        if (state().queue.quitWaiting()) onKey(quitKey());
        if (!visible || !s.current || s.current->window != w) return;
        ImGui_ImplOpenGL2_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        build();
        ImGui::Render();
        drawKeptFrame();
        {
            GLStateGuard guard(s.current->caps);
            int width = 0, height = 0;
            drawableSize(width, height);
            glViewport(0, 0, width, height);
            ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
        }
        SDL_GL_SwapWindow(w->sdl);
        SDL_Delay(10);
    }
};

// Whether boxes can be drawn inside the window: it is shown and its context current.
bool canDrawInWindow() {
    State& s = state();
    return s.window && s.window->sdl && s.window->shown && s.current && s.current->window == s.window &&
           startBoxLayer(s.current);
}

struct BoxButton {
    const char* label;
    int answer;
};

std::vector<BoxButton> buttonsFor(unsigned flags) {
    switch (flags & BOX_BUTTONS_MASK) {
        case BOX_OKCANCEL:
            return {{"OK", ID_OK}, {"Cancel", ID_CANCEL}};
        case BOX_YESNOCANCEL:
            return {{"Yes", ID_YES}, {"No", ID_NO}, {"Cancel", ID_CANCEL}};
        case BOX_YESNO:
            return {{"Yes", ID_YES}, {"No", ID_NO}};
        default:
            return {{"OK", ID_OK}};
    }
}

void drawIcon(unsigned icon, ImVec2 at, float size) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImVec2 c(at.x + size / 2, at.y + size / 2);
    float r = size / 2;
    const char* mark = nullptr;
    switch (icon) {
        case BOX_ICONSTOP:
            dl->AddCircleFilled(c, r, IM_COL32(200, 40, 40, 255), 32);
            dl->AddLine(ImVec2(c.x - r / 2, c.y - r / 2), ImVec2(c.x + r / 2, c.y + r / 2), IM_COL32_WHITE, 3);
            dl->AddLine(ImVec2(c.x + r / 2, c.y - r / 2), ImVec2(c.x - r / 2, c.y + r / 2), IM_COL32_WHITE, 3);
            return;
        case BOX_ICONQUESTION:
            dl->AddCircleFilled(c, r, IM_COL32(40, 90, 200, 255), 32);
            mark = "?";
            break;
        case BOX_ICONWARNING:
            dl->AddTriangleFilled(ImVec2(c.x, at.y), ImVec2(at.x + size, at.y + size), ImVec2(at.x, at.y + size),
                                  IM_COL32(230, 190, 30, 255));
            mark = "!";
            break;
        case BOX_ICONINFORMATION:
            dl->AddCircleFilled(c, r, IM_COL32(40, 90, 200, 255), 32);
            mark = "i";
            break;
        default:
            return;
    }
    ImVec2 t = ImGui::CalcTextSize(mark);
    dl->AddText(ImVec2(c.x - t.x / 2, c.y - t.y / 2 + (icon == BOX_ICONWARNING ? r / 4 : 0)), IM_COL32_WHITE, mark);
}

// SDL draws its own box from a process it forks for it. That process is to
// die with the program: killed by a signal while the box is up, the program
// would leave it, and its box, on the screen.
void boxProcessDiesWithProgram() {
    const State& s = state();  // the child's copy of the program's state
    if (!s.ownBoxOpen) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != s.ownBoxParent) _exit(1);  // the program was gone before the line above
}

int simpleBox(const char* text, const char* caption, unsigned flags) {
    std::vector<BoxButton> buttons = buttonsFor(flags);
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.size(); ++i) {
        Uint32 f = 0;
        if (i == 0) f |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (buttons[i].answer == escapeAnswer(flags)) f |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back({f, buttons[i].answer, buttons[i].label});
    }
    unsigned icon = flags & BOX_ICON_MASK;
    SDL_MessageBoxData box{};
    box.flags = icon == BOX_ICONSTOP      ? SDL_MESSAGEBOX_ERROR
                : icon == BOX_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                          : SDL_MESSAGEBOX_INFORMATION;
    box.window = state().window ? state().window->sdl : nullptr;
    box.title = caption;
    box.message = text;
    box.numbuttons = int(data.size());
    box.buttons = data.data();
    if (state().queue.quitWaiting()) return escapeAnswer(flags);
    // SDL's own box waits for its buttons alone: meanwhile an interrupt or a
    // termination ends the program as it would any program without a window.
    struct sigaction dflt {
    }, oldInt{}, oldTerm{};
    dflt.sa_handler = SIG_DFL;
    sigemptyset(&dflt.sa_mask);
    sigaction(SIGINT, &dflt, &oldInt);
    sigaction(SIGTERM, &dflt, &oldTerm);
    static const bool childHandled = pthread_atfork(nullptr, nullptr, boxProcessDiesWithProgram) == 0;
    if (!childHandled) std::fprintf(stderr, "(SDL's box may outlive a program killed while it is up)\n");
    state().ownBoxOpen = true;
    state().ownBoxParent = getpid();
    int answer = 0;
    const int shown = SDL_ShowMessageBox(&box, &answer);
    state().ownBoxOpen = false;
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    if (shown != 0 || answer <= 0) {
        std::fprintf(stderr, "(the box could not be shown: %s)\n", SDL_GetError());
        return escapeAnswer(flags);
    }
    return answer;
}

}  // namespace

void releaseBoxLayer(ContextRecord* c) {
    if (!c->imgui) return;
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    c->imgui = false;
}

}  // namespace sdl

using sdl::state;

int messageBox(WindowHandle, const char* text, const char* caption, unsigned flags) {
    text = text ? text : "";
    caption = caption ? caption : "";
    echoBox(caption, text);
    if (!sdl::canDrawInWindow()) return sdl::simpleBox(text, caption, flags);

    const std::vector<sdl::BoxButton> buttons = sdl::buttonsFor(flags);
    int answer = 0;
    sdl::ModalLoop loop;
    while (!answer) {
        loop.pass(
            [&](const sdl::ModalKey& k) {
                if (k.quit || k.is(VK_ESCAPE)) answer = escapeAnswer(flags);
                if (k.is(VK_RETURN)) answer = buttons.front().answer;
            },
            [&] {
                const ImGuiViewport* vp = ImGui::GetMainViewport();
                ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, vp->Pos.y + vp->Size.y / 2),
                                        ImGuiCond_Always, ImVec2(0.5f, 0.5f));
                const ImGuiWindowFlags wf = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                                            ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                                            ImGuiWindowFlags_NoSavedSettings;
                ImGui::Begin((std::string(caption) + "###box").c_str(), nullptr, wf);
                const float iconSize = 2 * ImGui::GetFontSize();
                if (flags & BOX_ICON_MASK) {
                    sdl::drawIcon(flags & BOX_ICON_MASK, ImGui::GetCursorScreenPos(), iconSize);
                    ImGui::Dummy(ImVec2(iconSize, iconSize));
                    ImGui::SameLine(0, ImGui::GetFontSize());
                }
                ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 28 * ImGui::GetFontSize());
                ImGui::TextUnformatted(text);
                ImGui::PopTextWrapPos();
                ImGui::Spacing();
                const float width = 5 * ImGui::GetFontSize();
                const float row =
                    float(buttons.size()) * width + float(buttons.size() - 1) * ImGui::GetStyle().ItemSpacing.x;
                const float avail = ImGui::GetWindowContentRegionMax().x;
                if (avail > row) ImGui::SetCursorPosX(avail - row);
                for (size_t i = 0; i < buttons.size(); ++i) {
                    if (i) ImGui::SameLine();
                    // The default button (Enter) is framed.
                    if (i == 0) ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f);
                    if (ImGui::Button(buttons[i].label, ImVec2(width, 0))) answer = buttons[i].answer;
                    if (i == 0) ImGui::PopStyleVar();
                }
                ImGui::End();
            });
    }
    return answer;
}

// ---- dialogs --------------------------------------------------------------

namespace detail {
DialogRecord* dialogOf(WindowHandle dialog) { return dialog ? dialog->dialog : nullptr; }
WindowHandle controlHandle(WindowHandle dialog, size_t index) {
    return dialog && index < dialog->controls.size() ? dialog->controls[index].get() : nullptr;
}
}  // namespace detail

namespace sdl {
namespace {

// Dialog units as the template's font measures them: a quarter of the average
// character width across, an eighth of the character height down.
struct Units {
    float x, y;
    ImVec2 at(int ux, int uy) const { return ImVec2(float(ux) * x, float(uy) * y); }
};

Units dialogUnits() {
    const char* sample = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    float average = ImGui::CalcTextSize(sample).x / 52.0f;
    return {average / 4.0f, ImGui::GetFontSize() / 8.0f};
}

void sunkenFrame(ImVec2 a, ImVec2 b) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddLine(a, ImVec2(b.x, a.y), IM_COL32(40, 40, 40, 255));
    dl->AddLine(a, ImVec2(a.x, b.y), IM_COL32(40, 40, 40, 255));
    dl->AddLine(ImVec2(a.x, b.y), b, IM_COL32(200, 200, 200, 255));
    dl->AddLine(ImVec2(b.x, a.y), b, IM_COL32(200, 200, 200, 255));
}

// Draws the controls; a control the user worked is given back as its index.
int drawControls(DialogRecord& d, const Units& u, ImVec2 origin) {
    int pressed = -1;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 screen = ImGui::GetWindowPos();
    const int focus = d.focus();
    for (size_t i = 0; i < d.count(); ++i) {
        ControlState& c = d.control(i);
        const ControlTemplate& t = c.layout;
        const ImVec2 local(origin.x + float(t.x) * u.x, origin.y + float(t.y) * u.y);
        const ImVec2 size = u.at(t.width, t.height);
        const ImVec2 a(screen.x + local.x, screen.y + local.y), b(a.x + size.x, a.y + size.y);
        const std::string label = displayCaption(t.caption) + "##" + std::to_string(i);
        const std::string text = displayCaption(t.caption);
        ImGui::PushID(int(i));
        switch (t.kind) {
            case ControlKind::Text:
            case ControlKind::Picture: {
                if (t.style & CS_SUNKEN) sunkenFrame(a, b);
                ImVec2 ts = ImGui::CalcTextSize(text.c_str());
                float x = (t.style & CS_CENTRE) ? a.x + (size.x - ts.x) / 2 : a.x;
                dl->PushClipRect(a, b, true);
                dl->AddText(ImVec2(x, a.y), ImGui::GetColorU32(ImGuiCol_Text), text.c_str());
                dl->PopClipRect();
                break;
            }
            case ControlKind::GroupBox: {
                float half = ImGui::GetFontSize() / 2;
                dl->AddRect(ImVec2(a.x, a.y + half), b, ImGui::GetColorU32(ImGuiCol_Border));
                if (!text.empty()) {
                    ImVec2 ts = ImGui::CalcTextSize(text.c_str());
                    ImVec2 ta(a.x + half, a.y);
                    dl->AddRectFilled(ImVec2(ta.x - 2, ta.y), ImVec2(ta.x + ts.x + 2, ta.y + ts.y),
                                      ImGui::GetColorU32(ImGuiCol_WindowBg));
                    dl->AddText(ta, ImGui::GetColorU32(ImGuiCol_Text), text.c_str());
                }
                break;
            }
            case ControlKind::ListBox:
                ImGui::SetCursorPos(local);
                if (ImGui::BeginListBox("##list", size)) {
                    for (size_t k = 0; k < c.items.size(); ++k) {
                        ImGui::PushID(int(k));
                        if (ImGui::Selectable(c.items[k].c_str(), c.selection == int(k)) && c.selection != int(k)) {
                            c.selection = int(k);
                            if (t.style & CS_NOTIFY) pressed = int(i);
                        }
                        ImGui::PopID();
                    }
                    ImGui::EndListBox();
                }
                break;
            case ControlKind::PushButton:
                ImGui::SetCursorPos(local);
                if (t.style & CS_DEFAULT) ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f);
                if (ImGui::Button(label.c_str(), size)) pressed = int(i);
                if (t.style & CS_DEFAULT) ImGui::PopStyleVar();
                break;
            case ControlKind::RadioButton:
                ImGui::SetCursorPos(local);
                if (ImGui::RadioButton(label.c_str(), c.checked == BUTTON_CHECKED)) pressed = int(i);
                break;
            case ControlKind::CheckBox: {
                ImGui::SetCursorPos(local);
                bool v = c.checked == BUTTON_CHECKED;
                if (ImGui::Checkbox(label.c_str(), &v)) pressed = int(i);
                break;
            }
        }
        // Where the keys act: framed round what the control drew (every
        // control that takes the focus is the last item drawn here).
        if (int(i) == focus) {
            const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
            dl->AddRect(ImVec2(min.x - 3, min.y - 3), ImVec2(max.x + 3, max.y + 3),
                        ImGui::GetColorU32(ImGuiCol_NavHighlight), 0.0f, 0, 2.0f);
        }
        ImGui::PopID();
    }
    return pressed;
}

// The dialog's size in pixels, without a title bar.
ImVec2 dialogSize(const DialogTemplate& t) { return dialogUnits().at(t.width, t.height); }

// The dialog's window and its controls; a control the user worked is given back as its index.
// A dialog with a system window of its own fills it, the caption in the system's title bar.
int drawDialog(DialogRecord& record, const DialogTemplate& t, bool ownWindow) {
    Units u = dialogUnits();
    const bool titled = !ownWindow && ((t.style & DS_CAPTION) || !t.caption.empty());
    const float title = titled ? ImGui::GetFrameHeight() : 0.0f;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImVec2 size = u.at(t.width, t.height);
    size.y += title;
    ImVec2 pos = ownWindow ? vp->Pos
                 : (t.style & DS_CENTRE)
                     ? ImVec2(vp->Pos.x + (vp->Size.x - size.x) / 2, vp->Pos.y + (vp->Size.y - size.y) / 2)
                     : ImVec2(vp->Pos.x + float(t.x) * u.x, vp->Pos.y + float(t.y) * u.y);
    ImGui::SetNextWindowPos(pos, ImGuiCond_Always);
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGuiWindowFlags wf = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                          ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
                          ImGuiWindowFlags_NoScrollWithMouse;
    if (!titled) wf |= ImGuiWindowFlags_NoTitleBar;
    ImGui::Begin((t.caption + "###dialog" + std::to_string(t.id)).c_str(), nullptr, wf);
    ImGui::PopStyleVar();
    int pressed = drawControls(record, u, ImVec2(0, title));
    ImGui::End();
    return pressed;
}

// The keys of one frame, which reach the dialog once the frame is drawn.
struct DialogInput {
    std::vector<ModalKey> keys;
    bool cancel = false;  // a quit waits, or the dialog's own window was closed
};

void takeKey(const ModalKey& k, DialogInput& input) {
    if (k.quit)
        input.cancel = true;
    else
        input.keys.push_back(k);
}

// What the user did in one frame reaches the procedure after it: it may open a box of its own.
void answerFrame(WindowHandle dialog, DialogRecord& record, int pressed, const DialogInput& input) {
    if (pressed >= 0) {
        // A control clicked takes the focus, as in any dialog.
        record.setFocus(size_t(pressed));
        const ControlTemplate& c = record.control(size_t(pressed)).layout;
        if (c.kind == ControlKind::ListBox)
            sendDialogCommand(dialog, c.id, LBN_SELCHANGE);
        else
            pressDialogControl(dialog, c.id);
    }
    for (const ModalKey& k : input.keys)
        if (!record.ended()) pressDialogKey(dialog, k.virtualKey, k.shift);
    if (input.cancel && !record.ended()) sendDialogCommand(dialog, ID_CANCEL, BN_CLICKED);
}

// A dialog with no window to draw in (the settings dialog runs before the game's
// window exists) gets a small window of its own with its own GL and ImGui contexts,
// gone when it is answered; whatever was current before is current again.
class OwnDialogWindow {
public:
    explicit OwnDialogWindow(const DialogTemplate& t) {
        if (!startVideo()) return;
        previousImGui_ = ImGui::GetCurrentContext();
        previousWindow_ = SDL_GL_GetCurrentWindow();
        previousGL_ = SDL_GL_GetCurrentContext();
        // Sized once the font is known; hidden until then.
        window_ = SDL_CreateWindow(t.caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 64, 64,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window_) gl_ = SDL_GL_CreateContext(window_);
        if (!gl_ || SDL_GL_MakeCurrent(window_, gl_) != 0) return;
        createImGuiContext();
        imgui_ = ImGui::GetCurrentContext();
        if (!ImGui_ImplSDL2_InitForOpenGL(window_, gl_)) return;
        platformReady_ = true;
        if (!ImGui_ImplOpenGL2_Init()) return;
        rendererReady_ = true;
        // One empty frame measures the font; the window is then made the dialog's size.
        ImGui_ImplOpenGL2_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        const ImVec2 size = dialogSize(t);
        ImGui::EndFrame();
        SDL_SetWindowSize(window_, std::max(1, int(size.x + 0.5f)), std::max(1, int(size.y + 0.5f)));
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
        ready_ = true;
    }
    ~OwnDialogWindow() {
        if (imgui_) {
            ImGui::SetCurrentContext(imgui_);
            if (rendererReady_) ImGui_ImplOpenGL2_Shutdown();
            if (platformReady_) ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext(imgui_);
            ImGui::SetCurrentContext(previousImGui_);
        }
        if (gl_) {
            SDL_GL_MakeCurrent(previousWindow_, previousGL_);
            SDL_GL_DeleteContext(gl_);
        }
        if (window_) SDL_DestroyWindow(window_);
    }
    OwnDialogWindow(const OwnDialogWindow&) = delete;
    OwnDialogWindow& operator=(const OwnDialogWindow&) = delete;

    bool ready() const { return ready_; }

    // Takes the waiting events and draws one frame; a control worked is given back as its index.
    int pass(DialogRecord& record, const DialogTemplate& t, DialogInput& input) {
        const Uint32 own = SDL_GetWindowID(window_);
        SDL_Event e;
        std::vector<Message> messages;
        bool have = SDL_WaitEventTimeout(&e, 10) != 0;
        while (have) {
            ImGui_ImplSDL2_ProcessEvent(&e);
            if (const ModalKey k = modalKeyOf(e); k.quit || k.virtualKey) takeKey(k, input);
            if (e.type == SDL_WINDOWEVENT && e.window.windowID == own && e.window.event == SDL_WINDOWEVENT_CLOSE)
                input.cancel = true;
            // Without the game's window to hear of it, the quit waits for the program's loop.
            if (e.type == SDL_QUIT && !state().window) postQuitMessage(0);
            // The game's window, if there is one, still hears of its own events.
            if (eventWindow(e) != own) {
                messages.clear();
                translateEvent(e, messages);
                for (const Message& m : messages) passModalMessage(m);
            }
            have = SDL_PollEvent(&e) != 0;
        }
        if (state().queue.quitWaiting()) input.cancel = true;
        ImGui_ImplOpenGL2_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        const int pressed = drawDialog(record, t, true);
        ImGui::Render();
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(window_, &width, &height);
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
        SDL_GL_SwapWindow(window_);
        return pressed;
    }

private:
    // The window an event is for; 0 for events of none (those pushed by a program, say).
    static Uint32 eventWindow(const SDL_Event& e) {
        switch (e.type) {
            case SDL_WINDOWEVENT:
                return e.window.windowID;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                return e.key.windowID;
            case SDL_TEXTINPUT:
                return e.text.windowID;
            case SDL_MOUSEMOTION:
                return e.motion.windowID;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                return e.button.windowID;
            case SDL_MOUSEWHEEL:
                return e.wheel.windowID;
            default:
                return 0;
        }
    }

    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    ImGuiContext* imgui_ = nullptr;
    ImGuiContext* previousImGui_ = nullptr;
    SDL_Window* previousWindow_ = nullptr;
    SDL_GLContext previousGL_ = nullptr;
    bool platformReady_ = false, rendererReady_ = false, ready_ = false;
};

}  // namespace
}  // namespace sdl

intptr_t dialogBox(int templateId, WindowHandle, DialogProc proc, LParam param) {
    return detail::runDialog<WindowRecord>(
        templateId, proc, param, [templateId](WindowHandle dialog, DialogRecord& record) {
            const DialogTemplate& t = record.layout();
            if (!sdl::canDrawInWindow()) {
                sdl::OwnDialogWindow own(t);
                if (!own.ready()) {
                    // No display at all: it is closed as Escape would close it.
                    std::fprintf(stderr, "dialog %d: no window to show it in\n", templateId);
                    sendDialogCommand(dialog, ID_CANCEL, BN_CLICKED);
                    return;
                }
                sdl::ModalLoop loop;
                while (!record.ended()) {
                    sdl::DialogInput input;
                    const int pressed = own.pass(record, t, input);
                    sdl::answerFrame(dialog, record, pressed, input);
                }
                return;
            }
            sdl::ModalLoop loop;
            while (!record.ended()) {
                sdl::DialogInput input;
                int pressed = -1;
                loop.pass([&](const sdl::ModalKey& k) { sdl::takeKey(k, input); },
                          [&] { pressed = sdl::drawDialog(record, t, false); });
                sdl::answerFrame(dialog, record, pressed, input);
            }
        });
}

}  // namespace pf
