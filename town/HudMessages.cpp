/*
 * Keeps the two HUD texts, a status line picked by id from a table and a speech of up to two
 * lines, each with a shown flag and an expiry in wall-clock seconds. The status line has a lock,
 * gStatusSticky: while it is set, showMessage drops new messages, and only a clear or the expiry
 * lifts it. showResult clears first and so gets through, while showRefusal gives way to a locked
 * alarm. Speech has no lock, so the latest one replaces the one before. expireMessages must be
 * called regularly, or a locked line stays and keeps blocking others.
 */
#include "town/HudMessages.h"

#include <cstdio>
#include <cstring>

#include "platform/Timing.h"

// The extra byte here and in the speech lines is for the closing zero.
char gStatusText[kHudLineLength + 1] = {};
uint8_t gStatusShown = 0;
uint8_t gStatusSticky = 0;
// Only looked at while gStatusSticky is set; a line without the lock has no time limit.
int64_t gStatusExpiry = 0;
uint8_t gPubOfferShown = 0;
char gSpeechLine1[kHudLineLength + 1] = {};
char gSpeechLine2[kHudLineLength + 1] = {};
uint8_t gSpeechShown = 0;
int64_t gSpeechExpiry = 0;

namespace {

// The id is the position in kStatusTexts, so the table's order must match the message ids.
struct StatusText {
    int pad;  // blanks in front, which centre the text on the line
    const char* text;
};

// The texts by id; the second texts of 10 to 12 and of the weapon-dependent
// ids are chosen in showMessage.
const StatusText kStatusTexts[kStatusMessageCount] = {
    {20, "YOU'RE HIT !!!"},
    {15, "YOU HEAR A RIFLE SHOT!"},
    {25, "AT HOME"},
    {1, "AT HOME.  Press 8 to sleep till 8am. Press 0 to sleep till 12pm.  "},
    {7, "YOU SLEPT TILL %d.  YOU FEEL MUCH BETTER NOW."},
    {1, "YOU'RE BECOMING TIRED. YOU CAN GO HOME TO SLEEP (PRESS H FOR DIRECTION)"},
    {8, "YOU'RE TIRED. YOU CAN GO HOME TO SLEEP (PRESS H FOR DIRECTION)"},
    {19, "YOU CAN'T DO IT WHEN BEING CHASED"},
    {18, "YOU CAN GET NO SLEEP WHEN BEING CHASED"},
    {14, "PUBS ARE OPEN 12PM - 4AM"},
    {9, "IN PUB '1'.    YOU EARN $%d"},
    {9, "IN PUB '2'.    YOU EARN $%d"},
    {9, "IN PUB '3'.    YOU EARN $%d"},
    {14, "YOU DON'T HAVE ENOUGH MONEY"},
    {10, "B: BRIBE THE BARTENDER FOR $%d"},
    {0, "G: BUY A GUN FOR $%d,  B: BRIBE THE BARTENDER FOR $%d"},
    {2, "R: BUY A RIFLE FOR $%d, B: BRIBE THE BARTENDER FOR $%d"},
    {0, "G: BUY A GUN ($%d), R: BUY A RIFLE ($%d), B: BRIBE HIM ($%d)"},
    {0, "R: BUY A RIFLE ($%d), B: BRIBE THE BARTENDER ($%d), A: PISTOL AMMO ($%d)"},
    {0, "G: BUY A GUN ($%d), B: BRIBE THE BARTENDER ($%d), A: RIFLE AMMO ($%d)"},
    {4, "A: PISTOL AMMO %dPCS FOR $%d,  B: BRIBE THE BARTENDER FOR $%d"},
    {4, "G: BUY A GUN FOR $%d,  R: BUY A RIFLE FOR $%d"},
    {16, "G: BUY A GUN FOR $%d"},
    {17, "R: BUY A RIFLE FOR $%d"},
    {4, "R: BUY A RIFLE FOR $%d,  A: PISTOL AMMO %dPCS FOR $%d"},
    {4, "G: BUY A GUN FOR $%d,  A: RIFLE AMMO %dPCS FOR $%d"},
    {8, "A: BUY PISTOL AMMO (%dPCS FOR $%d)"},
    {13, "S: HIRE %d SKINHEADS FOR %d"},
    {8, "S: HIRE %d SKINHEADS FOR %d,  A: PISTOL AMMO"},
    {18, "SKINHEADS HIRED!"},
    {10, "D: SET DUEL WITH DRAXO NOW,  A: BUY PISTOL AMMO (%dPCS FOR $%d)"},
    {16, "D: SET DUEL WITH DRAXO NOW"},
    {9, "THE DUEL IS STARTING NOW!"},
    {21, "YOU PICKED $%d"},
    {19, "YOU PICKED %d AMMO"},
    {19, "YOU PICKED $%d AND %d AMMO"},
    {19, "YOU PICKED A PISTOL"},
    {19, "YOU PICKED A RIFLE"},
    {8, "PRESS Y TO TAKE A %dHR SHOOTING LESSON FOR $%d"},
    {2, "YOU DON'T HAVE ENOUGH MONEY TO TAKE A SHOOTING LESSON.         "},
    {11, "YOU ARE TOO TIRED TO TAKE A SHOOTING LESSON."},
    {18, "SHOOTING SKILLS IMPROVED"},
    {10, "YOU CAN TAKE ONLY ONE LESSON PER DAY"},
    {7, "YOUR SHOOTING SKILLS LEVEL IS AT MAXIMUM"},
    {6, "THE CLUB IS OPEN 10 - 22. INCLUDE %dHR LESSON TIME IN IT"},
    {11, "PRESS Y TO TAKE A %dHR WORKOUT FOR $%d"},
    {5, "YOU DON'T HAVE ENOUGH MONEY TO TAKE A WORKOUT"},
    {10, "YOU ARE TOO TIRED TO TAKE A WORKOUT"},
    {10, "YOU CAN TAKE ONLY ONE WORKOUT PER DAY"},
    {10, "MAXIMUM HEALTH AND ENERGY INCREASED"},
    {6, "YOU ARE MAXIMALLY BEEFED UP, CAN'T GET ANY STRONGER"},
    {6, "THE GYM IS OPEN 10 - 22. INCLUDE %dHR WORKOUT TIME IN IT"},
    {0, "YOU HAVE ABANDONED YOUR JOB FOR MORE THAN 1 DAY AND YOU ARE FIRED "},
    {5, "ANOTHER BORING DAY AT WORK IS OVER. EARNED $%d"},
    {19, "YOUR JOB STARTS AT 9AM"},
    {14, "YOUR HOME IS STRAIGHT AHEAD"},
    {14, "YOUR HOME IS ON YOUR LEFT"},
    {14, "YOUR HOME IS ON YOUR RIGHT"},
    {15, "YOUR HOME IS BEHIND YOU"},
    {11, "YOU DO NOT KNOW THAT DISTRICT YET"},
    {11, "NOT ENOUGH ENERGY TO TRAVEL"},
    {9, "DESTINATION PLACE IS OCCUPIED BY SOMEBODY"},
    {12, "YOU CAN'T ESCAPE A CHASE LIKE THAT"},
    {16, "ARRIVED AT HOME DISTRICT"},
    {14, "ARRIVED AT THE GREEN DISTRICT"},
    {14, "ARRIVED AT THE DRAXO'S DISTRICT"},
    {12, "ARRIVED AT THE BLOCKERS' DISTRICT"},
    {5, "YOU'VE BEEN ARRESTED FOR 5 DAYS. YOU LOST YOUR WEAPONS."},
    {18, "YOU GOT KILLED..."},
};

// The rifle's texts of the ids that depend on the weapon in hand.
const char* rifleText(int id) {
    // Each text must take the same numbers in the same order as the pistol text in the table,
    // since both are formatted by one call.
    switch (id) {
        case kMsgOfferAmmoBribe:
            return "A: RIFLE AMMO %dPCS FOR $%d,  B: BRIBE THE BARTENDER FOR $%d";
        case kMsgOfferAmmo:
            return "A: BUY RIFLE AMMO (%dPCS FOR $%d)";
        case kMsgOfferHireAmmo:
            return "S: HIRE %d SKINHEADS FOR %d,  A: RIFLE AMMO";
        case kMsgOfferDuelAmmo:
            return "D: SET DUEL WITH DRAXO NOW,  A: BUY RIFLE AMMO (%dPCS FOR $%d)";
        default:
            return nullptr;
    }
}

// Pads, then formats the table's own text (its only conversions are %d).
void formatStatus(int pad, const char* text, int v1, int v2, int v3) {
    // Wider than the line, because the text still holds its conversions and is cut to the line's
    // length only in the second pass.
    char format[2 * (kHudLineLength + 1)];
    // Printing an empty string at width pad gives the blanks. The text goes in through %s, so its
    // own %d survive for the next call: pad 21 with "YOU PICKED $%d" and v1 of 50 ends as 21
    // blanks and "YOU PICKED $50".
    std::snprintf(format, sizeof format, "%*s%s", pad, "", text);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // Three values are passed whatever the text uses; surplus arguments are ignored, but a text
    // with a fourth conversion would read one that is not there.
    std::snprintf(gStatusText, sizeof gStatusText, format, v1, v2, v3);
#pragma GCC diagnostic pop
}

// A speech text is shown as it stands, but for "%%", which shows one '%'.
void copySpeech(char* line, const char* text) {
    int n = 0;
    for (const char* p = text ? text : ""; *p && n < kHudLineLength; ++p) {
        // Skips the first of the pair and copies the second, so "50%%" shows "50%". A single '%'
        // is copied unchanged, as speech never goes through printf.
        if (p[0] == '%' && p[1] == '%') ++p;
        line[n++] = *p;
    }
    line[n] = 0;
}

}  // namespace

