// The cost of a frame of the whole game on the stand-in archive, at 640 x 480
// on OSMesa: the start to the first town frame, then ten game minutes of
// frames (0.05 to 0.099 s each) with the player walking his day, each frame
// timed in two parts: the CPU side (the scene's update: clock, player, the 200
// characters, the dispatch) and the drawing (the world pass and the 2-D pass,
// finished). Prints the mean, the 99th percentile and the worst of each.
//
//   town_frame_bench [game minutes]
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/GLFrame.h"
#include "core/GLHeaders.h"
#include "game/GameState.h"
#include "game/Kob_Draxo.h"
#include "game/MainScene.h"
#include "game/ProgramState.h"
#include "platform/Headless.h"
#include "platform/Memory.h"
#include "platform/Window.h"
#include "tests/game/WholeGamePlayer.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct Summary {
    double mean, p99, worst;
};

// This thread's CPU time, which a busy machine's preemption does not add to.
double threadMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// This thread's page faults, and the times it gave the processor up (waiting)
// or had it taken away (preempted).
struct ThreadCounts {
    long faults, waits, preemptions;
};

ThreadCounts threadCounts() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return {u.ru_minflt + u.ru_majflt, u.ru_nvcsw, u.ru_nivcsw};
}

// One frame's CPU side as measured.
struct CpuFrame {
    double wall, cpu;
    long faults, waits, preemptions;
    int index;
    char clock[24];
};

Summary summarise(std::vector<double> v) {
    if (v.empty()) return {0, 0, 0};
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v) sum += x;
    const size_t p = std::min(v.size() - 1, size_t(double(v.size()) * 0.99));
    return {sum / double(v.size()), v[p], v.back()};
}

}  // namespace

int main(int argc, char** argv) {
    const double gameMinutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    // As the program does at its start.
    pf::keepFreedMemory();
    pf::headless::reset();
    pf::headless::setUnscriptedBoxHandler([](const pf::headless::BoxRecord&) {});
    pf::headless::scriptDialog([](pf::WindowHandle) {});  // Escape: normal
    resetProgramState();
    gArchiveName = SALLOWMERE_STANDIN_ARCHIVE;

    const Clock::time_point started = Clock::now();
    Kob_Draxo* app = makeApplication();
    app->width = app->displayWidth = 640;
    app->height = app->displayHeight = 480;
    if (!app->createWindow()) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    auto* scene = dynamic_cast<MainScene*>(app->scenes.at(1));
    // The menu's frame hands over; the main scene's entry runs in the next.
    uintptr_t last = 0;
    for (int i = 0; i < 256 && !(scene && scene->entered && app->currentScene() == scene); ++i) framePass(app, last);
    if (!scene || !scene->entered) {
        std::fprintf(stderr, "the town did not load\n");
        return 1;
    }
    pf::headless::advanceSeconds(0.05);
    for (int swaps = pf::headless::swapCount(); pf::headless::swapCount() == swaps;) framePass(app, last);
    glFinish();
    const double firstFrame = millisecondsSince(started);

    // An ordinary day's play: no errands for the soak's counts.
    TownPlayer::Wants wants;
    wants.arrest = wants.draxo = false;
    TownPlayer player(*app, *scene, wants);
    std::vector<double> cpu, cpuTime, draw;
    std::vector<CpuFrame> frames;
    uint32_t roll = 12345;
    double wall = 0;
    // The town clock turns 15 game minutes every 10 real seconds.
    for (double played = 0; played < gameMinutes * 10.0 / 15.0;) {
        roll = roll * 1103515245u + 12345u;
        const float dt = 0.05f + float((roll >> 16) % 50) / 1000.0f;
        player.input(dt);
        pf::Message m;
        while (pf::peekMessage(m)) {
            pf::translateMessage(m);
            pf::dispatchMessage(m);
        }
        wall += dt;
        if (wall >= 1.0) {
            pf::headless::advanceWallClock(1);
            wall -= 1.0;
        }
        gFrameTime = dt;
        gFramesPerSecond = 1.0f / dt;
        gElapsedTime += dt;
        CpuFrame f{};
        f.index = int(frames.size());
        std::snprintf(f.clock, sizeof f.clock, "day %d %d:%02d", gDay, gHour, gMinute);
        const ThreadCounts before = threadCounts();
        const double threadStart = threadMilliseconds();
        Clock::time_point t = Clock::now();
        app->update();
        f.wall = millisecondsSince(t);
        f.cpu = threadMilliseconds() - threadStart;
        const ThreadCounts after = threadCounts();
        f.faults = after.faults - before.faults;
        f.waits = after.waits - before.waits;
        f.preemptions = after.preemptions - before.preemptions;
        cpu.push_back(f.wall);
        cpuTime.push_back(f.cpu);
        frames.push_back(f);
        t = Clock::now();
        app->renderFrame();
        glFinish();
        draw.push_back(millisecondsSince(t));
        pf::swapBuffers(app->deviceContext);
        played += dt;
    }
    const Summary c = summarise(cpu), ct = summarise(cpuTime), d = summarise(draw);
    std::printf("start to the first town frame: %.0f ms\n", firstFrame);
    std::printf("%zu frames (%.1f game minutes, 200 characters), 640 x 480:\n", cpu.size(), gameMinutes);
    std::printf("  CPU side: mean %.3f ms, p99 %.3f ms, worst %.3f ms\n", c.mean, c.p99, c.worst);
    // The thread's own CPU time leaves out the time the machine gave others.
    std::printf("  CPU side, thread time: mean %.3f ms, p99 %.3f ms, worst %.3f ms\n", ct.mean, ct.p99, ct.worst);
    // The slowest by either measure, with their clock times: a frame slow in
    // thread time too did more work; one slow in wall time only waited.
    const auto slowest = [&frames](const char* title, double CpuFrame::*by) {
        std::sort(frames.begin(), frames.end(), [by](const CpuFrame& a, const CpuFrame& b) { return a.*by > b.*by; });
        std::printf("  the slowest CPU sides by %s:\n", title);
        for (size_t i = 0; i < frames.size() && i < 5; ++i)
            std::printf("    frame %d (%s): %.3f ms, thread time %.3f ms, %ld page faults, %ld waits, %ld preempted\n",
                        frames[i].index, frames[i].clock, frames[i].wall, frames[i].cpu, frames[i].faults,
                        frames[i].waits, frames[i].preemptions);
    };
    slowest("wall time", &CpuFrame::wall);
    slowest("thread time", &CpuFrame::cpu);
    std::printf("  drawing:  mean %.3f ms, p99 %.3f ms, worst %.3f ms\n", d.mean, d.p99, d.worst);
    std::printf("  CPU side share of the frame: %.1f %%\n", 100.0 * c.mean / (c.mean + d.mean));
    app->shutdown();
    app->killWindow();
    delete app;
    return 0;
}
