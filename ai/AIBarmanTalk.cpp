// What the barman says: the greeting when the player calls him, the talk at
// the player's section, the friend's news and small talk, and his answer to
// Draxo with the friend's phone call.
#include <cstdio>

#include "ai/AIBarman.h"
#include "core/Dice.h"
#include "platform/Random.h"
#include "town/GameState.h"
#include "town/Gangs.h"
#include "town/HudMessages.h"
#include "town/PubRecord.h"
#include "town/WorldEvents.h"

namespace {

// How the barman names a district in the news: his own is "this district".
const char* districtWord(int d, int own) {
    // Indexed by district number, 0 to 3.
    static const char* const kWords[4] = {"your district", "the green district", "his district",
                                          "the blockers' district"};
    // Passing an own of -1 turns this off, so each district gets its word from the table;
    // tellTownNews uses that for level 5.
    if (d == own) return "this district";
    return d >= 0 && d < 4 ? kWords[d] : "this district";
}

}  // namespace

// Call this after choosing the lines, since they differ for a known and an unknown player.
// rollService also raises nothing until knowsPlayer is set.
void AIBarman::meetPlayer() {
    knowsPlayer = 1;
    if (pub) pub->playerKnown = 1;
}

// Gives the player's position, whereas onHit reports the barman's own.
void AIBarman::reportPlayer() { reportToPolice(district, nullptr, gPlayerPos.x, gPlayerPos.y, gPlayerPos.z, 0); }

// ---- the greeting ----------------------------------------------------------------------

void AIBarman::greetPlayer() {
    if (dead || !pub) return;
    switch (attitude) {
        case FRIEND:
            // The argument is passed on to servingSection, so having news can change which section
            // he comes to.
            if (hasSomethingToTell()) {
                sayCentred("Hello my friend!  Just a second...", 3);
                walkToOrder(1);
            } else {
                sayCentred("Hello my friend!", 3);
                walkToOrder(0);
            }
            return;
        case NEUTRAL:
            walkToOrder(0);
            return;
        case HOSTILE:
            // A hostile barman comes over only while a bribe can be paid. Otherwise he answers
            // from where he stands.
            if (pub->offer.bribePrice > -1) {
                walkToOrder(0);
                return;
            }
            greetAsHostile();
            break;
        default:
            greetAsAntagonistFriend();
            break;
    }
    // Reached by those who do not come over. Without this the call would stay pending after he has
    // already answered.
    pub->barmanCalled = 0;
}

void AIBarman::greetAsHostile() {
    const bool policeLine = district != 3 && callsPolice;
    bool spoke = true;
    // previousAttitude tells what he was before. Each of the two branches that use it sets it to
    // the present attitude, so the reproach for a fresh change is heard once.
    if (previousAttitude == NEUTRAL) {
        if (paidByAntagonist)
            sayCentred("Now I have some powerful friend.", 5);
        else if (policeLine)
            sayCentred("You've become a bad guy.", "Don't come here. I'm calling Police.", 6);
        else
            sayCentred("You've become a bad bad guy, pal...", 5);
        previousAttitude = attitude;
    } else if (previousAttitude == FRIEND) {
        if (policeLine)
            sayCentred("How dare you come here again?", "I'm calling Police.", 6);
        else
            sayCentred("How dare you come here again?", 5);
        previousAttitude = attitude;
    } else if (!knowsPlayer) {
        if (callsPolice)
            sayCentred("Look who we have here.", "The Police is on their way here.", 6);
        else
            sayCentred("You're not particularly welcome here.", 5);
    } else {
        spoke = false;
    }
    if (spoke) meetPlayer();
    // Runs even when he said nothing, so each call by the player brings a new report. A barman
    // turned by Draxo's money makes none from here.
    if (callsPolice && !paidByAntagonist) reportPlayer();
    step = STEP_RUN;
}