void showMessage(int id, uint8_t sticky, int a, int b, int c) { showMessageFor(gCurrentWeapon, id, sticky, a, b, c); }

// The weapon is a parameter so that a caller can ask for the texts of a weapon other than the one
// in hand.
void showMessageFor(int weapon, int id, uint8_t sticky, int a, int b, int c) {
    if (gStatusSticky) return;
    const int64_t now = pf::wallClockSeconds();
    // Any accepted message ends the protection of a pub offer; it is given again further down if
    // the new id is a pub line.
    gPubOfferShown = 0;
    gStatusShown = 1;
    if (sticky) {
        gStatusSticky = 1;
        gStatusExpiry = now + 5;
    }
    // By now the line is switched on, and locked if sticky was asked for, so an unknown id shows
    // the previous text again.
    if (id < 0 || id >= kStatusMessageCount) return;

    const StatusText& entry = kStatusTexts[id];
    // Any weapon but the pistol gives the rifle's size here; the ammo offers that use it let only
    // weapons 1 and 2 through.
    const int clip = weapon == 1 ? gPistolClipSize : gRifleClipSize;
    switch (id) {
        case kMsgInFirstPub:
        case kMsgInFirstPub + 1:
        case kMsgLastPub:
            // A negative amount means there are no earnings to report, so only the pub's number is
            // shown: the id after kMsgInFirstPub gives "IN PUB '2'". The text is shorter, hence
            // the wider pad.
            if (a <= -1) {
                char text[16];
                std::snprintf(text, sizeof text, "IN PUB '%d'", id - kMsgInFirstPub + 1);
                formatStatus(20, text, 0, 0, 0);
            } else {
                formatStatus(entry.pad, entry.text, a, b, c);
            }
            break;
        case kMsgOfferAmmoBribe:
        case kMsgOfferAmmo:
        case kMsgOfferHireAmmo:
        case kMsgOfferDuelAmmo:
            if (weapon != 1 && weapon != 2) break;  // the line keeps its text
            // The hire texts have room for the number hired and the price only, so a and b come
            // first. The others start with the clip size: a pistol clip of 8 with a of 20 and b of
            // 50 reads "8PCS FOR $20" and then a bribe of $50.
            if (id == kMsgOfferHireAmmo)
                formatStatus(entry.pad, weapon == 1 ? entry.text : rifleText(id), a, b, c);
            else
                formatStatus(entry.pad, weapon == 1 ? entry.text : rifleText(id), clip, a, b);
            break;
        case kMsgOfferRifleAmmo:
            // The clip size belongs between the two prices: a is for the weapon on offer and b for
            // the ammunition of the other one.
            formatStatus(entry.pad, entry.text, a, gPistolClipSize, b);
            break;
        case kMsgOfferGunAmmo:
            formatStatus(entry.pad, entry.text, a, gRifleClipSize, b);
            break;
        default:
            formatStatus(entry.pad, entry.text, a, b, c);
            break;
    }

    // Only switched on here; clearing the line or its expiry switches it off.
    if (id == kMsgHit || id == kMsgRifleShotHeard) gStatusAlarm = 1;
    if (id >= kMsgPubHours && id <= kMsgLastPub) gPubOfferShown = 1;
    // These ids lock the line even when sticky is 0, and their time replaces the 5 seconds set
    // above: a sticky rifle shot lasts 3, not 5.
    int timed = 0;
    if (id == kMsgRifleShotHeard) timed = 3;
    if (id == kMsgNotEnoughMoney) timed = 1;
    if (id >= kMsgHomeAhead && id <= kMsgHomeBehind) timed = 2;
    if (timed) {
        gStatusSticky = 1;
        gStatusExpiry = now + timed;
    }
}

