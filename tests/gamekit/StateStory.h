// The characters' state switches as a story, one line each, for the soaks'
// trace and for tests that look at why a character did what it did:
// "day 2 14:05 Kurt: AIPoliceman post -> to report: sent to a report".
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "ai/AIHuman.h"

namespace gamekit {

class StateStory : public StateTrace {
public:
    // out null: the lines are kept in `lines`; else they are only written.
    explicit StateStory(std::FILE* out = nullptr) : out_(out) {}

    void stateSwitched(const AIHuman& who, int from, const char* reason) override;
    // Tells the story of this character's switches from now on.
    void follow(AIHuman& who) { who.stateTrace = this; }

    std::vector<std::string> lines;

private:
    std::FILE* out_;
};

}  // namespace gamekit
