// The game's scene: its entry asks for the difficulty, shows a title picture
// and builds the world and the town; its update steps the game once a frame;
// its exit takes down everything the entry made.
//
// The clock, the player, the characters, the keys and the town's people are
// each stepped by an operation of their own: the clock, the characters and the
// records in MainScene.cpp, the rest in files of their own (MainScenePlayer.cpp,
// MainSceneKeys.cpp, MainScenePeople.cpp, MainScenePlaces.cpp). Two features
// are objects that own their state: the pub counter (the rooms and pubs the
// player is in, the prompt, the offer) and the trips (the day's activities in
// district 0 and the rides between districts); the scene's operations for
// them (locationTriggers, pubInteraction, travelToDistrict) hand over to them.
#pragma once
#include <string>
#include <vector>

#include "ai/AIHuman.h"
#include "core/DRPictureLog.h"
#include "core/GLScene.h"
#include "game/PubCounter.h"
#include "game/Trips.h"
#include "town/PlayerControl.h"
#include "town/PubRecord.h"

class AIDraxo;
class DRZipFile;
class AIPoliceman;
class AIPopulation;
class AISkinhead;
class GLBot;
class GLBsp;
class GLCamera;
class GLEmitter;
class GLHalfSkybox;
class GLModel;
class GLOverlaySprite;
class GLTexture;
class GLApp;
class IndoorSpots;
class SpotGroup;
struct TownRect;

class MainScene : public Scene {
public:
    static constexpr int kCrosshairs = 6;
    static constexpr int kSkinheadGuns = 40;
    // The body prototypes: man, woman, barman, policeman, skinhead, Draxo.
    static constexpr const char* kBodyNames[6] = {"models/man/man.mdl",           "models/woman/woman.mdl",
                                                  "models/barman/barman.mdl",     "models/policeman/policeman.mdl",
                                                  "models/skinhead/skinhead.mdl", "models/draxo/draxo.mdl"};

    bool flyView = false;
    GLHalfSkybox* sky = nullptr;  // the world owns it
    GLEmitter* playerFlash = nullptr;
    GLEmitter* hunterFlash = nullptr;                // shared by every armed character
    GLOverlaySprite* crosshairs[kCrosshairs] = {};   // largest first; null when a picture is missing
    GLTexture* crosshairTextures[kCrosshairs] = {};  // one reference each
    GLBsp* level = nullptr;                          // the world owns it
    SpotGroup* spotGroups[10] = {};
    PubRecord* pubs[4][3] = {};
    IndoorSpots* indoorSpots = nullptr;
    GLBot* bodies[6] = {};  // man, woman, barman, policeman, skinhead, Draxo
    GLModel* rifleModel = nullptr;
    GLModel* pistolModel = nullptr;
    GLModel* skinheadGuns[kSkinheadGuns] = {};
    GLModel* gunPrototype = nullptr;
    int currentDistrict = 0;
    HumanList* lists[kHumanLists] = {};  // handed to every character: the addresses of humans
    // pubFlags, promptShown, bribePaid and the offer as last shown.
    PubCounter pubCounter;
    // lessonDay, workoutDay and lastWorkDay.
    Trips trips;
    AIPopulation* population = nullptr;
    HumanList humans[kHumanLists];  // districts 0 to 3, then the roaming list, in creation order
    std::vector<AISkinhead*> district2Skinheads, district3Skinheads;
    AIPoliceman* policemen[9] = {};  // three per district 0 to 2
    AIDraxo* draxo = nullptr;
    int cursor = 0;  // the position the scene's walks over the lists share

    // Archive entries the entry wanted and did without (pictures, textures), printed once.
    std::vector<std::string> missingEntries;
    // The pictures the archive holds that could not be decoded, with why:
    // the entry's readers write here in place of a box each.
    DRPictureLog pictures;
    // What the set-up could not use before the entry (the font), one line
    // each, said in the entry's one box with the rest.
    std::vector<std::string> startProblems;
    // Why the entry could not build the game, as its box says it; empty when
    // it did, or when it stopped for a quit.
    std::string failure;
    // The whole entry ran; until then the update steps nothing.
    bool entered = false;
    // The camera kept at the first update, and the frame time of the last one.
    GLCamera* camera = nullptr;
    bool cameraKept = false;
    float dt = 0.0f;
    // The dispatch's time since its last notices (kept for the whole run) and
    // how long the player has lain dead.
    float noticeTimer = 0.0f;
    float playerDeadTime = 0.0f;
    // The player controller's and the weapon's timers and flags.
    PlayerControl player;

