// The whole frame of the town as the player plays it, on the stand-in archive:
// the scripted player walks his day (work in the morning, the pubs from noon, a
// trip to another district, the streets at night, home to sleep) through the
// window's messages, and every frame of the game day from 08:00 until he wakes
// the next morning is timed on the main thread in its parts:
//
//   update      the messages and the scene's update: clock, player, the 200 characters
//   visibility  the world pass up to the level's first draw call: clear, the
//               level's visibility walk, its order and batching
//   level       the level's draw calls and the sky behind it
//   bodies      the opaque objects: clip, sort, light from the light grid and
//               draw (the characters' bodies and the player's)
//   emitters    the translucent objects (muzzle flashes) and the rest of the pass
//   hud         the 2-D pass
//   present     the swap (on the headless backend it waits for the rasteriser;
//               in the window it is the SDL present, gamma on the GPU)
//
// each as the main thread's CPU time (CLOCK_THREAD_CPUTIME_ID) and as wall
// time, with the GL draw calls and state changes it made. Frames last 50 to 99
// ms of game time (a game day is some 2,600 frames: the hours at work and
// asleep pass in a jump). The characters' bodies are drawn as the game shows
// them, at most N of those in view, nearest first (--drawn). Summaries per part
// of the day (morning, afternoon, evening, night), per day and for the whole
// run: mean, median, p99 and worst; the frame rate; and the busiest outdoor run
// and the busiest pub run apart, each the 100 frames running with the most
// bodies in view while the player is out of doors (in no room) or in a pub.
// Those two also give what was sent and what put a pixel on the screen: the
// bodies drawn and those with a sample that passed (an occlusion query around
// each body's draw in the pass, which draws the bodies nearest first), and the
// level's draw calls and those of them with a pixel in the finished frame (each
// of the level's batches drawn again after the pass under an occlusion query,
// depth test only, outside the timed parts; it waits for the rasteriser, which
// the present then need not). --no-queries leaves both out.
//
//   town_frame_bench [--size WxH] [--drawn N] [--days D] [--minutes M] [--shots] [--no-queries]
//   town_frame_bench --matrix [--minutes M]
//
// --matrix runs every size (640x480, 1024x768), count of bodies (0, 50, 200)
// and rasteriser thread count (LP_NUM_THREADS 1 and 8), one process each, and
// prints one table, then each run's own tables. --minutes stops after that many
// game minutes; --shots keeps a picture of each new busiest frame (in the test
// output folder).
// town_frame_bench draws on the headless backend (OSMesa); town_frame_bench_window
// in a real window (run it under xvfb-run), where the wall clock is the real one.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIHuman.h"
#include "bench/GLCallCounter.h"
#include "core/GLCamera.h"
#include "core/GLFrame.h"
#include "core/GLHeaders.h"
#include "game/Kob_Draxo.h"
#include "game/MainScene.h"
#include "game/ProgramState.h"
#include "platform/Memory.h"
#include "platform/Window.h"
#include "tests/soakplayer/TownPlayer.h"
#include "tests/support/Offscreen.h"
#include "town/GameState.h"
#include "world/GLBot.h"
#include "world/GLBsp.h"
#include "world/GLBspBatches.h"
#include "world/GLBspBuffers.h"
#include "world/GLWorld.h"

#ifdef SALLOWMERE_TOWN_BENCH_WINDOW
#include <thread>

#include "platform/sdl/SdlBackend.h"
#else
#include "platform/Headless.h"
#endif

