// Every game module's state back to its program-start value, so that one
// process (a test binary) can start several games.
#pragma once

void resetProgramState();
