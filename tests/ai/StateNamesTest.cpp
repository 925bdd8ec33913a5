/*
 * Checks the state tables that give each character class readable names for its numbered states. A
 * table points to its base class's table, so the first test walks that chain and requires one
 * distinct, real name per state number a class can see. The second pins single lookups, inherited
 * and unknown numbers included. The last switches states on live characters and compares the lines
 * a StateStory collects with the expected text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "ai/AIBarman.h"
#include "ai/AIDraxo.h"
#include "ai/AIPoliceman.h"
#include "ai/AIRelaxedWoman.h"
#include "ai/AISkinhead.h"
#include "ai/AIWalkingMan.h"
#include "ai/AIWorkingDrinkingMan.h"
#include "ai/AIWorkingWoman.h"
#include "tests/gamekit/GameTest.h"
#include "tests/gamekit/StateStory.h"

namespace {

// The first test covers just the tables listed here, so a new character class needs its own entry.
const StateTable* const kEveryClass[] = {
    &AIHuman::kStateTable,        &AIHuntingHuman::kStateTable,
    &AIPoliceman::kStateTable,    &AISkinhead::kStateTable,
    &AIDraxo::kStateTable,        &AIBarman::kStateTable,
    &AICivilian::kStateTable,     &AIWalkingMan::kStateTable,
    &AIWorkingWoman::kStateTable, &AIWorkingDrinkingMan::kStateTable,
    &AIRelaxedWoman::kStateTable,
};

TEST(StateNames, EveryStateOfEveryClassHasANameOfItsOwn) {
    for (const StateTable* table : kEveryClass) {
        SCOPED_TRACE(table->className);
        ASSERT_TRUE(table->className && *table->className);
        // The states as the class sees them: its own names over its bases'.
        std::map<int, std::string> named;
        for (const StateTable* t = table; t; t = t->base) {
            // A fresh set per table: a class may reuse a number of its base, but one table may not
            // list a number twice.
            std::set<int> numbers;
            for (int i = 0; i < t->count; ++i) {
                EXPECT_TRUE(numbers.insert(t->names[i].state).second)
                    << t->className << " names state " << t->names[i].state << " twice";
                // The name is looked up from the class under test, not from t, so a number reused
                // by a derived class gets the derived name. When the base's row for it comes up
                // later, emplace leaves the first entry alone.
                named.emplace(t->names[i].state, table->nameOf(t->names[i].state));
            }
        }
        std::map<std::string, int> byName;
        for (const auto& [state, name] : named) {
            EXPECT_FALSE(name.empty() || name == "?") << "state " << state;
            // On a repeated name emplace inserts nothing and returns the entry already there, so
            // the message can give both state numbers.
            const auto [it, fresh] = byName.emplace(name, state);
            EXPECT_TRUE(fresh) << "\"" << name << "\" names both " << it->second << " and " << state;
        }
    }
}

// The same number is a different state in different classes, and the name says which.
TEST(StateNames, TheNameIsTheClasssOwn) {
    const struct {
        const StateTable& table;
        int state;
        const char* name;
    } cases[] = {
        {AIWorkingWoman::kStateTable, AIWorkingWoman::STATE_RESTING, "resting"},
        {AIWorkingDrinkingMan::kStateTable, AIWorkingDrinkingMan::STATE_AT_HOME, "at home"},
        {AIDraxo::kStateTable, AIDraxo::STATE_HOME, "home"},
        {AIRelaxedWoman::kStateTable, AIRelaxedWoman::STATE_INSIDE, "inside"},
        {AIWalkingMan::kStateTable, AICivilian::STATE_HIDING, "hiding"},
        {AIPoliceman::kStateTable, AIPoliceman::STATE_STRAFE, "strafe"},
        {AIDraxo::kStateTable, AIDraxo::STATE_RUN_SIDESTEP, "run sidestep"},
        {AISkinhead::kStateTable, AISkinhead::STATE_SIDESTEP, "sidestep"},
        {AISkinhead::kStateTable, AISkinhead::STATE_PUB_SEAT, "pub seat"},
        {AIPoliceman::kStateTable, AIHuman::STATE_FLEE_BLOCKED, "flee blocked"},
        {AIBarman::kStateTable, 40, "?"},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.table.nameOf(c.state), c.name) << c.table.className << " " << c.state;
}

class StateSwitches : public gamekit::GameTest {};

TEST_F(StateSwitches, EachCharacterTellsItsOwnClassAndTheStory) {
    AIDraxo draxo;
    AIWalkingMan walker(lists.all);
    AIWorkingWoman woman(lists.all);
    AIBarman barman(lists.all);
    const struct {
        AIHuman& who;
        const char* className;
    } cases[] = {{draxo, "AIDraxo"}, {walker, "AIWalkingMan"}, {woman, "AIWorkingWoman"}, {barman, "AIBarman"}};
    // Asked through an AIHuman reference, so the answer has to come from the object's own class.
    for (const auto& c : cases) EXPECT_STREQ(c.who.stateTable().className, c.className);

    gamekit::StateStory story;
    std::strcpy(woman.name, "Rita");
    story.follow(woman);
    // She is still in the walk state from construction, which is why the first line reads "walk ->
    // resting".
    woman.setState(AIWorkingWoman::STATE_RESTING);
    woman.setState(AIHuman::STATE_WALK, "out for the evening");
    woman.resumeState(AIHuman::STATE_FLEE, "the flight goes on");
    // resumeState tells the story a line too, making three with the two setState calls.
    ASSERT_EQ(story.lines.size(), 3u);
    // Without a reason the line ends at the new state.
    EXPECT_EQ(story.lines[0], "day 0 00:00 Rita: AIWorkingWoman walk -> resting");
    EXPECT_EQ(story.lines[1], "day 0 00:00 Rita: AIWorkingWoman resting -> walk: out for the evening");
    EXPECT_EQ(woman.stateReason, std::string("the flight goes on"));
    EXPECT_EQ(woman.step, AIHuman::STEP_RUN);
    EXPECT_EQ(describeState(woman), "3 (flee), step run");
}

}  // namespace
