// The base of game and character tests: every game global back to its start
// value, no scripted rolls left over, the town graph standing, and the
// scene's five lists with one journal for the recording characters.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/ProgramState.h"
#include "platform/Random.h"
#include "tests/gamekit/Humans.h"
#include "tests/gamekit/Town.h"

namespace gamekit {

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetProgramState();
        pf::scriptRandom({});
        useTownGraph();
    }
    void TearDown() override { pf::scriptRandom({}); }

    // A recording character on list (0 to 3 a district, 4 roaming), owned by the test.
    RecordingHuman& add(const char* name, int list, float x, float z) {
        humans.push_back(std::make_unique<RecordingHuman>(journal, name, lists.all, x, z));
        lists.lists[list].add(humans.back().get());
        return *humans.back();
    }
    // Empties the lists and drops the characters made by add.
    void clearHumans() {
        for (HumanList& l : lists.lists) l.count = 0;
        humans.clear();
    }

    TownLists lists;
    Journal journal;
    std::vector<std::unique_ptr<RecordingHuman>> humans;
};

}  // namespace gamekit
