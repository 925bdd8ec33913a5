#include "game/MainScene.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "ai/AIDraxo.h"
#include "ai/AIPoliceman.h"
#include "ai/AIPopulation.h"
#include "core/DRImage.h"
#include "core/DRZipFile.h"
#include "core/Dice.h"
#include "core/Exception.h"
#include "core/GLApp.h"
#include "core/GLCamera.h"
#include "core/GLFrame.h"
#include "core/GLOverlay.h"
#include "core/GLTexture.h"
#include "core/GLWin.h"
#include "game/CharacterDispatch.h"
#include "game/Kob_Draxo.h"
#include "platform/Random.h"
#include "platform/Timing.h"
#include "platform/Window.h"
#include "town/Difficulty.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/HudText.h"
#include "town/WorldEvents.h"
#include "world/BotLoader.h"
#include "world/GLBot.h"
#include "world/GLBsp.h"
#include "world/GLBspLoader.h"
#include "world/GLEmitter.h"
#include "world/GLSkybox.h"
#include "world/GLWorld.h"
#include "world/ModelLoader.h"

namespace {

const char* const kBuiltInLevel = "maps/kob_full_map.bsp";
const char* const kPlayerBody = "models/player/player.mdl";
const char* const kPistol = "models/pistol/pistol.md3";
const char* const kRifle = "models/rifle/rifle.md3";
// Lines of the entry's box; the rest go to standard error alone.
constexpr size_t kBoxProblems = 8;

struct CrosshairPictures {
    const char* picture;
    const char* alpha;
};
const CrosshairPictures kCrosshairPictures[MainScene::kCrosshairs] = {
    {"images/crosshairs/crosshair_red_64p.jpg", "images/crosshairs/cross_alpha_0_64p.jpg"},
    {"images/crosshairs/crosshair_red_64p.jpg", "images/crosshairs/cross_alpha_20_64p.jpg"},
    {"images/crosshairs/crosshair_red_64p.jpg", "images/crosshairs/cross_alpha_40_64p.jpg"},
    {"images/crosshairs/crosshair_red_32p.jpg", "images/crosshairs/cross_alpha_60_32p.jpg"},
    {"images/crosshairs/crosshair_red_32p.jpg", "images/crosshairs/cross_alpha_80_32p.jpg"},
    {"images/crosshairs/crosshair_red_16p.jpg", "images/crosshairs/cross_alpha_100_16p.jpg"},
};

// A picture of its own over a copy of the pixels, for a decode used twice:
// combineAlpha reworks an image in place.
std::unique_ptr<DRImage> copyOf(const DRImage& image) {
    const size_t bytes = image.pixelCount() * size_t(image.channels());
    auto* pixels = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    if (!pixels) return nullptr;
    if (bytes) std::memcpy(pixels, image.data, bytes);
    return std::make_unique<DRImage>(image.width, image.height, pixels, image.hasAlpha != 0, image.grey != 0, true);
}

}  // namespace

const char* titlePictureName(int r) {
    if (r < 20) return "images/TitleScreen1.jpg";
    if (r < 40) return "images/TitleScreen2.jpg";
    if (r < 60) return "images/TitleScreen3.jpg";
    if (r < 80) return "images/TitleScreen4.jpg";
    return "images/TitleScreen5.jpg";
}

MainScene::MainScene() {}

// Everything the entry made is taken down by exit, while the GL context lives.
MainScene::~MainScene() = default;

void MainScene::missing(const char* name) {
    // A picture that is there but broken is named with the broken ones.
    if (pictures.failed(name)) return;
    // Each name once, however many things wanted it.
    for (const std::string& known : missingEntries)
        if (known == name) return;
    missingEntries.push_back(name);
}

bool MainScene::unreadable(const char* name, const char* why) {
    failure = std::string(gArchiveName) + " holds " + name + ", but it cannot be loaded";
    // A reason that names the entry again says "it".
    std::string reason = why ? why : "";
    const std::string named = std::string(name) + " ";
    if (reason.rfind(named, 0) == 0) reason = "it " + reason.substr(named.size());
    if (!reason.empty()) failure += ": " + reason;
    failure += ".";
    return false;
}

