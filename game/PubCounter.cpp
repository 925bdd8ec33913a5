/*
 * Runs the player's visit to a pub. visitPubs finds the room he stands in and hands it to the
 * scene's pubInteraction, while serve does the work of one step: entry, offer, deals and bar. An
 * offer spans two steps: one copies it from the pub and puts its line up, the next reads the keys
 * against that copy and drops promptShown, so that a fresh copy follows. pubFlags carries the
 * player's place from step to step, and the leaving functions must run when he goes, because they
 * also tell the PubRecord. The deals work directly on the global money, guns and ammunition.
 */
#include "game/PubCounter.h"

#include "ai/AIDraxo.h"
#include "ai/AISkinhead.h"
#include "ai/AITownCharacters.h"
#include "core/GLApp.h"
#include "game/MainScene.h"
#include "town/GameState.h"
#include "town/Gangs.h"
#include "town/HudMessages.h"

namespace {

// The values match gCurrentWeapon, which is compared with them directly.
enum Weapon { kNoWeapon = 0, kPistol = 1, kRifle = 2 };

// Ammunition is offered by the whole clip: with a clip size of 15, a stock of 14 offers none. No
// weapon means no ammunition.
bool ammoOnOffer(const PubOffer& offer, int weapon) {
    if (weapon == kPistol) return offer.pistolAmmoShown >= gPistolClipSize;
    if (weapon == kRifle) return offer.rifleAmmoShown >= gRifleClipSize;
    return false;
}

int ammoPrice(const PubOffer& offer, int weapon) {
    return weapon == kPistol ? offer.pistolAmmoPrice : weapon == kRifle ? offer.rifleAmmoPrice : -1;
}

// A key the player holds, taken so that it is read once.
bool held(GLApp* app, char key) { return app && app->keys[uint8_t(key)]; }
// Has no null check of its own; held has tested app before each call.
void take(GLApp* app, char key) { app->keys[uint8_t(key)] = 0; }

bool affordable(int price) { return price <= gPlayerMoney; }
void notEnoughMoney() { showRefusal(kMsgNotEnoughMoney, 1); }

}  // namespace

// The first kind that applies wins: hiring, then the duel, then trade. The values a, b and c
// follow the order in which each message uses them, with -1 for those unused.
OfferLine chooseOfferLine(const PubOffer& offer, bool antagonistAlive, bool chased) {
    int relevant = kNoWeapon;
    if (gHasPistol && gHasRifle) {
        // An owner of both guns with neither in hand gets no line at all, not even for hiring,
        // since the return comes first.
        if (gCurrentWeapon != kPistol && gCurrentWeapon != kRifle) return {};
        relevant = gCurrentWeapon;
    } else if (gHasPistol) {
        relevant = kPistol;
    } else if (gHasRifle) {
        relevant = kRifle;
    }
    // Hiring and the duel speak of the gun in hand, whereas trade uses relevant, which may be an
    // owned gun that is put away.
    const int inHand = (gCurrentWeapon == kPistol && gHasPistol) || (gCurrentWeapon == kRifle && gHasRifle)
                           ? gCurrentWeapon
                           : kNoWeapon;
    const bool inHandAmmo = ammoOnOffer(offer, inHand);

    if (antagonistAlive && offer.hireOffered)
        return {inHandAmmo ? kMsgOfferHireAmmo : kMsgOfferHire, inHand, offer.skinheadsPerHire, offer.hirePrice, -1};
    if (antagonistAlive && !chased && offer.showdownOffered && gHasRifle)
        return inHandAmmo ? OfferLine{kMsgOfferDuelAmmo, inHand, ammoPrice(offer, inHand), -1, -1}
                          : OfferLine{kMsgOfferDuel, inHand, -1, -1, -1};

    const bool w = offer.gunPrice > -1;
    const bool g = w && !gHasPistol, r = w && !gHasRifle, b = offer.bribePrice > -1;
    const bool a = ammoOnOffer(offer, relevant);
    const int gun = offer.gunPrice, rifle = offer.riflePrice, bribe = offer.bribePrice;
    const int ammo = ammoPrice(offer, relevant);
    // There is no variant with ammunition: owning neither gun leaves relevant at kNoWeapon, so a
    // is false.
    if (g && r)
        return b ? OfferLine{kMsgOfferGunRifleBribe, relevant, gun, rifle, bribe}
                 : OfferLine{kMsgOfferGunRifle, relevant, gun, rifle, -1};
    if (g) {
        if (b)
            return a ? OfferLine{kMsgOfferGunBribeAmmo, relevant, gun, bribe, ammo}
                     : OfferLine{kMsgOfferGunBribe, relevant, gun, bribe, -1};
        return a ? OfferLine{kMsgOfferGunAmmo, relevant, gun, ammo, -1}
                 : OfferLine{kMsgOfferGun, relevant, gun, -1, -1};
    }
    if (r) {
        if (b)
            return a ? OfferLine{kMsgOfferRifleBribeAmmo, relevant, rifle, bribe, ammo}
                     : OfferLine{kMsgOfferRifleBribe, relevant, rifle, bribe, -1};
        return a ? OfferLine{kMsgOfferRifleAmmo, relevant, rifle, ammo, -1}
                 : OfferLine{kMsgOfferRifle, relevant, rifle, -1, -1};
    }
    // Here the ammunition price comes before the bribe; in the lines with a gun it comes after.
    if (b)
        return a ? OfferLine{kMsgOfferAmmoBribe, relevant, ammo, bribe, -1}
                 : OfferLine{kMsgOfferBribe, relevant, bribe, -1, -1};
    if (a) return {kMsgOfferAmmo, relevant, ammo, -1, -1};
    return {};
}

