// The characters' states by name, and the trace of their switches: each
// switch can give its reason, so that a trace reads as a story
// ("AIPoliceman post -> to report: sent to a report") rather than numbers.
#pragma once

#include <string>

class AIHuman;

struct StateName {
    int state;
    const char* name;
};

// The states a class adds or renames; the rest are its base's.
struct StateTable {
    const char* className;
    const StateName* names;
    int count;
    const StateTable* base;  // null for the root

    // The name along the chain, the class's own first; "?" when none has it.
    const char* nameOf(int state) const;
    // Whether this table, not a base, names the state.
    const char* ownName(int state) const;
};

// Told of every state switch of the characters it is given to.
class StateTrace {
public:
    virtual ~StateTrace() = default;
    // who.state is the new state; reason is who.stateReason, empty when none was given.
    virtual void stateSwitched(const AIHuman& who, int from, const char* reason) = 0;
};

// "<class> <from> -> <to>: <reason>"; without a reason the line ends at the new state.
std::string describeSwitch(const AIHuman& who, int from, int to, const char* reason);
// "enter", "run" or "exit"; "?" for anything else.
const char* stepName(int step);
// The state for a failure message: "<number> (<name>), step <step>".
std::string describeState(const AIHuman& who);