namespace {

// ---- clocks -------------------------------------------------------------------------

struct Stamp {
    double cpu = 0, wall = 0;  // milliseconds
    bench::GLCallCounts calls;
};

Stamp stamp() {
    Stamp s;
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    s.cpu = double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    clock_gettime(CLOCK_MONOTONIC, &t);
    s.wall = double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    s.calls = bench::glCallCounts();
    return s;
}

enum Part { kUpdate, kVisibility, kLevel, kBodies, kEmitters, kHud, kPresent, kParts };
const char* const kPartNames[kParts] = {"update", "visibility", "level", "bodies", "emitters", "hud", "present"};

struct Measure {
    double cpu = 0, wall = 0;
    long draws = 0, states = 0, vertices = 0;
};

Measure between(const Stamp& a, const Stamp& b) {
    const bench::GLCallCounts c = b.calls - a.calls;
    return {b.cpu - a.cpu, b.wall - a.wall, c.draws, c.states, c.vertices};
}

enum Phase { kMorning, kAfternoon, kEvening, kNight, kPhases };
const char* const kPhaseNames[kPhases] = {"morning 08-12", "afternoon 12-18", "evening 18-22", "night 22-08"};
Phase phaseAt(int hour) {
    if (hour >= 8 && hour < 12) return kMorning;
    if (hour >= 12 && hour < 18) return kAfternoon;
    if (hour >= 18 && hour < 22) return kEvening;
    return kNight;
}

// Where the player is, by the scene's room flags (at home, in the club, the
// gym, at work, in the district's three pubs).
enum Where { kOutdoors, kInPub, kInRoom };
constexpr int kRoomFlags = 7, kFirstPubFlag = 4, kPubFlags = 3;
Where whereIs(const MainScene& scene) {
    for (int i = kFirstPubFlag; i < kFirstPubFlag + kPubFlags; ++i)
        if (scene.pubCounter.pubFlags[i]) return kInPub;
    for (int i = 0; i < kRoomFlags; ++i)
        if (scene.pubCounter.pubFlags[i]) return kInRoom;
    return kOutdoors;
}

struct Frame {
    Measure part[kParts];
    Phase phase = kMorning;
    Where where = kOutdoors;
    int day = 0, hour = 0, minute = 0;
    // Characters' bodies the game would draw this frame (in view, whatever the
    // cap), and those the pass drew.
    int inView = 0, drawn = 0;
    // With the queries: the bodies the pass drew (the player's too) and those
    // with a sample that passed; the level's draw calls and those with a
    // pixel in the finished frame.
    int bodiesSent = 0, bodiesSeen = 0, levelSent = 0, levelSeen = 0;
    std::string doing;
    // The whole frame: its parts added up.
    Measure total() const {
        Measure t;
        for (const Measure& m : part) {
            t.cpu += m.cpu, t.wall += m.wall;
            t.draws += m.draws, t.states += m.states, t.vertices += m.vertices;
        }
        return t;
    }
};

// ---- the world pass's parts -----------------------------------------------------------

// The stamps of the frame being drawn, taken from inside the world pass.
struct PassStamps {
    Stamp firstDraw, opaque, translucent;
    bool firstDrawn = false, opaqueSeen = false, translucentSeen = false;
} gPass;

void firstDrawSeen() {
    gPass.firstDraw = stamp();
    gPass.firstDrawn = true;
}

// An object first in its list, which the pass clips before every other: the
// time it is clipped is where the list's part of the pass begins. It is never
// drawn, and its distance keeps it first through the sort.
class StageMark : public GLObject {
public:
    explicit StageMark(bool translucentList) { translucent = translucentList, visible = 1; }
    bool clip(GLCamera*, const M3tMatrixf*) override {
        if (translucent) {
            gPass.translucent = stamp();
            gPass.translucentSeen = true;
        } else {
            gPass.opaque = stamp();
            gPass.opaqueSeen = true;
            bench::atNextDraw(nullptr);  // the level drew nothing
        }
        clipped = 1;
        viewDistance = INFINITY;
        return true;
    }
    void draw(GLCamera*) override {}
};

void putFirst(DSSortableArray<GLObject>& list, GLObject* object) {
    list.add(object);
    std::swap(list.data[0], list.data[list.count - 1]);
}

// ---- what put a pixel on the screen ----------------------------------------------------

// Occlusion queries, from the driver; none when it has no such queries.
struct Queries {
    PFNGLGENQUERIESARBPROC gen = nullptr;
    PFNGLBEGINQUERYARBPROC begin = nullptr;
    PFNGLENDQUERYARBPROC end = nullptr;
    PFNGLGETQUERYOBJECTUIVARBPROC result = nullptr;
    std::vector<GLuint> names;  // made as needed, kept for the run
    size_t used = 0;            // this frame's

