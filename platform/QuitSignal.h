// An interrupt or a termination ends the program through its own loop, so the
// game is torn down as on any other quit: the backends catch the signal and
// post the quit message with the code a shell gives a program the signal
// ended, 128 + its number.
#pragma once

namespace pf {

constexpr int signalExitCode(int signal) { return 128 + signal; }

// Catches SIGINT and SIGTERM where they still take their default action: a
// program started with them ignored keeps them ignored.
void catchQuitSignals();
// The exit code of the signal caught since the last call, or 0 when none was.
int takeQuitSignal();

}  // namespace pf