bool MainScene::requiredEntriesPresent(DRZipFile& zip) {
    std::vector<const char*> required = {levelName(), kPlayerBody, kPistol, kRifle};
    for (const char* body : kBodyNames) required.push_back(body);
    std::string absent;
    for (const char* name : required)
        if (!zip.locate(name)) absent += std::string("\n") + name;
    if (absent.empty()) return true;
    failure = std::string("Missing from ") + gArchiveName + ":" + absent;
    return false;
}

bool MainScene::enter(GLApp* app) {
    entered = false;
    missingEntries.clear();
    pictures.clear();
    failure.clear();
    pf::srand(unsigned(pf::wallClockSeconds()));
    app->helpMode = 1;
    // The scene draws into the world, camera and overlay of a made window.
    if (!app->world || !app->camera || !app->overlay) return false;
    app->camera->setOrthographic(1.0f);
    bool built = false;
    try {
        DRZipFile zip(gArchiveName);
        zip.attachPictureLog(&pictures);
        built = build(app, zip);
    } catch (Exception&) {
        built = false;
        failure = std::string(gArchiveName) + " cannot be read: " + (gErrorMessage ? gErrorMessage : "") + ".";
    }
    report(app, built);
    entered = built;
    // Until the first frame that places the camera and the clock, the title
    // stays up: the frames before it would show the sky from where no one stands.
    app->holdFrames = built ? 1 : 0;
    return built;
}

void MainScene::report(GLApp* app, bool built) {
    if (!missingEntries.empty()) {
        std::fprintf(stderr, "Sallowmere: missing from %s:", gArchiveName);
        for (const std::string& name : missingEntries) std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
    }
    // Stopped for a quit: the player asked for nothing more.
    if (!built && failure.empty()) return;
    std::vector<std::string> problems = startProblems;
    for (const DRPictureLog::Failure& f : pictures.failures()) problems.push_back(f.name + ": " + f.reason);
    if (built && problems.empty()) return;

    // A game that cannot be built says why, once, and the program ends: an
    // empty world to walk would tell the player nothing. One that can is
    // played without what it lacks, after one box that names it all.
    std::string text = "Error Loading DAT File\n\n";
    if (!built) text += failure;
    if (!problems.empty()) {
        text += built ? std::string("Parts of ") + gArchiveName + " cannot be used; the game goes on without them:"
                      : std::string("\n\nNor can these be used:");
        for (size_t i = 0; i < problems.size() && i < kBoxProblems; ++i) text += "\n" + problems[i];
        if (problems.size() > kBoxProblems) {
            text += "\n... and " + std::to_string(problems.size() - kBoxProblems) + " more, named on standard error.";
            for (size_t i = kBoxProblems; i < problems.size(); ++i)
                std::fprintf(stderr, "Sallowmere: cannot use %s\n", problems[i].c_str());
        }
    }
    showError(text.c_str());
    if (!built) {
        app->failureShown = 1;
        pf::postQuitMessage(1);
    }
}