    bool load() {
        gen = reinterpret_cast<PFNGLGENQUERIESARBPROC>(pf::getProcAddress("glGenQueriesARB"));
        begin = reinterpret_cast<PFNGLBEGINQUERYARBPROC>(pf::getProcAddress("glBeginQueryARB"));
        end = reinterpret_cast<PFNGLENDQUERYARBPROC>(pf::getProcAddress("glEndQueryARB"));
        result = reinterpret_cast<PFNGLGETQUERYOBJECTUIVARBPROC>(pf::getProcAddress("glGetQueryObjectuivARB"));
        return gen && begin && end && result;
    }
    // Begins the next query of the frame; returns its number in the frame.
    size_t start() {
        if (used == names.size()) {
            names.push_back(0);
            gen(1, &names.back());
        }
        begin(GL_SAMPLES_PASSED_ARB, names[used]);
        return used++;
    }
    void stop() { end(GL_SAMPLES_PASSED_ARB); }
    bool passed(size_t i) const {
        GLuint samples = 0;
        result(names[i], GL_QUERY_RESULT_ARB, &samples);
        return samples > 0;
    }
};

// A body in the world's opaque list for one frame: clipped as the body, sorted
// as the body, and drawn as the body inside an occlusion query. The pass draws
// opaque objects nearest first, so a body's samples are those the level and
// the nearer bodies leave it.
class QueriedBody : public GLObject {
public:
    QueriedBody(GLObject* body, Queries& queries) : body_(body), queries_(queries) {
        visible = body->visible;
        translucent = body->translucent;
        boundingRadius = body->boundingRadius;
        copyFrom(*body);
    }
    bool clip(GLCamera* camera, const M3tMatrixf* parent) override {
        const bool out = body_->clip(camera, parent);
        copyFrom(*body_);
        clipped = body_->clipped;
        viewDistance = body_->viewDistance;
        return out;
    }
    void draw(GLCamera* camera) override {
        query_ = int(queries_.start());
        body_->draw(camera);
        queries_.stop();
    }
    GLObject* body() const { return body_; }
    int query() const { return query_; }  // -1: not drawn

private:
    GLObject* body_;
    Queries& queries_;
    int query_ = -1;
};

// The level's batches of the frame just drawn, again, each in one query:
// depth test only, no colour and no depth written, so that a batch's samples
// are its pixels in the finished frame. The state is the pass's again after.
void queryLevelBatches(GLBsp& level, GLCamera* camera, Queries& queries, Frame& f) {
    if (!level.buffers || !gHasVertexBufferObject) return;
    const GLBspBatches& batches = level.buffers->batches();
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (camera->orthographic)
        camera->applyOrthographic();
    else
        camera->applyPerspective();
    camera->lookAt();
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);  // as the level is drawn
    glEnableClientState(GL_VERTEX_ARRAY);
    level.buffers->bind(false);
    const size_t first = queries.used;
    for (int32_t b = 0; b < batches.batchCount(); ++b) {
        queries.start();
        for (int32_t r = batches.batch(b).head; r >= 0; r = batches.run(r).next)
            glDrawElements(GL_TRIANGLES, GLsizei(batches.run(r).count), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(uintptr_t(batches.run(r).first) * sizeof(uint32_t)));
        queries.stop();
    }
    GLBspBuffers::unbind();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    f.levelSent = batches.batchCount();
    for (size_t i = first; i < queries.used; ++i) f.levelSeen += queries.passed(i);
}

// ---- summaries --------------------------------------------------------------------------

struct Summary {
    double mean = 0, median = 0, p99 = 0, worst = 0;
};

Summary summarise(std::vector<double> v) {
    Summary s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v) sum += x;
    s.mean = sum / double(v.size());
    s.median = v[v.size() / 2];
    s.p99 = v[std::min(v.size() - 1, size_t(double(v.size()) * 0.99))];
    s.worst = v.back();
    return s;
}

template <typename F>
Summary summariseBy(const std::vector<const Frame*>& frames, F value) {
    std::vector<double> v;
    v.reserve(frames.size());
    for (const Frame* f : frames) v.push_back(value(*f));
    return summarise(std::move(v));
}

