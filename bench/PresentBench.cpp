// The SDL backend's present step on a real X server (run under xvfb-run):
// milliseconds a swap of a 640 x 480 or 1024 x 768 frame takes with the gamma
// back at 1.0 after F5 and F6 (an identity ramp) and with a gamma of 1.05 after
// F5 alone (the ramp applied to the frame), the frame drawn into a framebuffer
// object, or with "Copy" copied out of the back buffer as where the driver has
// no framebuffer objects. The CPU column is the benchmark thread's time, or with
// "process" the whole process's (the GL driver's own threads too); readPixels
// counts the frame reads per swap, target whether the frames went to the target.
// Compare the two paths side by side:
//   LP_NUM_THREADS=8 xvfb-run -s "-screen 0 1024x768x24" present_bench
//     --benchmark_filter=AfterF5 --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include "core/GLWin.h"
#include "platform/Keys.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "platform/sdl/SdlBackend.h"
#include "tests/core/TestApp.h"
#include "tests/support/ReadPixelsCounter.h"

namespace {

void press(GLWin& window, int key) {
    GLWin::windowProc(window.windowHandle, pf::MSG_KEYDOWN, pf::WParam(key), 0);
    GLWin::windowProc(window.windowHandle, pf::MSG_KEYUP, pf::WParam(key), 0);
}

void swapAfterKeys(benchmark::State& state, std::initializer_list<int> keys, bool copy = false) {
    test::TestApp app;
    app.width = int(state.range(0));
    app.height = int(state.range(1));
    if (!app.createWindow()) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    pf::ContextRecord* context = pf::sdl::state().current;
    if (copy) context->caps.framebufferObject = false;
    for (int key : keys) press(app, key);
    state.counters["gamma"] = app.gamma;
    state.counters["identity"] = pf::sdl::state().rampIdentity;
    state.counters["width"] = app.width;
    glClearColor(0.3f, 0.5f, 0.7f, 1);
    const long readsBefore = test::readPixelsCalls();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        pf::swapBuffers(app.deviceContext);
        glFinish();
    }
    state.counters["readPixels"] =
        benchmark::Counter(double(test::readPixelsCalls() - readsBefore), benchmark::Counter::kAvgIterations);
    state.counters["target"] = context->target.bound;
    app.killWindow();
}

void BM_SwapAtGammaOneAfterF5F6(benchmark::State& state) { swapAfterKeys(state, {pf::VK_F5, pf::VK_F6}); }
void BM_SwapAtGammaAfterF5(benchmark::State& state) { swapAfterKeys(state, {pf::VK_F5}); }
void BM_SwapAtGammaAfterF5Copy(benchmark::State& state) { swapAfterKeys(state, {pf::VK_F5}, true); }

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({640, 480})->Args({1024, 768})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
}

BENCHMARK(BM_SwapAtGammaOneAfterF5F6)->Apply(sizes);
BENCHMARK(BM_SwapAtGammaAfterF5)->Apply(sizes);
BENCHMARK(BM_SwapAtGammaAfterF5Copy)->Apply(sizes);
BENCHMARK(BM_SwapAtGammaOneAfterF5F6)
    ->Name("process/BM_SwapAtGammaOneAfterF5F6")
    ->Apply(sizes)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_SwapAtGammaAfterF5)->Name("process/BM_SwapAtGammaAfterF5")->Apply(sizes)->MeasureProcessCPUTime();
BENCHMARK(BM_SwapAtGammaAfterF5Copy)->Name("process/BM_SwapAtGammaAfterF5Copy")->Apply(sizes)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
