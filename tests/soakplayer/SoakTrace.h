// The one trace switch of the whole-game soak: SALLOWMERE_SOAK_TRACE set in
// the environment (to anything) makes the soak and its scripted player print,
// as they play, what they decided and why: each route planned (reached or
// not), each step of the player's frame that takes over from another, each
// barman's offer, the flights from Draxo, the hunt every half second while
// Draxo is near, the shot at him, the misdeed and the wait for the police,
// the player's death and who stood where the shot came from, each state
// switch of the hunters with its reason, and every 400 frames the clock, the
// errand, the money and the weapons. Unset, nothing is printed and nothing
// played differs.
#pragma once

namespace soakplayer {

// Read from the environment at every call, so that a test may set it.
bool tracing();
// As printf to the standard output, while tracing only.
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace soakplayer
