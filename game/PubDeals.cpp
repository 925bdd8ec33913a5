// The scene's dealings in a pub: the money found on entry, the notices, the
// offer line, the deals on the keys, the bar, and the showdown they can buy.
#include "game/PubDeals.h"

#include "ai/AIDraxo.h"
#include "ai/AISkinhead.h"
#include "ai/AITownCharacters.h"
#include "core/GLApp.h"
#include "game/MainScene.h"
#include "platform/Random.h"
#include "town/GameState.h"
#include "town/Gangs.h"
#include "town/HudMessages.h"
#include "town/TownGeometry.h"
#include "world/GLBot.h"

namespace {

// The rooms' entry of MainScene::pubFlags for the bar.
constexpr int kAtBar = 7;

// Shared with gCurrentWeapon, so the numbers must stay in step with it.
enum Weapon { kNoWeapon = 0, kPistol = 1, kRifle = 2 };

// Less than one full clip on show counts as nothing for sale, and kNoWeapon is never on offer.
bool ammoOnOffer(const PubOffer& offer, int weapon) {
    if (weapon == kPistol) return offer.pistolAmmoShown >= gPistolClipSize;
    if (weapon == kRifle) return offer.rifleAmmoShown >= gRifleClipSize;
    return false;
}

// The -1 for no weapon is also what an OfferLine uses for a value it leaves out.
int ammoPrice(const PubOffer& offer, int weapon) {
    return weapon == kPistol ? offer.pistolAmmoPrice : weapon == kRifle ? offer.rifleAmmoPrice : -1;
}

// A key the player holds, taken so that it is read once.
bool held(GLApp* app, char key) { return app && app->keys[uint8_t(key)]; }
// Call only after held has returned true, which proves that app is not null.
void take(GLApp* app, char key) { app->keys[uint8_t(key)] = 0; }

bool affordable(int price) { return price <= gPlayerMoney; }
void notEnoughMoney() { showRefusal(13, 1); }

}  // namespace

// Builds one line from the offer without changing anything. Hiring hides the duel and the duel
// hides trade, yet dealOnKeys does not look at the line, so a hidden deal can still be made by its
// key.
OfferLine chooseOfferLine(const PubOffer& offer, bool antagonistAlive, bool chased) {
    int relevant = kNoWeapon;
    if (gHasPistol && gHasRifle) {
        // The default OfferLine has id -1, which the caller takes as nothing to show.
        if (gCurrentWeapon != kPistol && gCurrentWeapon != kRifle) return {};
        relevant = gCurrentWeapon;
    } else if (gHasPistol) {
        relevant = kPistol;
    } else if (gHasRifle) {
        relevant = kRifle;
    }
    // Kept apart from relevant: a player who owns a pistol but holds nothing has kNoWeapon here
    // and kPistol there.
    const int inHand = (gCurrentWeapon == kPistol && gHasPistol) || (gCurrentWeapon == kRifle && gHasRifle)
                           ? gCurrentWeapon
                           : kNoWeapon;
    const bool inHandAmmo = ammoOnOffer(offer, inHand);

    // The ammunition variant carries no price for it: the values hold only the number of men and
    // the cost of the hire.
    if (antagonistAlive && offer.hireOffered)
        return {inHandAmmo ? 28 : 27, inHand, offer.skinheadsPerHire, offer.hirePrice, -1};
    if (antagonistAlive && !chased && offer.showdownOffered && gHasRifle)
        return inHandAmmo ? OfferLine{30, inHand, ammoPrice(offer, inHand), -1, -1} : OfferLine{31, inHand, -1, -1, -1};

    const bool w = offer.gunPrice > -1;
    const bool g = w && !gHasPistol, r = w && !gHasRifle, b = offer.bribePrice > -1;
    const bool a = ammoOnOffer(offer, relevant);
    const int gun = offer.gunPrice, rifle = offer.riflePrice, bribe = offer.bribePrice;
    const int ammo = ammoPrice(offer, relevant);
    // A player without guns has no relevant weapon and so no ammunition on offer, which is why two
    // messages are enough.
    if (g && r) return b ? OfferLine{17, relevant, gun, rifle, bribe} : OfferLine{21, relevant, gun, rifle, -1};
    if (g) {
        if (b) return a ? OfferLine{19, relevant, gun, bribe, ammo} : OfferLine{15, relevant, gun, bribe, -1};
        return a ? OfferLine{25, relevant, gun, ammo, -1} : OfferLine{22, relevant, gun, -1, -1};
    }
    // With only the pistol owned, no bribe and too few pistol rounds shown, an offered rifle leads
    // to message 23 with its price in a.
    if (r) {
        if (b) return a ? OfferLine{18, relevant, rifle, bribe, ammo} : OfferLine{16, relevant, rifle, bribe, -1};
        return a ? OfferLine{24, relevant, rifle, ammo, -1} : OfferLine{23, relevant, rifle, -1, -1};
    }
    // The ammunition goes into a and the bribe into b, the reverse of their order in the lines
    // that sell a gun.
    if (b) return a ? OfferLine{20, relevant, ammo, bribe, -1} : OfferLine{14, relevant, bribe, -1, -1};
    if (a) return {26, relevant, ammo, -1, -1};
    return {};
}