bool MainScene::build(GLApp* app, DRZipFile& zip) {
    if (!requiredEntriesPresent(zip)) return false;
    // The difficulty, with the cursor shown for the dialog.
    app->mouseCaptured = 0;
    pf::showCursor(true);
    pf::showCursor(true);
    chooseDifficulty(nullptr);
    app->mouseCaptured = 1;
    pf::showCursor(false);
    app->centreCursor();
    pf::showCursor(false);
    // Asked to quit while the dialog was open (a signal, the window closed): nothing more is built.
    if (pf::quitPosted()) return false;

    if (DRImage* title = zip.loadImage(titlePictureName(roll100()))) {
        title->showSplash(0);
        delete title;
    }

    app->camera->setPerspective(60.0f, 3.0f, 12000.0f);
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    for (int i = 0; i < 4; ++i) app->world->ambient[i] = ambient[i];
    loadSky(zip, app);
    loadFlashes(zip, app);
    if (!loadLevel(zip, app)) return false;
    gGammaCopy = app->gamma;
    gHomePosition = M3tVectorf(511, 0, -1279);
    loadCrosshairs(zip);
    gCurrentCrosshair = crosshairs[0];
    app->overlay->setCurrent(crosshairs[0], float(app->width / 2), float(int(app->height / 1.92)));
    applyDifficulty(gDifficulty);
    gEnergyPerHour = 5;
    gLessonHours = 1;
    gRunMode = true;
    gMoveAnimationSet = false;
    if (!loadPlayerBody(zip, app)) return false;
    if (!loadWeapons(zip)) return false;
    resetPlayer(app);
    resetTownRecords();
    return peopleTown(app);
}

void MainScene::loadSky(DRZipFile& zip, GLApp* app) {
    const char* name = "textures/skybox/sky_bw_medium.jpg";
    // One picture on all five faces: decoded and sent to the driver once.
    GLTexture* picture = zip.loadTexture(name, false, true, GL_TEXTURE_2D);
    if (!picture) {
        missing(name);
        return;
    }
    GLTexture* faces[5] = {picture, picture, picture, picture, picture};
    picture->acquire();
    sky = new GLHalfSkybox(faces, GL_ONE, GL_ONE);
    dmRelease(picture);
    const float colour[4] = {1, 1, 1, 1}, ground[4] = {0.522f, 0.373f, 0.298f, 1};
    for (int i = 0; i < 4; ++i) {
        sky->color[i] = colour[i];
        sky->groundColor[i] = ground[i];
    }
    sky->premultiplyRotation(*sky, M3tRotationY<float>(3.14159f));
    app->world->addBackground(sky, true);
}

void MainScene::loadFlashes(DRZipFile& zip, GLApp* app) {
    const char* name = "images/fire.png";
    GLTexture* fire = nullptr;
    bool alpha = false;
    if (DRImage* image = zip.loadImage(name)) {
        image->greyToAlpha(1.0f, false);
        alpha = image->hasAlpha;
        fire = (new GLTexture(*image, false, true, GL_TEXTURE_2D))->acquire();
        delete image;
    } else {
        missing(name);
    }
    GLEmitter** flashes[2] = {&playerFlash, &hunterFlash};
    for (GLEmitter** slot : flashes) {
        GLEmitter* flash = new GLEmitter(5, 0.1f, 3.0f, false);
        flash->alphaBlend = alpha;
        flash->setTexture(fire);
        flash->baseVelocity = M3tVectorf(300, 0, 0);
        flash->randomSpeed = 0;
        const float birth[4] = {1, 1, 1, 1}, death[4] = {1, 0.5f, 0, 0};
        flash->setColorRamp(birth, death);
        flash->sizeAtBirth = 22.5f;
        flash->sizeGrowth = 0;
        flash->setAccelerationRamp(M3tVectorf(0, 0, 0), M3tVectorf(0, 0, 0));
        flash->oneShot = 1;
        app->world->addObject(flash);
        *slot = flash;
    }
    if (fire) dmRelease(fire);
}

const char* MainScene::levelName() {
    return gMapIndex >= 0 && gMapIndex < gMapCount && gMapNames[gMapIndex] ? gMapNames[gMapIndex] : kBuiltInLevel;
}