void printTable(const char* title, const std::vector<const Frame*>& frames) {
    if (frames.empty()) return;
    const Summary wall = summariseBy(frames, [](const Frame& f) { return f.total().wall; });
    const Summary drawn = summariseBy(frames, [](const Frame& f) { return double(f.drawn); });
    const Summary inView = summariseBy(frames, [](const Frame& f) { return double(f.inView); });
    std::printf("\n%s: %zu frames, %.1f fps, bodies drawn mean %.1f, most %.0f (in view mean %.1f, most %.0f)\n", title,
                frames.size(), 1000.0 / wall.mean, drawn.mean, drawn.worst, inView.mean, inView.worst);
    std::printf("  %-11s %8s %8s %8s %8s | %8s %8s %8s | %8s %8s %8s\n", "part (ms)", "cpu mean", "median", "p99",
                "worst", "wall mean", "p99", "worst", "draws", "states", "indices");
    auto row = [&](const char* name, auto value, auto draws, auto states) {
        const Summary c = summariseBy(frames, [&](const Frame& f) { return value(f).cpu; });
        const Summary w = summariseBy(frames, [&](const Frame& f) { return value(f).wall; });
        const Summary d = summariseBy(frames, draws), s = summariseBy(frames, states);
        const Summary n = summariseBy(frames, [&](const Frame& f) { return double(value(f).vertices); });
        std::printf("  %-11s %8.3f %8.3f %8.3f %8.3f | %8.3f %8.3f %8.3f | %8.1f %8.1f %8.0f\n", name, c.mean, c.median,
                    c.p99, c.worst, w.mean, w.p99, w.worst, d.mean, s.mean, n.mean);
    };
    for (int p = 0; p < kParts; ++p)
        row(
            kPartNames[p], [p](const Frame& f) { return f.part[p]; },
            [p](const Frame& f) { return double(f.part[p].draws); },
            [p](const Frame& f) { return double(f.part[p].states); });
    row(
        "frame", [](const Frame& f) { return f.total(); }, [](const Frame& f) { return double(f.total().draws); },
        [](const Frame& f) { return double(f.total().states); });
}

// What the run's frames sent and what of it put a pixel on the screen, a frame.
void printSeen(const std::vector<const Frame*>& frames) {
    if (frames.empty()) return;
    const Summary bodiesSent = summariseBy(frames, [](const Frame& f) { return double(f.bodiesSent); });
    const Summary bodiesSeen = summariseBy(frames, [](const Frame& f) { return double(f.bodiesSeen); });
    const Summary levelSent = summariseBy(frames, [](const Frame& f) { return double(f.levelSent); });
    const Summary levelSeen = summariseBy(frames, [](const Frame& f) { return double(f.levelSeen); });
    std::printf(
        "  sent and seen a frame (mean, most): bodies %.1f, %.0f sent, %.1f, %.0f with a pixel; "
        "level draws %.1f, %.0f sent, %.1f, %.0f with a pixel\n",
        bodiesSent.mean, bodiesSent.worst, bodiesSeen.mean, bodiesSeen.worst, levelSent.mean, levelSent.worst,
        levelSeen.mean, levelSeen.worst);
}

// The run of this many frames with the most bodies in view: the same frames
// whatever the cap, since the cap changes nothing the game does.
// Only runs whose frames are all in one place count; frames.size() when there is none.
constexpr size_t kBusyRun = 100;
size_t busiestStart(const std::vector<Frame>& frames, Where where) {
    size_t best = frames.size(), inPlace = 0;
    long sum = 0, bestSum = -1;
    for (size_t i = 0; i < frames.size(); ++i) {
        sum += frames[i].inView;
        if (i >= kBusyRun) sum -= frames[i - kBusyRun].inView;
        inPlace = frames[i].where == where ? inPlace + 1 : 0;
        if (inPlace >= kBusyRun && sum > bestSum) {
            bestSum = sum;
            best = i + 1 - kBusyRun;
        }
    }
    return best;
}

// ---- the run -------------------------------------------------------------------------------

struct Options {
    int width = 640, height = 480;
    int drawn = 200;
    int days = 2;        // from 08:00 of the first until the morning after the last
    double minutes = 0;  // 0: the whole days
    bool shots = false;
    bool queries = true;
};

// The characters' bodies the game shows this frame: those in view (inside this
// frame's frustum, where the level lets them be seen), nearest the player first,
// then the rest; those past the first `keep` are hidden for the frame (and shown
// again after). `inView` counts what the game would draw without the cap.
std::vector<GLBot*> capBodies(MainScene& scene, GLCamera* camera, int keep, int& inView) {
    // This frame's frustum, as the pass makes it (which sets the same again).
    if (camera->orthographic)
        camera->applyOrthographic();
    else
        camera->applyPerspective();
    camera->lookAt();
    if (scene.level) {  // and the eye's cluster, which the pass finds again
        const int leaf = scene.level->findLeaf(camera->m[12], camera->m[13], camera->m[14]);
        camera->viewerCluster = leaf >= 0 ? scene.level->leaves[leaf].cluster : -1;
    }
    struct Body {
        GLBot* bot;
        bool seen;
        float distance;
    };
    std::vector<Body> bodies;
    for (HumanList& list : scene.humans)
        for (int i = 0; i < list.count; ++i)
            if (AIHuman* h = list.data[i])
                if (GLBot* b = h->body; b && b->visible) {
                    const bool seen =
                        !b->clip(camera, nullptr) && scene.level && scene.level->isObjectVisible(camera, b);
                    const float x = b->m[12] - gPlayerPos.x, y = b->m[13] - gPlayerPos.y, z = b->m[14] - gPlayerPos.z;
                    bodies.push_back({b, seen, x * x + y * y + z * z});
                }
    std::sort(bodies.begin(), bodies.end(),
              [](const Body& a, const Body& b) { return a.seen != b.seen ? a.seen : a.distance < b.distance; });
    inView = int(std::count_if(bodies.begin(), bodies.end(), [](const Body& b) { return b.seen; }));
    std::vector<GLBot*> hidden;
    for (size_t i = size_t(std::max(keep, 0)); i < bodies.size(); ++i) {
        bodies[i].bot->visible = 0;
        hidden.push_back(bodies[i].bot);
    }
    return hidden;
}