void PubCounter::serve(MainScene& scene, GLApp* app, PubRecord* pub, int pubIndex, bool& entered, const TownRect& bar) {
    if (!pub || pubIndex < 0 || pubIndex >= kPubsPerDistrict) return;
    if (!entered) {
        entered = true;
        // The pub hears of the entry even when closed, but the money is credited only when it is
        // open. A result of 0 still counts as found and is shown; -1 means none.
        const int dollars = pub->playerEnters();
        if (pub->isOpen(500)) {
            promptShown = false;
            if (dollars > -1) gPlayerMoney += dollars;
            showMessage(kMsgInFirstPub + pubIndex, 0, dollars > -1 ? dollars : -1, -1, -1);
        } else if (gHour > 4 && gHour < 12) {
            showMessage(kMsgPubHours, 0, -1, -1, -1);
        }
        // Entry takes a step of its own, so the offer is first looked at on the next one.
        return;
    }

    if (!promptShown) {
        if (pub->talked) {
            offer = pub->currentOffer();
            // Set even when no line was chosen, so the keys are read on the next step all the
            // same; dealOnKeys checks its own conditions.
            promptShown = true;
            bribePaid = false;
            const OfferLine line = chooseOfferLine(offer, !gAntagonistDead, scene.isChased());
            if (line.id >= 0) showMessageFor(line.weapon, line.id, 0, line.a, line.b, line.c);
        } else {
            clearStatus(0);
        }
    } else {
        dealOnKeys(scene, app, pub, pubIndex);
        promptShown = false;
    }

    // The pub is told only when the flag and the position differ, once for each step to or from
    // the bar.
    const bool inStrip = bar.strictlyInside(gPlayerPos.x, gPlayerPos.z);
    if (inStrip && !pubFlags[kAtBar]) {
        pubFlags[kAtBar] = true;
        pub->playerStepsToBar(int(gPlayerPos.z));
    } else if (!inStrip && pubFlags[kAtBar]) {
        pubFlags[kAtBar] = false;
        pub->playerLeavesBar();
        showMessage(kMsgInFirstPub + pubIndex, 0, -1, -1, -1);
    }
}