// Runs once per step in the pub. The first call handles only the entry; later ones alternate
// between showing an offer and reading its keys, and each of these also watches the bar.
void MainScene::pubInteraction(GLApp* app, PubRecord* pub, int pubIndex, bool& entered, const TownRect& bar) {
    if (!pub || pubIndex < 0 || pubIndex >= kPubsPerDistrict) return;
    if (!entered) {
        entered = true;
        const int dollars = pub->playerEnters();
        if (pub->isOpen(500)) {
            // Makes the next step fetch this pub's offer instead of reading keys against an older
            // copy.
            promptShown = false;
            if (dollars > -1) gPlayerMoney += dollars;
            // The pubs' messages are numbered in a row from 10, so pub 1 shows 11.
            showMessage(10 + pubIndex, 0, dollars > -1 ? dollars : -1, -1, -1);
        } else if (gHour > 4 && gHour < 12) {
            showMessage(9, 0, -1, -1, -1);
        }
        return;
    }

    if (!promptShown) {
        if (pub->talked) {
            // The copy fixes the prices until the keys are read on the next step, so the player
            // pays what the line showed.
            offer = pub->currentOffer();
            promptShown = true;
            bribePaid = false;
            const OfferLine line = chooseOfferLine(offer, !gAntagonistDead, isChased());
            if (line.id >= 0) showMessageFor(line.weapon, line.id, 0, line.a, line.b, line.c);
        } else {
            // Until the barman has talked there is no offer, and the status line is kept empty.
            clearStatus(0);
        }
    } else {
        dealOnKeys(app, pub, pubIndex);
        // Forces a new copy on the next step, which then reflects the deals just made.
        promptShown = false;
    }

    const bool inStrip = bar.strictlyInside(gPlayerPos.x, gPlayerPos.z);
    if (inStrip && !pubFlags[kAtBar]) {
        pubFlags[kAtBar] = true;
        pub->playerStepsToBar(int(gPlayerPos.z));
    } else if (!inStrip && pubFlags[kAtBar]) {
        pubFlags[kAtBar] = false;
        pub->playerLeavesBar();
        // Brings back the pub's own message, this time without a sum of money.
        showMessage(10 + pubIndex, 0, -1, -1, -1);
    }
}

// The deals are tried in a fixed order: hire, duel, guns, ammunition, bribe. A key whose deal is
// not on offer stays set, and one that is refused for lack of money is taken.
void MainScene::dealOnKeys(GLApp* app, PubRecord* pub, int pubIndex) {
    if (!app) return;
    const bool antagonistAlive = !gAntagonistDead;
    if (held(app, 'S') && antagonistAlive && offer.hireOffered) {
        take(app, 'S');
        if (affordable(offer.hirePrice)) {
            gPlayerMoney -= offer.hirePrice;
            hireSkinheads(currentDistrict, pubIndex, offer.skinheadsPerHire);
            offer.hireOffered = 0;
            // Timed: the offer line comes back on the next frame.
            showResult(29, 1);
        } else {
            notEnoughMoney();
        }
    }
    // The duel costs nothing, but it needs a rifle and a player who is not being chased.
    if (held(app, 'D') && antagonistAlive && !isChased() && offer.showdownOffered && gHasRifle) {
        take(app, 'D');
        startShowdown();
        offer.showdownOffered = 0;
        showResult(32, 1);
    }
    const struct {
        char key;
        int weapon;
        // Bound to gHasPistol or gHasRifle, so the loop both tests and sets the real flag.
        uint8_t& owned;
        int price;
    } guns[] = {{'G', kPistol, gHasPistol, offer.gunPrice}, {'R', kRifle, gHasRifle, offer.riflePrice}};
    for (const auto& gun : guns) {
        if (!held(app, gun.key) || gun.owned || gun.price <= -1) continue;
        take(app, gun.key);
        if (affordable(gun.price)) {
            gPlayerMoney -= gun.price;
            // The new gun is put in hand before the ammunition key is looked at, so G and A held
            // together can buy the pistol and then its rounds.
            selectWeapon(gun.weapon, app);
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
        // Asking the stock comes second, so that no rounds leave it without payment. If it then
        // yields 0, the player keeps his money and the key stays set.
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
            pub->markBribePaid();
            // Blocks a second payment under this offer; pub->bribePaid does so across later
            // copies.
            bribePaid = true;
            clearStatus(1);
        } else {
            notEnoughMoney();
        }
    }
}

// Clears the others out of the way, places the two opponents at a matching pair of points and
// starts the attack. The flag is set and the player moved even if there is no antagonist.
void MainScene::startShowdown() {
    gShowdownStarted = 1;
    AIHuman* antagonist = draxo;
    for (int l : {2, kRoamingList}) {
        HumanList* list = lists[l];
        if (!list) continue;
        for (int i = 0; i < list->count; ++i) {
            AIHuman* h = (*list)[i];
            // The antagonist is left out because he is placed separately below, and the dead stay
            // as they are.
            if (h && h != antagonist && !h->dead) h->resetHome();
        }
    }
    // The roll is 1..100, so the A pair comes up for 51 of the 100 values. One roll picks both
    // points, which keeps the pair together.
    const bool north = pf::rand() % 100 + 1 >= 50;
    const TownPoint3& player = north ? kShowdownPlayerA : kShowdownPlayerB;
    const TownPoint3& there = north ? kShowdownAntagonistA : kShowdownAntagonistB;
    // Must precede turnTowards below, which aims the antagonist at the player's new place.
    gPlayerPos.set(player.x, player.y, player.z);
    if (north && gPlayerModel) gPlayerModel->rotateY(signedGroundAngle(0, 0, -1, 1, 0, 0));
    if (!antagonist) return;
    // Height is set by hand, as moveTo is given only x and z.
    antagonist->position.y = there.y;
    antagonist->moveTo(there.x, there.z);
    antagonist->turnTowards(gPlayerPos);
    antagonist->attackPlayer();
}

// Counts only members that livingSkinhead accepts: with n = 3 and two left alive, two are hired
// and the loop ends with the list.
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