void AIBarman::greetAsAntagonistFriend() {
    const bool callsDraxo = callsAntagonist && !gAntagonistDead;
    // Going from NEUTRAL straight to Draxo's friend happens, for example, when the player shoots a
    // neutral barman in onHit.
    if (previousAttitude == NEUTRAL) {
        if (paidByAntagonist)
            sayCentred("Get out of here. Draxo is my friend now.", 5);
        else if (district != 3 && callsPolice)
            sayCentred("How dare you come here again?", "I'm calling Police.", 6);
        else
            sayCentred("How dare you come here again?", 5);
        previousAttitude = attitude;
    } else if (knowsPlayer) {
        // Draxo comes before the police in the lines, but with both flags set the police report
        // below still goes out.
        if (callsDraxo)
            sayCentred("My friend is coming to get you, f****r!", 5);
        else if (callsPolice)
            sayCentred("Police is coming to get you, f****r!", 5);
        else
            sayCentred("Nooo, not you again!", 5);
    } else if (callsDraxo) {
        sayCentred("Hey, he must be the guy the Draxo is looking for.", "I'm calling him...", 7);
    } else if (callsPolice) {
        sayCentred("Hey, he must be the killer.", "I'm calling Police!", 7);
    } else {
        sayCentred("What the hell is he looking for here?", 5);
    }
    // Comes after the lines, because the branches above tell a first meeting from a later one by
    // knowsPlayer.
    meetPlayer();
    if (callsPolice) reportPlayer();
    // He stays put before an unarmed player; either gun in the player's hands makes him leave the
    // bar. The route is cleared so that no queued bar place remains for the flight.
    if (!gHasPistol && !gHasRifle) {
        step = STEP_RUN;
    } else {
        route.clear();
        setState(STATE_FLEE, "the player came armed");
    }
}

// ---- the talk at the player's section ----------------------------------------------------

void AIBarman::offerWeapons() {
    if (dead || !pub) return;
    switch (attitude) {
        case FRIEND:
            offerAsFriend();
            break;
        case NEUTRAL:
            offerAsNeutral();
            break;
        case HOSTILE:
            offerAsHostile();
            break;
        default:
            return;  // Draxo's friend has nothing to say
    }
    // Runs after the offer methods, which still have to see whether the player was a stranger when
    // he came.
    meetPlayer();
    pub->talked = 1;
}

void AIBarman::offerAsFriend() {
    // The warning about Draxo is for a stranger, while Draxo lives and has not yet visited this
    // barman. In all other cases the friend goes on to his news, provided the player is still
    // present.
    if (knowsPlayer || gAntagonistDead || antagonistVisitDay != 0) {
        if (pub->playerPresent) tellNews();
        return;
    }
    const char* warned = "I heard there was some guy coming to town who";
    // The advice follows what the player lacks and is given only where weapons are sold. A player
    // with both guns, or with one in a pub that sells none, falls through to the general warning.
    if (sellsWeapons && !gHasPistol && !gHasRifle)
        sayCentred(warned, "wanted to kill you. I can sell you some weapons.", 10);
    else if (sellsWeapons && !gHasPistol && gHasRifle)
        sayCentred(warned, "wanted to kill you. You might want a pistol too.", 10);
    else if (sellsWeapons && gHasPistol && !gHasRifle)
        sayCentred(warned, "wanted to kill you. You better buy a rifle.", 10);
    else if (gHasPistol || gHasRifle)
        sayCentred("You must already know about Draxo", "Watch out, he can be anywhere.", 10);
    else {
        const char* named = "I heard there was some guy called Draxo coming to town who";
        // Reached only by an unarmed player in a pub without weapons. One roll serves both tests:
        // below 30 the first line, 30 to 59 the second, the rest the third.
        const int r = roll100();
        if (r < 30)
            sayCentred(named, "wanted to kill you. You better get yourself some weapons.", 10);
        else if (r < 60)
            sayCentred(named, "wanted to kill you. If you see him, you better RUN!", 10);
        else
            sayCentred(named, "wanted to kill you. They say he's a rifleman.", 10);
    }
}

void AIBarman::offerAsNeutral() {
    // The explanation for a lost friendship takes the place of any sales talk, once.
    if (previousAttitude == FRIEND) {
        sayCentred("You kill too many people.", 5);
        previousAttitude = attitude;
        return;
    }
    // The missing rifle is looked at first, so a player with neither gun is offered weapons and
    // one with a pistol more firepower.
    if (sellsWeapons && !gHasRifle) {
        if (!gHasPistol)
            sayCentred(knowsPlayer ? "You again.  You want a weapon or what?"
                                   : "Hello. I heard about you. You want some weapons?",
                       5);
        else
            sayCentred(knowsPlayer ? "You again.  You could buy more firepower."
                                   : "Hello. I heard about you. You want more firepower?",
                       5);
        return;
    }
    // Here a seller's customer already has the rifle, so only the pistol can be missing. Pubs
    // without weapons skip both questions.
    if (sellsWeapons && !gHasPistol) {
        sayCentred(knowsPlayer ? "You again.  You could buy this small pistol too."
                               : "Hello. I heard about you. You want a pistol too?",
                   5);
        return;
    }
    if (!gAntagonistDead && visitUntold()) {
        // Compares calendar days, not countingDay: at 01:00 a visit from 23:00 is already reported
        // as yesterday's.
        if (antagonistVisitDay == gDay)
            sayCentred("Some guy was asking about you today.", 3);
        else if (antagonistVisitDay == gDay - 1)
            sayCentred("Some guy was asking about you yesterday.", 3);
        else
            sayCentred("Some guy was was here a few days ago", "He was asking about you", 10);
        // Keeps him from repeating the same visit; the next one clears the flag again.
        antagonistVisitTold = 1;
        return;
    }
    sayCentred(knowsPlayer ? "You again. Yes?" : "Hello.", 3);
}