bool MainScene::loadLevel(DRZipFile& zip, GLApp* app) {
    const char* name = levelName();
    GLBspLoader loader(zip, 2.5f, nullptr);
    level = loader.load(name);
    if (!level) return unreadable(name, zip.refusal().empty() ? loader.failure() : zip.refusal().c_str());
    // A texture the archive lacks leaves its faces on the fallback below; one
    // whose picture is there but broken is named with the broken pictures.
    for (const std::string& texture : loader.missingTextures()) {
        bool broken = false;
        for (const DRPictureLog::Failure& f : pictures.failures())
            broken = broken || f.name.rfind(texture + ".", 0) == 0;
        if (!broken) missing(texture.c_str());
    }
    level->showBareMeshes = 1;
    level->showBarePatches = 1;
    const char* asphalt = "textures/kob_draxo/asphalt.jpg";
    if (GLTexture* fallback = zip.loadTexture(asphalt, true, true, GL_TEXTURE_2D))
        dmHold(level->fallbackTexture, fallback);
    else
        missing(asphalt);
    level->visible = 1;
    app->world->setScenery(level);
    return true;
}

void MainScene::loadCrosshairs(DRZipFile& zip) {
    // Three crosshairs share a picture: each is decoded once, and each
    // crosshair works on a copy.
    std::map<std::string, std::unique_ptr<DRImage>> decoded;
    auto picture = [&](const char* name) -> const DRImage* {
        auto found = decoded.find(name);
        if (found == decoded.end()) {
            found = decoded.emplace(name, std::unique_ptr<DRImage>(zip.loadImage(name))).first;
            if (!found->second) missing(name);
        }
        return found->second.get();
    };
    for (int i = 0; i < kCrosshairs; ++i) {
        const DRImage* shared = picture(kCrosshairPictures[i].picture);
        std::unique_ptr<DRImage> alpha(zip.loadImage(kCrosshairPictures[i].alpha));
        if (!alpha) missing(kCrosshairPictures[i].alpha);
        if (!shared || !alpha) continue;
        std::unique_ptr<DRImage> own = copyOf(*shared);
        // A mask of another size gives no alpha: the crosshair is dropped too.
        if (own && own->combineAlpha(*alpha, -1, 0)) {
            GLTexture* texture = new GLTexture(*own, own->width != 0, own->height != 0, GL_TEXTURE_2D);
            crosshairTextures[i] = texture->acquire();
            crosshairs[i] = new GLOverlaySprite(float(own->width), float(own->height), texture, true, 0, 0, 1, 1, 0, 0);
        } else if (own) {
            missing(kCrosshairPictures[i].alpha);
        }
    }
}

bool MainScene::loadPlayerBody(DRZipFile& zip, GLApp* app) {
    gPlayerModel = loadBot(zip, kPlayerBody, true);
    if (!gPlayerModel) return unreadable(kPlayerBody, zip.refusal().empty() ? nullptr : zip.refusal().c_str());
    for (const std::string& skin : missingBodySkins(zip, kPlayerBody)) missing(skin.c_str());
    GLBot* body = gPlayerModel;
    body->multiplyRotation(*body, M3tRotationX<float>(-1.5707963267948966f));
    // A level without a start puts the player at home.
    gPlayerPos = level->playerStarts.count > 0 ? level->playerStarts.data[0] : gHomePosition;
    body->visible = 1;
    if (body->torso) body->torso->startAnimation(12, false);
    body->startAnimation(15, false);
    app->world->addObject(body);
    body->m[12] = gPlayerPos.x;
    body->m[13] = gPlayerPos.y;
    body->m[14] = gPlayerPos.z;
    return true;
}

bool MainScene::loadWeapons(DRZipFile& zip) {
    struct Load {
        GLModel** slot;
        const char* name;
        const char* skin;
    };
    const Load loads[] = {{&pistolModel, kPistol, "models/pistol/blackmetal.jpg"},
                          {&rifleModel, kRifle, "models/rifle/blackmetal.jpg"},
                          {&gunPrototype, kPistol, "models/pistol/blackmetal.jpg"}};
    for (const Load& l : loads) {
        *l.slot = loadModel(zip, l.name, l.skin, nullptr, false);
        if (!*l.slot) return unreadable(l.name, zip.refusal().empty() ? nullptr : zip.refusal().c_str());
        // Without its skin the model is drawn untextured.
        if (!zip.locate(l.skin)) missing(l.skin);
    }
    for (GLModel*& gun : skinheadGuns) gun = new GLModel(*gunPrototype);
    return true;
}

