#include "game/Kob_Draxo.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/DRImage.h"
#include "core/DRPictureLog.h"
#include "core/DRZipFile.h"
#include "core/Exception.h"
#include "core/GLFont.h"
#include "core/GLTexture.h"
#include "game/MainScene.h"
#include "game/MenuScene.h"
#include "platform/System.h"
#include "town/GameState.h"

const char* gArchiveName = "Kob_Draxo.pk3";

Kob_Draxo* makeApplication() { return new (std::nothrow) Kob_Draxo(); }

const char* Kob_Draxo::helpLine(int index) {
    Scene* scene = dynamic_cast<Scene*>(currentScene());
    return scene ? scene->helpLine(index) : nullptr;
}

void Kob_Draxo::shutdown() {
    if (GLScene* scene = currentScene()) scene->exit(this);
}

// Records the first entry whose name holds ".bsp"; an archive that cannot be
// read records nothing.
void Kob_Draxo::findLevel() {
    try {
        DRZipFile zip(gArchiveName);
        std::string name;
        for (int at = unzGoToFirstFile(zip.archive); at == UNZ_OK && gMapCount < 1; at = unzGoToNextFile(zip.archive)) {
            if (!DRZipFile::currentEntryName(zip.archive, name)) break;
            // The reader never finds names this long.
            if (name.size() >= DRZipFile::kMaxEntryName) continue;
            if (name.find(".bsp") == std::string::npos) continue;
            gMapNames[gMapCount] = strdup(name.c_str());
            if (gMapNames[gMapCount]) ++gMapCount;
        }
    } catch (Exception&) {
    }
}

std::string Kob_Draxo::loadFont() {
    const char* name = "images/font.png";
    const std::string fallback = " (the game's font; the window's own is used)";
    DRPictureLog pictures;
    try {
        DRZipFile zip(gArchiveName);
        zip.attachPictureLog(&pictures);
        DRImage* image = zip.loadImage(name);
        if (!image) {
            const bool broken = !pictures.failures().empty();
            return name + fallback + ": " + (broken ? pictures.failures()[0].reason : std::string("missing"));
        }
        image->combineAlpha(*image, -1, 0);
        GLTexture* texture = new GLTexture(*image, false, true, GL_TEXTURE_2D);
        delete image;
        setFont(new GLTexturedFont(16, 16, 10, texture));
    } catch (Exception&) {
        return name + fallback + ": " + (gErrorMessage ? gErrorMessage : "it cannot be read");
    }
    return std::string();
}

// Without its archive the game has nothing to show: one box says so, in
// place of the font's box and an empty world.
bool Kob_Draxo::archiveOpens() {
    const std::string why = DRZipFile::openFailure(gArchiveName);
    if (why.empty()) return true;
    const std::string folder = pf::currentDirectory();
    std::string text = std::string("Error Loading DAT File\n\nThe data archive ") + gArchiveName + " cannot be opened";
    if (!folder.empty()) text += " in " + folder;
    text += ": " + why + ".";
    showError(text.c_str());
    failureShown = 1;
    return false;
}

bool Kob_Draxo::initScene() {
    std::free(gMapNames[0]);
    gMapNames[0] = nullptr;
    gMapCount = 0;
    gMapIndex = -1;
    if (!archiveOpens()) return false;
    findLevel();
    // Said in the game's one box with whatever else its entry cannot use.
    const std::string fontProblem = loadFont();

    if (GLScene* placeholder = currentScene()) placeholder->exit(this);
    scenes.clear();
    current = 0;
    scenes.add(new MenuScene());
    auto* game = new MainScene();
    if (!fontProblem.empty()) game->startProblems.push_back(fontProblem);
    scenes.add(game);
    gNextScene = gMapCount == 0 ? 1 : 0;

    currentScene()->exit(this);
    current = gNextScene;
    // The game entered here and not built is a start that failed, said so
    // in its box; one that stopped for a quit is not, and the loop ends at once.
    if (!currentScene()->enter(this)) {
        const MainScene* game = dynamic_cast<const MainScene*>(currentScene());
        if (game && !game->failure.empty()) return false;
    }
    return true;
}