void AIBarman::offerAsHostile() {
    // Uses pub without a check because offerWeapons has already returned when there is none.
    // greetPlayer sends him over only with a bribe price set, but the offer may have been priced
    // anew by the time he speaks.
    if (pub->offer.bribePrice < 0) {
        if (previousAttitude == NEUTRAL) {
            sayCentred(
                paidByAntagonist ? "I have some other friends now!" : "You have nothing to come here for, killer!", 5);
            previousAttitude = attitude;
        } else {
            sayCentred("You're not particularly welcome here.", 5);
        }
    } else if (previousAttitude == NEUTRAL) {
        if (paidByAntagonist)
            sayCentred("Someone just paid me. Maybe if you overpay him...", 6);
        else
            sayCentred("You killed too many people. I don't like you.", "Maybe if you paid me...", 6);
        previousAttitude = attitude;
    } else {
        sayCentred("You're not particularly welcome here.", "People get hurt, you know. Unless they pay...", 5);
    }
    // He reports the player even while asking for money. Paying makes him NEUTRAL, which clears
    // callsPolice.
    if (callsPolice) reportPlayer();
}

// The day test is needed because antagonistVisitTold starts at 0: without it a barman who has not
// seen Draxo yet would tell of a visit.
bool AIBarman::visitUntold() const { return antagonistVisitDay != 0 && !antagonistVisitTold; }

// ---- the friend's news -----------------------------------------------------------------

void AIBarman::tellNews() {
    if (dead) return;
    if (!gAntagonistDead && tellAntagonistNews()) return;
    if (tellTownNews()) return;
    // The second killing in his own district brings the warning. The range check guards the index
    // into gPlayerKills.
    if (district >= 0 && district < 4 && gPlayerKills[district] >= 2 && !killWarningGiven) {
        sayCentred("If you continue to kill people I'll no longer be your friend.", 3);
        killWarningGiven = 1;
        return;
    }
    smallTalk();
}

bool AIBarman::tellAntagonistNews() {
    // An open offer is not marked as told, so it is repeated at every talk and holds back the news
    // of a visit until it is taken down.
    if (pub && pub->offer.hireOffered) {
        // One byte more than a display line for the terminator; snprintf cuts a longer text to the
        // line's length.
        char first[kHudLineLength + 1], second[kHudLineLength + 1];
        std::snprintf(first, sizeof first, "Fren, I can organize %d Skinheads from the next block", gSkinheadsPerHire);
        std::snprintf(second, sizeof second, "to attact the Draxo whenever he appears - for %d", gSkinheadHirePrice);
        sayCentred(first, second, 10);
        return true;
    }
    if (pub && pub->offer.showdownOffered) {
        sayCentred("Do you want me to set up a duel with Draxo now?", 3);
        return true;
    }
    // False sends tellNews on to the town news.
    if (!visitUntold()) return false;
    if (antagonistVisitDay == gDay)
        sayCentred("My friend, the Draxo was here today!", "Of course I did not tell him about you!", 10);
    else if (antagonistVisitDay == gDay - 1)
        sayCentred("My friend, the Draxo was here yesterday!", "Of course I did not say a word about you!", 10);
    else
        sayCentred("My friend, that bastard was here a few days ago!", "Of course I did not tell him about you!", 10);
    antagonistVisitTold = 1;
    return true;
}