// Tests each deal against the copied offer and the current money, so several can go through in one
// call, each paying from what the last one left. A key is taken on a refusal for lack of money
// too, which keeps it from repeating.
void PubCounter::dealOnKeys(MainScene& scene, GLApp* app, PubRecord* pub, int pubIndex) {
    if (!app) return;
    const bool antagonistAlive = !gAntagonistDead;
    if (held(app, 'S') && antagonistAlive && offer.hireOffered) {
        take(app, 'S');
        if (affordable(offer.hirePrice)) {
            gPlayerMoney -= offer.hirePrice;
            scene.hireSkinheads(scene.currentDistrict, pubIndex, offer.skinheadsPerHire);
            // Changes only the copy; hireSkinheads marks the pub itself.
            offer.hireOffered = 0;
            // Timed: the offer line comes back on the next frame.
            showResult(kMsgSkinheadsHired, 1);
        } else {
            notEnoughMoney();
        }
    }
    if (held(app, 'D') && antagonistAlive && !scene.isChased() && offer.showdownOffered && gHasRifle) {
        take(app, 'D');
        scene.startShowdown();
        offer.showdownOffered = 0;
        showResult(kMsgDuelStarting, 1);
    }
    const struct {
        char key;
        int weapon;
        // A reference to the global flag, so setting owned through the const table gives the
        // player the gun.
        uint8_t& owned;
        int price;
    } guns[] = {{'G', kPistol, gHasPistol, offer.gunPrice}, {'R', kRifle, gHasRifle, offer.riflePrice}};
    for (const auto& gun : guns) {
        if (!held(app, gun.key) || gun.owned || gun.price <= -1) continue;
        take(app, gun.key);
        if (affordable(gun.price)) {
            gPlayerMoney -= gun.price;
            // Changes gCurrentWeapon, so an A held in the same call buys for the new gun; with G
            // and R both bought, the rifle ends up in hand.
            scene.selectWeapon(gun.weapon, app);
            gun.owned = 1;
            clearStatus(1);
        } else {
            notEnoughMoney();
        }
    }
    if (held(app, 'A') && (gCurrentWeapon == kPistol || gCurrentWeapon == kRifle) &&
        ammoOnOffer(offer, gCurrentWeapon)) {
        const bool pistol = gCurrentWeapon == kPistol;
        const int price = ammoPrice(offer, gCurrentWeapon);
        // Money is tested before the stock is asked, so a refused sale takes no rounds from it.
        if (!affordable(price)) {
            take(app, 'A');
            notEnoughMoney();
        } else if (const int rounds =
                       pistol ? pub->takePistolAmmo(gPistolClipSize) : pub->takeRifleAmmo(gRifleClipSize);
                   rounds > 0) {
            // Only what the stock still held is sold.
            take(app, 'A');
            gPlayerMoney -= price;
            (pistol ? gPistolAmmo : gRifleAmmo) += rounds;
            clearStatus(1);
        }
    }
    // A bribe the pub has not yet acted on is not paid twice.
    if (held(app, 'B') && !bribePaid && !pub->bribePaid && offer.bribePrice >= 0) {
        take(app, 'B');
        if (affordable(offer.bribePrice)) {
            gPlayerMoney -= offer.bribePrice;
            // The pub's mark outlasts this offer, whereas the counter's own flag is reset with the
            // next copy.
            pub->markBribePaid();
            bribePaid = true;
            clearStatus(1);
        } else {
            notEnoughMoney();
        }
    }
}

// The flags are cleared even without a record. The pub hears that the bar was left before it hears
// that the player is gone.
void PubCounter::leavePub(PubRecord* pub, int index) {
    pubFlags[kInFirstPub + index] = false;
    promptShown = false;  // a pub whose barman was away never took it down
    if (pubFlags[kAtBar]) {
        pubFlags[kAtBar] = false;
        if (pub) pub->playerLeavesBar();
    }
    if (pub) pub->playerLeaves();
}

void PubCounter::leaveDistrict(PubRecord* const districtPubs[kPubsPerDistrict]) {
    for (int f = kAtHome; f <= kAtWork; ++f) pubFlags[f] = false;
    // Runs before kAtBar is cleared below, because leavePub needs that flag to tell the pub that
    // its bar was left.
    for (int i = 0; i < kPubsPerDistrict; ++i)
        if (pubFlags[kInFirstPub + i]) leavePub(districtPubs[i], i);
    pubFlags[kAtBar] = false;
    promptShown = false;
}

void PubCounter::visitPubs(MainScene& scene, GLApp* app, int d) {
    for (int i = 0; i < kPubsPerDistrict; ++i) {
        if (kPubRooms[d][i].strictlyInside(gPlayerPos.x, gPlayerPos.z)) {
            // The flag goes by reference, so that the entry step can set it. A room without a
            // record still ends the search.
            if (PubRecord* pub = scene.pubs[d][i])
                scene.pubInteraction(app, pub, i, pubFlags[kInFirstPub + i], kBarStrips[d][i]);
            return;
        }
        if (pubFlags[kInFirstPub + i]) {
            leavePub(scene.pubs[d][i], i);
            clearUntimedStatus();
            clearSpeech();
        }
    }
}

// Hires the first n living members in list order, or fewer if the gang has no more; a district and
// gang that are no skinhead gang change nothing.
void MainScene::hireSkinheads(int district, int gang, int n) {
    if (!isSkinheadGang(district, gang)) return;
    DSStaticArray<AIHuman*>& members = gSkinheadGangs[gang];
    int hired = 0;
    for (int i = 0; i < members.count && hired < n; ++i)
        if (AISkinhead* skinhead = livingSkinhead(members[i])) {
            skinhead->hire(gang);
            ++hired;
        }
    // A gang with nobody left alive is marked all the same: the sale was made.
    if (PubRecord* pub = pubs[kSkinheadGangDistrict][gang]) pub->markSkinheadsHired();
}