void showResult(int id, uint8_t sticky, int a, int b, int c) {
    // Without this a locked line would make showMessage return and the result would be lost.
    clearStatus(1);
    showMessage(id, sticky, a, b, c);
}

void showRefusal(int id, uint8_t sticky, int a, int b, int c) {
    // Both flags are needed: an alarm without the lock may be replaced.
    if (gStatusAlarm && gStatusSticky) return;
    showResult(id, sticky, a, b, c);
}

void clearStatus(uint8_t force) {
    // Keeps a pub offer on screen against routine clearing; force overrides it. The text itself is
    // left in place, since the shown flag decides what counts.
    if (!force && gPubOfferShown) return;
    gStatusShown = gStatusSticky = gStatusAlarm = 0;
}

void clearUntimedStatus() {
    // A locked line is left to run out its time; anything else goes, pub offers included, because
    // the clear is forced.
    if (!gStatusSticky) clearStatus(1);
}

void say(const char* text, int seconds) { say2(text, nullptr, seconds); }

void say2(const char* line1, const char* line2, int seconds) {
    gSpeechShown = 1;
    gSpeechExpiry = pf::wallClockSeconds() + seconds;
    copySpeech(gSpeechLine1, line1);
    if (line2) {
        copySpeech(gSpeechLine2, line2);
    } else {
        // A missing second line becomes a full row of blanks, whereas an empty string passed as
        // line2 gives an empty one.
        std::memset(gSpeechLine2, ' ', kHudLineLength);
        gSpeechLine2[kHudLineLength] = 0;
    }
}

void clearSpeech() { gSpeechShown = 0; }

void expireMessages() {
    const int64_t now = pf::wallClockSeconds();
    // The comparison is strict and the clock counts whole seconds: a line locked at 100 for 3
    // seconds is still there at 103 and goes at 104.
    if (gStatusShown && gStatusSticky && now > gStatusExpiry) {
        gStatusShown = gStatusSticky = gStatusAlarm = 0;
        gStatusText[0] = 0;
    }
    if (gSpeechShown && now > gSpeechExpiry) gSpeechShown = 0;
}

// gStatusAlarm is not touched here; resetGameState puts it back, so a fresh start needs both
// calls.
void resetHudMessages() {
    gStatusText[0] = 0;
    gStatusShown = gStatusSticky = gPubOfferShown = 0;
    gStatusExpiry = 0;
    gSpeechLine1[0] = gSpeechLine2[0] = 0;
    gSpeechShown = 0;
    gSpeechExpiry = 0;
}