    MainScene();
    ~MainScene() override;
    MainScene(const MainScene&) = delete;
    MainScene& operator=(const MainScene&) = delete;

    bool enter(GLApp* app) override;
    void exit(GLApp* app) override;
    int update(GLApp* app) override;
    void keyDown(GLApp* app, int virtualKey) override;
    const char* helpLine(int index) override;

    // The town clock.
    void tickClock(float frameTime);
    // The player controller and weapons (MainScenePlayer.cpp).
    void updatePlayer(GLApp* app, GLCamera* view, float frameTime);
    // Once the characters have moved: the bodies that stand between the
    // follow camera and the player's eyes, or crowd the camera, are left out
    // of this frame (their own update shows them again the next).
    void leaveOutBodiesInCameraWay(const GLCamera* view);
    void selectWeapon(int weapon, GLApp* app);
    // The crosshair that shows the current accuracy, made the overlay's current item.
    void chooseCrosshair(GLApp* app);
    // Loot on a body at the point ahead; true when a living character stands
    // there and blocks the step (MainScenePlaces.cpp).
    bool pickUpFromBodies(float x, float z);
    // What the player's new position starts: the district, home, club, gym,
    // work and the pub doors (MainScenePlaces.cpp).
    void locationTriggers(GLApp* app);
    // Two hours' trip to a district's arrival point (Trips.cpp).
    void travelToDistrict(int district);
    // Each step inside a pub: the money found, the notices, the offer line,
    // the deals on the keys and the bar (PubCounter.cpp).
    void pubInteraction(GLApp* app, PubRecord* pub, int pubIndex, bool& entered, const TownRect& bar);
    // The first n living members of a district-3 gang are hired (Gangs.cpp).
    void hireSkinheads(int district, int gang, int n);
    // The duel with Draxo in district 2 (MainScenePlaces.cpp).
    void startShowdown();
    // Somebody is after the player; the district's arrival point is taken
    // (MainScenePlaces.cpp).
    bool isChased();
    bool isArrivalOccupied(int district);
    // Every character, the police reports and the notices.
    void updateAI(GLApp* app, float frameTime);
    // The world records back at their start.
    void resetTownRecords();
    // The town graph, venues, pubs, lists, registry, bodies and characters,
    // and their release (MainScenePeople.cpp); false when a part cannot be made.
    bool peopleTown(GLApp* app);
    void unpeopleTown();

private:
    // The parts of updatePlayer (MainScenePlayer.cpp, PlayerWeapons.cpp).
    void weaponStep(GLApp* app, float frameTime);
    void fire(GLApp* app);
    void walk(GLApp* app, GLCamera* view, float frameTime);
    void runArrest(GLApp* app, float frameTime);
    // A living character near ahead whose head the player's body hides from the camera.
    bool playerHidesSomeoneAhead(const M3tVectorf& camera) const;
    void flight(GLApp* app, GLCamera* view, float frameTime);
    bool build(GLApp* app, DRZipFile& zip);
    void loadSky(DRZipFile& zip, GLApp* app);
    void loadFlashes(DRZipFile& zip, GLApp* app);
    bool loadLevel(DRZipFile& zip, GLApp* app);
    void loadCrosshairs(DRZipFile& zip);
    bool loadPlayerBody(DRZipFile& zip, GLApp* app);
    bool loadWeapons(DRZipFile& zip);
    void resetPlayer(GLApp* app);
    void releaseCrosshairs(GLApp* app);
    void releaseWeapons();
    // Names an entry the game does without, unless it is a broken picture
    // (those are said in the entry's box).
    void missing(const char* name);
    // The entry's one box at most: why the game was not built, and what it
    // goes without; ends the program when it was not built.
    void report(GLApp* app, bool built);
    // What the game cannot do without; false when some of it is absent (failure says what).
    bool requiredEntriesPresent(DRZipFile& zip);
    // The level the entry loads: the one the archive walk found, else the built-in path.
    static const char* levelName();
    // failure names an entry the archive holds but that could not be loaded.
    bool unreadable(const char* name, const char* why);
};

// The title picture for a roll r of 1 to 100.
const char* titlePictureName(int r);

// Sets the shot interval from the weapon in hand and the skill (MainScenePlayer.cpp).
void updateShotInterval();

// The angle from a to b on the ground, in radians (-pi to pi), positive when
// b lies clockwise of a seen from above; 0 when either has no ground length.
float signedGroundAngle(float ax, float ay, float az, float bx, float by, float bz);

// Draxo, when he has a line of sight to the player, hears him as if shot.
void antagonistNoticesPlayer(AIHuman* antagonist);
