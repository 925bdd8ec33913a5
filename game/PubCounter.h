// The player at a pub's counter: the money found on entry, the notices, the
// barman's offer as one status line, the deals on its keys and the bar. It
// also keeps which of district 0's rooms or of the district's pubs the player
// is in, and the one prompt that awaits its key there.
#pragma once

#include "town/PubRecord.h"
#include "town/TownGeometry.h"

class GLApp;
class MainScene;

// A status message and its values; id -1: no line.
struct OfferLine {
    int id = -1;
    int weapon = 0;  // whose texts the message uses: 1 pistol, 2 rifle, 0 the one in hand
    int a = -1, b = -1, c = -1;
};

// The line for the offer, from the weapons the player owns and holds.
OfferLine chooseOfferLine(const PubOffer& offer, bool antagonistAlive, bool chased);

class PubCounter {
public:
    // The entries of pubFlags. The rooms and the pubs share them and the
    // prompt: the player is in one place at a time, and leaving it takes its
    // prompt down.
    enum Flag { kAtHome = 0, kInClub = 1, kInGym = 2, kAtWork = 3, kInFirstPub = 4, kAtBar = 7, kFlagCount = 8 };

    bool pubFlags[kFlagCount] = {};
    bool promptShown = false;  // a prompt awaits its key: the pub's offer, or a room's
    bool bribePaid = false;    // paid while the offer line shows
    PubOffer offer = {};       // the pub's offer as last shown
    int roomsDistrict = 0;     // the district whose rooms and pubs the flags speak of

    // Each step inside pub pubIndex: the money found, the notices, the offer
    // line, the deals on the keys and the bar. entered is the pub's flag.
    void serve(MainScene& scene, GLApp* app, PubRecord* pub, int pubIndex, bool& entered, const TownRect& bar);
    // After each step of the player in district d: the pub he stands in is
    // served; one he has walked out of is told, and its text taken down.
    void visitPubs(MainScene& scene, GLApp* app, int d);
    // The player is somewhere else than the flags speak of (a trip, an
    // arrest's drop, the showdown): he has left every room and pub of the old
    // district, whose pubs these are.
    void leaveDistrict(PubRecord* const districtPubs[kPubsPerDistrict]);

private:
    void leavePub(PubRecord* pub, int index);
    // The offer's keys, read while its line is up.
    void dealOnKeys(MainScene& scene, GLApp* app, PubRecord* pub, int pubIndex);
};
