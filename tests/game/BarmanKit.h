// Barmen for tests: each in a pub record of his own on the town graph, no
// level and no body, the player standing near his counter, the clock at day 5,
// 14:00 and no news; and what the speech rows hold, without their blanks.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/AIBarman.h"
#include "ai/AIPopulation.h"
#include "game/ProgramState.h"
#include "platform/Random.h"
#include "platform/Timing.h"
#include "tests/gamekit/Humans.h"
#include "tests/town/VenueTestSupport.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/PubRecord.h"
#include "town/TownGraph.h"

namespace barmankit {

inline std::string trimmed(const char* s) {
    std::string t(s);
    const size_t a = t.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return t.substr(a, t.find_last_not_of(' ') - a + 1);
}

// The speech rows as said last: both lines and their seconds.
struct Said {
    std::string first, second;
    int seconds;
    bool operator==(const Said& o) const { return first == o.first && second == o.second && seconds == o.seconds; }
};

inline std::ostream& operator<<(std::ostream& os, const Said& s) {
    return os << '"' << s.first << "\" / \"" << s.second << "\" (" << s.seconds << " s)";
}

class BarmanKit : public venuetest::PubDay {
protected:
    void SetUp() override {
        PubDay::SetUp();
        gNewsLevel = 9;
        for (int& alive : gPolicemenAlive) alive = 3;
    }

    AIBarman& make(int district, int pubIndex, int kind, uint8_t sellsWeapons = 1) {
        const TownCell& cell = gPubCells[district][pubIndex];
        pubs.push_back(std::make_unique<PubRecord>(district, pubIndex, sellsWeapons, cell.column, cell.row, 0));
        barmen.push_back(std::make_unique<AIBarman>(nullptr, nullptr, "barman", district, pubs.back().get(),
                                                    &population, lists.all, kind));
        AIBarman& b = *barmen.back();
        // Near enough to hear him, out of his way.
        gPlayerPos = b.position;
        gPlayerPos.x += 300;
        return b;
    }
    static bool isPrice(int p, BarmanPriceRange r) { return p % 100 == 0 && p >= 100 * r.lo && p <= 100 * r.hi; }

    // The speech rows; nothing said since the last call reads as empty.
    static Said said() {
        if (!gSpeechShown) return {"", "", 0};
        Said s{trimmed(gSpeechLine1), trimmed(gSpeechLine2), int(gSpeechExpiry - pf::wallClockSeconds())};
        clearSpeech();
        return s;
    }

    gamekit::TownLists lists;
    AIPopulation population{nullptr};
    std::vector<std::unique_ptr<PubRecord>> pubs;
    std::vector<std::unique_ptr<AIBarman>> barmen;
};

}  // namespace barmankit
