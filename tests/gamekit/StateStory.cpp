/*
 * Builds one line per switch, stamped with the game clock, so day 3 at 9:05 gives "day 3 09:05 ";
 * a character with an empty name gets no name part.
 */
#include "tests/gamekit/StateStory.h"

#include "town/GameState.h"

namespace gamekit {

void StateStory::stateSwitched(const AIHuman& who, int from, const char* reason) {
    char when[32];
    std::snprintf(when, sizeof when, "day %d %02d:%02d ", gDay, gHour, gMinute);
    std::string line = when;
    if (*who.name) {
        line += who.name;
        line += ": ";
    }
    line += describeSwitch(who, from, who.state, reason);
    if (out_)
        std::fprintf(out_, "%s\n", line.c_str());
    else
        lines.push_back(std::move(line));
}

}  // namespace gamekit