bool AIBarman::tellTownNews() {
    const int level = gNewsLevel, d = gNewsDistrict;
    // Level 9, the mark for no news, is refused here along with anything else outside the tables.
    if (level < 0 || level > 8 || d < 0 || d > 3) return false;
    static const char* const kFirst[9] = {
        "CONGRATULATIONS my friend!!!",
        "Did you hear that Draxo was killed by one of the skinheads",
        "Did you hear that Draxo was killed by police",
        "Did you hear that Draxo eliminated ALL police",
        "That bastard Draxo killed a bunch of people in",
        "Watch out! Draxo has befriended all bartenders in",
        "Did you hear that Draxo has just killed a policeman in",
        "Did you hear that Draxo has just killed someone in",
        "Draxo has befriended a bartender in ",
    };
    // The second lines, after the district's word.
    static const char* const kSecond[8] = {
        nullptr,
        "? I guess it is over for you now.",
        "? I guess it is over for you now.",
        "?",
        ". People hate him.",
        ". You better don't go there.",
        "? He escaped, and is still alive.",
        "? He's frustrated for not seeing YOU!",
    };
    char second[kHudLineLength + 1];
    const bool own = d == district;
    if (level == 0) {
        std::snprintf(second, sizeof second, "%s", "I am so happy you got that bastard.");
    } else if (level == 5) {
        // Named by its word, also when it is his own.
        std::snprintf(second, sizeof second, "%s%s", districtWord(d, -1), kSecond[5]);
    } else if (level == 7 && !own && d == 2) {
        std::snprintf(second, sizeof second, "%s", "his district?  Man, he's mad!");
    } else if (level == 7 && !own && d == 3) {
        std::snprintf(second, sizeof second, "%s", "the blockers' district? No wonder. Those skinheads...");
    } else if (level < 8) {
        // "in" leads the killings of Draxo and of the police.
        std::snprintf(second, sizeof second, "%s%s%s", level <= 3 ? "in " : "", districtWord(d, district),
                      kSecond[level]);
    }
    if (level == 8) {
        // One line, with the word of the district where it happened.
        char first[kHudLineLength + 1];
        std::snprintf(first, sizeof first, "%s%s.", kFirst[8], districtWord(d, district));
        sayCentred(first, 10);
    } else {
        sayCentred(kFirst[level], second, 10);
    }
    // The news is shared by the whole town, so once one friend has told it the others no longer
    // can.
    gNewsLevel = 9;
    return true;
}

void AIBarman::smallTalk() {
    // One roll picks the subject. The limits are cumulative, so each must stay above the one
    // before it.
    const int r = roll100();
    // Draxo's death needs its own set, because the lines further down speak of him as alive.
    if (gAntagonistDead) {
        if (r < 30)
            sayCentred("How are you doing my friend?", 3);
        else if (r < 60)
            sayCentred("So wat's up buddy?", 3);
        else if (district == 2)
            sayCentred("Draxo used to live in this district!", 3);
        else
            districtTalk();
        return;
    }
    const char* unseen = "I haven't seen the Draxo but I won't tell him";
    // Advice by weapons: none, then only a pistol, then only a rifle. The last is mentioned about
    // half the time; otherwise that player is treated like one with both guns and judged by
    // gEffectiveSkill, 100 being enough.
    if (r < 15) {
        if (!gHasPistol && !gHasRifle)
            sayCentred(unseen, "about you. You better get yourself a gun and practise.", 10);
        else if (gHasPistol && !gHasRifle)
            sayCentred(unseen, "about you. You better get yourself a rifle.", 10);
        else if (!gHasPistol && pf::rand() % 2 == 0)
            sayCentred(unseen, "about you. You still might buy a gun.", 10);
        else if (gEffectiveSkill >= 100)
            sayCentred("Looks like you can get the bastard now.", 3);
        else
            sayCentred(unseen, "about you. Do you practise shooting?", 10);
    } else if (r < 25) {
        // Districts 1 and 3 share the last answer, the next district, while 0 is described as far
        // away.
        if (district == 0)
            sayCentred("That guy 'Draxo' lives in another district.", "Pretty far from here.", 10);
        else if (district == 2)
            sayCentred("My friend! Draxo lives in this district!", "Be extra carefull!", 10);
        else
            sayCentred("Draxo? He lives in the next district.", 3);
    } else if (r < 35) {
        sayCentred("You can get some money in pubs once a day.",
                   "The money in different districts vary. So does the risk.", 10);
    } else if (r < 45) {
        sayCentred("They say the Draxo is an excellent shot.", "If you just stand still, he'll shoot you in no time.",
                   10);
    } else if (r < 55) {
        sayCentred("Neutrals are OK, but watch for those hostile bartenders.",
                   "They might even call Draxo or Police against you.", 10);
    } else if (r < 65) {
        sayCentred("You can bribe some bartenders and befriend them.", 3);
    } else if (r < 75) {
        sayCentred("If the Draxo shows in this pub, I'll immediately let you know.", 3);
    } else if (r < 85) {
        sayCentred("Don't shoot at people. Nobody likes that.", "Besides, the policemen are pretty tough...", 10);
    } else {
        // Rolls of 85 and above.
        districtTalk();
    }
}

