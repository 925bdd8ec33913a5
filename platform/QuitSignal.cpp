#include "platform/QuitSignal.h"

#include <signal.h>

#include <initializer_list>

namespace pf {
namespace {

// The handler may only store: the backend reads it back between events.
volatile sig_atomic_t& caughtSignal() {
    static volatile sig_atomic_t caught = 0;
    return caught;
}

void onQuitSignal(int signal) { caughtSignal() = signal; }

}  // namespace

void catchQuitSignals() {
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction now {};
        if (sigaction(signal, nullptr, &now) != 0) continue;
        if (now.sa_handler != SIG_DFL && now.sa_handler != onQuitSignal) continue;
        struct sigaction caught {};
        caught.sa_handler = onQuitSignal;
        sigemptyset(&caught.sa_mask);
        // A wait the signal cuts short is taken up again; the loop sees the quit at its next look.
        caught.sa_flags = SA_RESTART;
        sigaction(signal, &caught, nullptr);
    }
}

int takeQuitSignal() {
    const int signal = caughtSignal();
    if (!signal) return 0;
    caughtSignal() = 0;
    return signalExitCode(signal);
}

}  // namespace pf
