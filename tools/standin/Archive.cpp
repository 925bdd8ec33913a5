/*
 * Makes the archive's entries in memory, as a list of names and bytes. The level is compiled
 * first, then the pictures are painted and encoded, and the weapons and bodies are written as
 * models. Last come pictures for the texture names that have none yet, and then the signs. These
 * last steps search the list by name before they add to it, so the order of the steps decides
 * which picture a name gets.
 */
#include "tools/standin/Archive.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "tools/model/ModelFile.h"
#include "tools/standin/Body.h"
#include "tools/standin/LevelTextures.h"
#include "tools/standin/Pictures.h"
#include "tools/standin/Weapons.h"
#include "tools/town/TownLevel.h"
#include "tools/town/TownTextures.h"

namespace standin {
namespace {

// Returns false so that a caller can set the message and leave in one statement; a null pointer
// means that no message is wanted.
bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// The main scene's crosshairs, largest first: picture size and alpha level.
struct Crosshair {
    // The size comes first here, while crosshairMask takes the level first: {64, 20} becomes
    // "cross_alpha_20_64p.jpg".
    int size, level;
};
constexpr Crosshair kCrosshairs[] = {{64, 0}, {64, 20}, {64, 40}, {32, 60}, {32, 80}, {16, 100}};

bool addPictures(std::vector<fixtures::ZipEntry>& entries, std::string* error) {
    std::unique_ptr<Lettering> small = Lettering::open(kFontGlyphHeight, error);
    std::unique_ptr<Lettering> large = Lettering::open(kTitleGlyphHeight, error);
    if (!small || !large) return false;
    // Empty bytes mean that the encoder failed, so they end in an error and not in an empty entry.
    auto add = [&](const std::string& name, std::vector<uint8_t> bytes) {
        if (bytes.empty()) return fail(error, name + ": the picture could not be encoded");
        entries.push_back({name, std::move(bytes), true});
        return true;
    };
    // Each later step is joined with ok &&, so after a failure no further add is called and the
    // message stays that of the first one.
    bool ok = add("images/font.png", pngOf(fontGrid(*small)));
    // The pictures count from 0 and the file names from 1: k = 0 gives "TitleScreen1.jpg".
    for (int k = 0; k < kTitleScreens; ++k)
        ok = ok && add("images/TitleScreen" + std::to_string(k + 1) + ".jpg", jpegOf(titleScreen(k, *large)));
    ok = ok && add("textures/skybox/sky_bw_medium.jpg", jpegOf(skyPicture()));
    ok = ok && add("textures/kob_draxo/asphalt.jpg", jpegOf(asphaltPicture()));
    ok = ok && add("images/fire.png", pngOf(firePicture()));
    for (int size : {64, 32, 16})
        ok = ok && add("images/crosshairs/crosshair_red_" + std::to_string(size) + "p.jpg",
                       jpegOf(crosshairPicture(size), 95));
    for (const Crosshair& c : kCrosshairs)
        ok = ok &&
             add("images/crosshairs/cross_alpha_" + std::to_string(c.level) + "_" + std::to_string(c.size) + "p.jpg",
                 jpegOf(crosshairMask(c.level, c.size), 95));
    // Encoded once and stored twice, since each weapon's folder has its own copy.
    const std::vector<uint8_t> metal = jpegOf(blackMetalPicture());
    ok = ok && add("models/pistol/blackmetal.jpg", metal) && add("models/rifle/blackmetal.jpg", metal);
    return ok;
}

// The signs' pictures, unless the entries have them already.
bool addSigns(std::vector<fixtures::ZipEntry>& entries, std::string* error) {
    std::unique_ptr<Lettering> glyphs = Lettering::open(kSignGlyphHeight, error);
    if (!glyphs) return false;
    for (const town::SignTexture& sign : town::kSigns) {
        const std::string name = std::string(sign.texture) + ".jpg";
        // The search also sees the signs added by earlier rounds of this loop, so two signs with
        // the same texture name add one picture.
        const bool present =
            std::any_of(entries.begin(), entries.end(), [&](const fixtures::ZipEntry& e) { return e.name == name; });
        if (!present) entries.push_back({name, jpegOf(signPicture(sign.words, *glyphs)), true});
    }
    return true;
}

bool addWeapons(std::vector<fixtures::ZipEntry>& entries, std::string* error) {
    for (const auto& [name, model] :
         {std::pair<const char*, modelwriter::Model>{"models/pistol/pistol.md3", makePistol()},
          {"models/rifle/rifle.md3", makeRifle()}}) {
        std::vector<uint8_t> bytes;
        // The writer's message is caught here so that the file's name can be put in front of it.
        std::string message;
        if (!modelwriter::writeMd3(model, bytes, &message)) return fail(error, std::string(name) + ": " + message);
        entries.push_back({name, std::move(bytes), true});
    }
    return true;
}

}  // namespace

// What the list held before is dropped at once. After a failure it holds the entries made up to
// that point, so the result must be checked before use.
bool makeContent(std::vector<fixtures::ZipEntry>& entries, std::string* error) {
    entries.clear();
    if (!addPictures(entries, error) || !addWeapons(entries, error)) return false;
    for (const BodyKind& kind : bodyKinds())
        if (!addBody(kind, entries, error)) return false;
    return true;
}

bool makeArchive(std::vector<fixtures::ZipEntry>& entries, std::string* error) {
    std::vector<uint8_t> level;
    std::string message;
    if (!town::compileTown(level, message)) return fail(error, std::string(town::kTownMapName) + ": " + message);
    // Made in a list of its own, because makeContent clears the list it is given and the level has
    // to be the first entry. The caller's list is not touched until both the level and the content
    // are done.
    std::vector<fixtures::ZipEntry> content;
    if (!makeContent(content, error)) return false;
    entries.clear();
    entries.push_back({town::kTownMapName, std::move(level), true});
    // Moves the entries across, which spares a copy of all the encoded pictures and models.
    entries.insert(entries.end(), std::make_move_iterator(content.begin()), std::make_move_iterator(content.end()));
    // Runs after the content is in, so a texture that addPictures has painted, such as the
    // asphalt, keeps that picture. The signs come later still and fill only the names left over.
    addLevelTextures(entries, std::vector<std::string>(std::begin(town::kTownTextures), std::end(town::kTownTextures)));
    return addSigns(entries, error);
}

void addLevelTextures(std::vector<fixtures::ZipEntry>& entries, const std::vector<std::string>& textures) {
    for (const std::string& texture : textures) {
        const std::string name = texture + ".jpg";
        // Names added earlier in this loop are found too, so a texture listed twice gives one
        // entry.
        const bool present =
            std::any_of(entries.begin(), entries.end(), [&](const fixtures::ZipEntry& e) { return e.name == name; });
        if (!present) entries.push_back({name, jpegOf(levelTexture(texture)), true});
    }
}

}  // namespace standin