int bodiesDrawn(MainScene& scene, GLCamera* camera) {
    int n = 0;
    for (HumanList& list : scene.humans)
        for (int i = 0; i < list.count; ++i)
            if (AIHuman* h = list.data[i])
                if (GLBot* b = h->body)
                    n += b->visible && !b->clipped && scene.level && scene.level->isObjectVisible(camera, b) &&
                         !scene.level->isObjectHidden(camera, b);
    return n;
}

#ifdef SALLOWMERE_TOWN_BENCH_WINDOW
void stepClocks(double) {}
void tickWallClock() {}

// The difficulty dialog, answered with Escape (normal) once it is up. One
// Escape at a time: one more than the dialog takes would reach the game and
// ask whether to quit.
std::thread answerDifficulty() {
    return std::thread([] {
        using namespace std::chrono_literals;
        const volatile int& depth = pf::sdl::state().modalDepth;
        for (int i = 0; i < 3000 && depth == 0; ++i) std::this_thread::sleep_for(10ms);
        for (int tries = 0; tries < 5 && depth != 0; ++tries) {
            std::this_thread::sleep_for(300ms);  // the dialog's first frames are drawn
            for (bool down : {true, false}) {
                SDL_Event e{};
                e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
                e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
                e.key.keysym.sym = SDLK_ESCAPE;
                e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
                SDL_PushEvent(&e);
                std::this_thread::sleep_for(50ms);
            }
            for (int i = 0; i < 300 && depth != 0; ++i) std::this_thread::sleep_for(10ms);
        }
    });
}
#else
void stepClocks(double seconds) { pf::headless::advanceSeconds(seconds); }
void tickWallClock() { pf::headless::advanceWallClock(1); }
#endif

