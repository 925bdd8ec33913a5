/*
 * Turns state and step numbers into text for traces and failure messages. A lookup starts at the
 * table of the character's own class and follows base up to the root, and the two describe
 * functions put the names it finds into one line.
 */
#include "ai/StateTrace.h"

#include "ai/AIHuman.h"

const char* StateTable::ownName(int state) const {
    // Compared by value, so the entries may stand in any order and the numbers may have gaps.
    for (int i = 0; i < count; ++i)
        if (names[i].state == state) return names[i].name;
    return nullptr;
}

const char* StateTable::nameOf(int state) const {
    for (const StateTable* t = this; t; t = t->base)
        if (const char* name = t->ownName(state)) return name;
    return "?";
}

const char* stepName(int step) {
    switch (step) {
        case AIHuman::STEP_ENTER:
            return "enter";
        case AIHuman::STEP_RUN:
            return "run";
        case AIHuman::STEP_EXIT:
            return "exit";
        default:
            return "?";
    }
}

std::string describeState(const AIHuman& who) {
    return std::to_string(who.state) + " (" + who.stateName() + "), step " + stepName(who.step);
}

std::string describeSwitch(const AIHuman& who, int from, int to, const char* reason) {
    const StateTable& table = who.stateTable();
    std::string line = table.className;
    line += ' ';
    line += table.nameOf(from);
    line += " -> ";
    line += table.nameOf(to);
    if (reason && *reason) {
        line += ": ";
        line += reason;
    }
    return line;
}