void MainScene::resetPlayer(GLApp* app) {
    gPlayerHealth = gPlayerMaxHealth = 100;
    gPlayerMoney = 0;
    gHasPistol = gHasRifle = false;
    selectWeapon(0, app);
    gEffectiveSkill = gShootingSkill = 0;
    gPistolClip = gRifleClip = 0;
    gPistolAmmo = gRifleAmmo = 0;
    currentDistrict = 0;
    for (auto& known : gDistrictKnown) known = false;
    gPlayerDistrict = 0;
    gPlayerMoving = gUnsteady = gPlayerDead = gBeingArrested = gArrestRequested = false;
    gPlayerEnergy = gPlayerMaxEnergy;
    gDailyWage = gStartWage;
    updateShotInterval();
    gPistolClipSize = 10;
    gRifleClipSize = 5;
    gWeaponRaised = false;
    for (bool& flag : pubCounter.pubFlags) flag = false;
    trips = Trips();
    gExhaustedWarned = gTiredWarned = gStatusAlarm = false;
    gSpeakerKind = 0;
}

void MainScene::resetTownRecords() {
    resetWorldEvents();
    gAntagonistDead = 0;
    gDaylight = true;
    gFlyModeUsed = 0;
}

void MainScene::releaseCrosshairs(GLApp* app) {
    // The overlay owns what it lists: each crosshair leaves it before it is deleted.
    for (int i = 0; i < kCrosshairs; ++i) {
        if (app && app->overlay && crosshairs[i]) {
            if (app->overlay->current == crosshairs[i]) app->overlay->setCurrent(nullptr, -1, -1);
            app->overlay->items.remove(crosshairs[i]);
        }
        delete crosshairs[i];
        crosshairs[i] = nullptr;
        if (crosshairTextures[i]) dmRelease(crosshairTextures[i]);
    }
    gCurrentCrosshair = nullptr;
}

void MainScene::releaseWeapons() {
    for (GLModel*& gun : skinheadGuns) {
        delete gun;
        gun = nullptr;
    }
    for (GLModel** model : {&pistolModel, &rifleModel, &gunPrototype}) {
        delete *model;
        *model = nullptr;
    }
}

void MainScene::exit(GLApp* app) {
    app->helpMode = 0;
    app->holdFrames = 0;
    if (GLWorld* world = app->world) {
        world->transparentObjects.clear();
        world->opaqueObjects.clear();
        world->shadows.clear();
        world->stencilShadowCount = 0;
        world->lights.clear();
        world->clear();
    }
    gPlayerModel = nullptr;
    playerFlash = hunterFlash = nullptr;
    sky = nullptr;
    unpeopleTown();
    level = nullptr;
    releaseCrosshairs(app);
    releaseWeapons();
    entered = false;
}

void MainScene::tickClock(float frameTime) {
    if (population) population->tick(frameTime);
}

void MainScene::updateAI(GLApp* app, float frameTime) {
    dispatchCharacters(noticeTimer, playerDeadTime, dynamic_cast<Kob_Draxo*>(app), frameTime, lists, currentDistrict,
                       policemen, draxo);
}

int MainScene::update(GLApp* app) {
    // After an incomplete entry the hooks below would follow what was never made.
    if (!entered) return gNextScene;
    if (!cameraKept) {
        camera = app->camera;
        cameraKept = true;
    }
    dt = gFrameTime;
    // A hitch or the first frame after a minimized spell moves nothing.
    if (double(dt) >= 0.1) return gNextScene;
    tickClock(dt);
    updatePlayer(app, camera, dt);
    updateAI(app, dt);
    leaveOutBodiesInCameraWay(camera);
    expireMessages();
    if (app) app->holdFrames = 0;
    pf::sleepMilliseconds(2);
    return gNextScene;
}

const char* MainScene::helpLine(int index) { return mainSceneHelpLine(index); }