int run(const Options& o) {
    pf::keepFreedMemory();
#ifndef SALLOWMERE_TOWN_BENCH_WINDOW
    pf::headless::reset();
    pf::headless::setUnscriptedBoxHandler([](const pf::headless::BoxRecord&) {});
    pf::headless::scriptDialog([](pf::WindowHandle) {});  // Escape: normal
#endif
    resetProgramState();
    gArchiveName = SALLOWMERE_STANDIN_ARCHIVE;

    const auto started = std::chrono::steady_clock::now();
    Kob_Draxo* app = makeApplication();
    app->width = app->displayWidth = o.width;
    app->height = app->displayHeight = o.height;
    if (!app->createWindow()) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    bench::countExtensionCalls();
    auto* scene = dynamic_cast<MainScene*>(app->scenes.at(1));
#ifdef SALLOWMERE_TOWN_BENCH_WINDOW
    std::thread answer = answerDifficulty();
#endif
    // The menu's frame hands over; the main scene's entry runs in the next.
    uintptr_t last = 0;
    for (int i = 0; i < 256 && !(scene && scene->entered && app->currentScene() == scene); ++i) {
        stepClocks(0.05);
        framePass(app, last);
    }
#ifdef SALLOWMERE_TOWN_BENCH_WINDOW
    answer.join();
#endif
    if (!scene || !scene->entered) {
        std::fprintf(stderr, "the town did not load\n");
        return 1;
    }
    glFinish();
    const double firstFrame =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();

    GLWorld* world = app->world;
    auto* opaqueMark = new StageMark(false);
    auto* translucentMark = new StageMark(true);
    putFirst(world->opaqueObjects, opaqueMark);
    putFirst(world->transparentObjects, translucentMark);

    // An ordinary day's play: no errands for the soak's counts.
    TownPlayer::Wants wants;
    wants.arrest = wants.draxo = false;
    TownPlayer::Memory memory;
    TownPlayer player(*app, *scene, wants, memory);
    std::vector<Frame> frames;
    frames.reserve(16384);
    uint32_t roll = 12345;
    double wall = 0, played = 0;
    int startDay = -1;  // the day of the first frame
    int busiestShot = 0;
    // The town clock turns 15 game minutes every 10 real seconds: a day is 960 s.
    const double limit = o.minutes > 0 ? o.minutes * 10.0 / 15.0 : (o.days * 24 + 2) * 60 * 10.0 / 15.0;
    Queries queries;
    const bool querying = o.queries && queries.load();
    std::vector<std::unique_ptr<QueriedBody>> queried;
    while (played < limit && !(o.minutes <= 0 && startDay >= 0 && gDay >= startDay + o.days && gHour >= 8)) {
        roll = roll * 1103515245u + 12345u;
        const float dt = 0.05f + float((roll >> 16) % 50) / 1000.0f;
        Frame f;
        f.doing = player.doing();
        player.input(dt);

        const Stamp begin = stamp();
        pf::Message m;
        while (pf::peekMessage(m)) {
            pf::translateMessage(m);
            pf::dispatchMessage(m);
        }
        stepClocks(dt);
        wall += dt;
        if (wall >= 1.0) {
            tickWallClock();
            wall -= 1.0;
        }
        gFrameTime = dt;
        gFramesPerSecond = 1.0f / dt;
        gElapsedTime += dt;
        app->update();
        const Stamp updated = stamp();
        // The frame belongs to the game time its update reached.
        f.day = gDay, f.hour = gHour, f.minute = gMinute;
        f.phase = phaseAt(gHour);
        f.where = whereIs(*scene);
        if (startDay < 0) startDay = gDay;

        // The bench's own work, outside the parts.
        const std::vector<GLBot*> hidden = capBodies(*scene, app->camera, o.drawn, f.inView);

        // The bodies in the opaque list, each in its query, for this frame.
        queried.clear();
        queries.used = 0;
        if (querying)
            for (int i = 0; i < world->opaqueObjects.count; ++i)
                if (GLObject* body = world->opaqueObjects.data[i]; dynamic_cast<GLBot*>(body)) {
                    queried.push_back(std::make_unique<QueriedBody>(body, queries));
                    world->opaqueObjects.data[i] = queried.back().get();
                }

        gPass = PassStamps();
        const Stamp renderStart = stamp();
        bench::atNextDraw(firstDrawSeen);
        world->render(app->camera);
        const Stamp rendered = stamp();
        bench::atNextDraw(nullptr);
        if (querying) {
            for (int i = 0; i < world->opaqueObjects.count; ++i)
                if (auto* q = dynamic_cast<QueriedBody*>(world->opaqueObjects.data[i])) {
                    world->opaqueObjects.data[i] = q->body();
                    f.bodiesSent += q->query() >= 0;
                    f.bodiesSeen += q->query() >= 0 && queries.passed(size_t(q->query()));
                }
            if (scene->level) queryLevelBatches(*scene->level, app->camera, queries, f);
        }
        const Stamp hudStart = querying ? stamp() : rendered;
        // The 2-D pass alone: the renderer's frame without its world.
        app->world = nullptr;
        app->renderFrame();
        app->world = world;
        const Stamp hud = stamp();
        pf::swapBuffers(app->deviceContext);
        const Stamp presented = stamp();

        if (!gPass.opaqueSeen) gPass.opaque = rendered;
        if (!gPass.translucentSeen) gPass.translucent = rendered;
        if (!gPass.firstDrawn) gPass.firstDraw = gPass.opaque;
        f.part[kUpdate] = between(begin, updated);
        f.part[kVisibility] = between(renderStart, gPass.firstDraw);
        f.part[kLevel] = between(gPass.firstDraw, gPass.opaque);
        f.part[kBodies] = between(gPass.opaque, gPass.translucent);
        f.part[kEmitters] = between(gPass.translucent, rendered);
        f.part[kHud] = between(hudStart, hud);
        f.part[kPresent] = between(hud, presented);
        f.drawn = bodiesDrawn(*scene, app->camera);
        for (GLBot* b : hidden) b->visible = 1;
        if (o.shots && f.drawn > busiestShot) {
            busiestShot = f.drawn;
            char name[64];
            std::snprintf(name, sizeof name, "town_frame_%dx%d_%03d_bodies", o.width, o.height, f.drawn);
            test::savePicture(name, o.width, o.height);
        }
        frames.push_back(std::move(f));
        played += dt;
    }

    world->opaqueObjects.remove(opaqueMark);
    world->transparentObjects.remove(translucentMark);
    delete opaqueMark;
    delete translucentMark;

    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("start to the first town frame: %.0f ms\n", firstFrame);
    std::printf(
        "%zu frames, day %d %02d:%02d to day %d %02d:%02d, %d x %d, LP_NUM_THREADS %s, at most %d bodies drawn\n",
        frames.size(), frames.empty() ? 0 : frames.front().day, frames.empty() ? 0 : frames.front().hour,
        frames.empty() ? 0 : frames.front().minute, gDay, gHour, gMinute, o.width, o.height,
        threads ? threads : "(unset)", o.drawn);
    const TownPlayer::Tally& t = player.tally();
    std::printf("the player: %d work days, %d pub visits, %d trips, %d sleeps, %d times stuck%s\n", t.workDays,
                t.pubVisits, t.trips, t.sleeps, t.stuck, gPlayerDead ? ", killed" : "");
    std::vector<const Frame*> all, byPhase[kPhases];
    std::vector<std::vector<const Frame*>> byDay;
    for (const Frame& f : frames) {
        all.push_back(&f);
        byPhase[f.phase].push_back(&f);
        // A day runs from 08:00 to 08:00.
        const size_t day = size_t(std::max(0, f.day - frames.front().day - (f.hour < 8 ? 1 : 0)));
        if (byDay.size() <= day) byDay.resize(day + 1);
        byDay[day].push_back(&f);
    }
    printTable("whole run", all);
    if (querying) printSeen(all);
    for (size_t d = 0; d < byDay.size(); ++d) {
        char title[64];
        std::snprintf(title, sizeof title, "day %zu from 08:00", d + 1);
        printTable(title, byDay[d]);
    }
    for (int p = 0; p < kPhases; ++p) printTable(kPhaseNames[p], byPhase[p]);
    // The busiest outdoor run and the busiest pub run.
    std::vector<const Frame*> busy, busyPub;
    for (Where where : {kOutdoors, kInPub}) {
        std::vector<const Frame*>& run = where == kOutdoors ? busy : busyPub;
        const size_t start = busiestStart(frames, where);
        for (size_t i = start; i < frames.size() && i < start + kBusyRun; ++i) run.push_back(&frames[i]);
        if (run.empty()) {
            std::printf("\nno %s run of %zu frames\n", where == kOutdoors ? "outdoor" : "pub", kBusyRun);
            continue;
        }
        char title[160];
        std::snprintf(title, sizeof title, "busiest %s run (frames %zu to %zu, day %d %02d:%02d, %s)",
                      where == kOutdoors ? "outdoor" : "pub", start, start + run.size() - 1, run.front()->day,
                      run.front()->hour, run.front()->minute, run.front()->doing.c_str());
        printTable(title, run);
        if (querying) printSeen(run);
    }

    // One line for --matrix.
    const Summary cpu = summariseBy(all, [](const Frame& f) { return f.total().cpu; });
    const Summary wallTime = summariseBy(all, [](const Frame& f) { return f.total().wall; });
    const Summary busyWall = summariseBy(busy, [](const Frame& f) { return f.total().wall; });
    const Summary busyCpu = summariseBy(busy, [](const Frame& f) { return f.total().cpu; });
    const Summary drawn = summariseBy(all, [](const Frame& f) { return double(f.drawn); });
    const Summary busyDrawn = summariseBy(busy, [](const Frame& f) { return double(f.drawn); });
    const Summary draws = summariseBy(all, [](const Frame& f) { return double(f.total().draws); });
    const Summary states = summariseBy(all, [](const Frame& f) { return double(f.total().states); });
    std::printf("\nsummary %dx%d %s %d %zu %.3f %.3f %.3f %.3f %.1f %.1f %.0f %.1f %.1f %.3f %.3f %.0f %.0f", o.width,
                o.height, threads ? threads : "-", o.drawn, frames.size(), cpu.mean, cpu.median, cpu.p99, cpu.worst,
                1000.0 / wallTime.mean, drawn.mean, drawn.worst, 1000.0 / busyWall.mean, busyDrawn.mean, busyCpu.median,
                busyCpu.p99, draws.mean, states.mean);
    for (int p = 0; p < kParts; ++p)
        std::printf(" %.3f", summariseBy(all, [p](const Frame& f) { return f.part[p].cpu; }).mean);
    std::printf("\n");

    app->shutdown();
    app->killWindow();
    delete app;
    return 0;
}