void AIBarman::districtTalk() {
    switch (district) {
        case 0:
            sayCentred("Our district is occupied by working people mostly.",
                       "It should be pretty safe here but you never know.", 10);
            break;
        case 1:
            sayCentred("This district is full of those ladies.",
                       "They don't work, just live easy life... I don't know...", 10);
            break;
        case 2:
            sayCentred("My friend! Draxo lives in this district!", "Be extra carefull!", 10);
            break;
        case 3:
            sayCentred("Those skinheads can defend themselves.", "They kill each other but they can unite themselves!",
                       10);
            break;
        // A district outside 0 to 3 gets no line at all.
        default:
            break;
    }
}

// ---- Draxo at the counter ------------------------------------------------------------------

void AIBarman::onAntagonistVisit() {
    if (dead) return;
    switch (attitude) {
        // A friend denies it whether or not he has met the player; the others answer according to
        // knowsPlayer.
        case FRIEND:
            sayCentred("Errrghh, hello...  Naah, I've never seen that guy here.", 3);
            break;
        case NEUTRAL:
            sayCentred(knowsPlayer ? "Hello.  Yeah, I've seen him..." : "Hello.  No, I've never seen that guy...", 3);
            break;
        default:
            if (knowsPlayer)
                sayCentred("Draxo! Hello brother! Sure, he was here!", 3);
            else
                sayCentred("Draxo! Hello brother!  No, I haven't seen him.", "But sure will let you know if he shows!",
                           10);
            break;
    }
    // A friend's phone call takes the place of the count, so such a visit does not bring a
    // betrayal nearer. A friend who has not met the player, or whose player is dead, goes through
    // the count like the others.
    if (attitude == FRIEND && knowsPlayer && !gPlayerDead)
        phonePlayer();
    else
        countAntagonistVisit(gDay, gHour);
    // countAntagonistVisit has written the same values on its path, but the phone path has not,
    // and the friend's news depends on them.
    antagonistVisitDay = gDay;
    antagonistVisitHour = gHour;
    // A new visit is news again.
    antagonistVisitTold = 0;
    if (!pub) return;
    // The pub record keeps its own day of the visit and the mark that Draxo has been greeted.
    pub->antagonistVisitDay = gDay;
    pub->antagonistGreeted = 1;
}

void AIBarman::phonePlayer() {
    if (!pub) return;
    // Each text takes exactly one number, the pub's, and the array is indexed by district, which
    // is checked just below.
    static const char* const kPhone[4] = {
        "(phone) 'Halo, is it you? Draxo is in my 'Red %d' pub in OUR district!'",
        "(phone) 'Halo, is it you? Draxo is in my 'Green %d' pub in the green district!'",
        "(phone) 'Halo, is it you? Draxo is in my 'Purple %d' pub in his own district!'",
        "(phone) 'Halo, is it you? Draxo is in my 'Blue %d' pub in the blockers district!'",
    };
    if (district < 0 || district > 3) return;
    // The hired gang is sent before the message is composed, so it goes even when the second line
    // is about another service.
    if (pub->skinheadsHired) sendGangAfterAntagonist(district, pub->pubIndex);
    char text[kHudLineLength + 1], line[kHudLineLength + 1];
    // pubIndex counts from 0 and the names from 1: index 0 in district 0 reads 'Red 1'.
    std::snprintf(text, sizeof text, kPhone[district], pub->pubIndex + 1);
    centredLine(text, line, sizeof line);
    const char* second = nullptr;
    int seconds = 4;
    // Only the first service that applies is mentioned, and it also sets how long the message
    // stays. With none, a single line stays 4 seconds.
    if (pub->keepHimService) {
        second = "I'll try to keep him here longer.";
        seconds = 5;
    } else if (pub->badDrinkService) {
        second = "I just gave him a bad drink... he should be pretty sick for a while.";
        seconds = 6;
    } else if (pub->skinheadsHired) {
        second = "I'll try to call the skinheads you have hired.";
        seconds = 3;
    }
    if (second) {
        char below[kHudLineLength + 1];
        // Each line is centred in its own buffer, as the two differ in length and say2 receives
        // both at once.
        centredLine(second, below, sizeof below);
        say2(line, below, seconds);
    } else {
        say(line, seconds);
    }
    gSpeakerKind = 0;
}