// ---- the matrix ------------------------------------------------------------------------------

int matrix(const char* self, double minutes) {
    std::string runs;  // each run's own tables, after the matrix
    std::printf("%-9s %3s %4s %6s | %6s %6s %6s %6s | %6s %5s %4s | %6s %5s %6s %6s | %5s %5s |", "size", "thr", "cap",
                "frames", "cpu", "median", "p99", "worst", "fps", "drawn", "most", "busy", "drawn", "median", "p99",
                "draws", "state");
    for (const char* name : kPartNames) std::printf(" %7.7s", name);
    std::printf("\n");
    std::fflush(stdout);
    for (const char* threads : {"1", "8"})
        for (const char* size : {"640x480", "1024x768"})
            for (int drawn : {0, 50, 200}) {
                char command[1024];
                std::snprintf(command, sizeof command, "LP_NUM_THREADS=%s '%s' --size %s --drawn %d --minutes %g",
                              threads, self, size, drawn, minutes);
                FILE* child = popen(command, "r");
                if (!child) return 1;
                char line[4096];
                std::string summary;
                runs += std::string("\n==== LP_NUM_THREADS=") + threads + " --size " + size + " --drawn " +
                        std::to_string(drawn) + "\n";
                while (std::fgets(line, sizeof line, child)) {
                    runs += line;
                    if (std::strncmp(line, "summary ", 8) == 0) summary = line + 8;
                }
                pclose(child);
                char sizeText[32], threadText[16];
                int cap = 0;
                size_t count = 0;
                double v[13], part[kParts];
                if (summary.empty() ||
                    std::sscanf(summary.c_str(),
                                "%31s %15s %d %zu %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf "
                                "%lf %lf %lf",
                                sizeText, threadText, &cap, &count, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                                &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &part[0], &part[1], &part[2], &part[3],
                                &part[4], &part[5], &part[6]) != 24) {
                    std::printf("%-9s %3s %4d: no summary\n", size, threads, drawn);
                    continue;
                }
                std::printf(
                    "%-9s %3s %4d %6zu | %6.3f %6.3f %6.3f %6.2f | %6.1f %5.1f %4.0f | %6.1f %5.1f %6.3f %6.3f | "
                    "%5.0f %5.0f |",
                    sizeText, threadText, cap, count, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10],
                    v[11], v[12]);
                for (double p : part) std::printf(" %7.3f", p);
                std::printf("\n");
                std::fflush(stdout);
            }
    std::fputs(runs.c_str(), stdout);
    return 0;
}

}  // namespace

#ifdef SALLOWMERE_TOWN_BENCH_WINDOW
// The scripted player posts his keys and mouse as on the headless backend;
// here they join the window's own queue.
namespace pf::headless {
void postMessage(uint32_t kind, WParam wParam, LParam lParam) {
    Message m;
    m.window = pf::sdl::state().window;
    m.kind = kind;
    m.wParam = wParam;
    m.lParam = lParam;
    pf::sdl::state().queue.post(m);
}
}  // namespace pf::headless
#endif

int main(int argc, char** argv) {
    Options o;
    bool all = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--size" && more && std::sscanf(argv[i + 1], "%dx%d", &o.width, &o.height) == 2)
            ++i;
        else if (a == "--drawn" && more)
            o.drawn = std::atoi(argv[++i]);
        else if (a == "--minutes" && more)
            o.minutes = std::atof(argv[++i]);
        else if (a == "--days" && more)
            o.days = std::max(1, std::atoi(argv[++i]));
        else if (a == "--no-queries")
            o.queries = false;
        else if (a == "--shots")
            o.shots = true;
        else if (a == "--matrix")
            all = true;
        else {
            std::fprintf(stderr,
                         "usage: %s [--size WxH] [--drawn N] [--days D] [--minutes M] [--shots] [--no-queries]\n"
                         "       %s --matrix [--minutes M]\n",
                         argv[0], argv[0]);
            return 2;
        }
    }
    if (all) return matrix(argv[0], o.minutes);
    return run(o);
}
