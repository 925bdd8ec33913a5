// Character bodies from model definitions (".mdl"), an archive operation kept
// on the world side. The text: an optional line "MOD S T G" (shared, torso-only
// and legs-only animation counts; 6, 7 and 12 without it), a line of six
// names (legs model, legs skin, torso model, torso skin, head model, head
// skin), then, for an ".md3" torso, one line per animation: first frame,
// frame count (negative: played backwards), looping frames, frames per second.
// Space, tab, comma, CR and LF separate; a skin "*" reuses the material of the
// part before.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/DRZipFile.h"

class GLBot;
struct GLAnimationRange;

// What a definition says, before any model is loaded.
struct GLBodyDefinition {
    enum Part { LEGS_MODEL, LEGS_SKIN, TORSO_MODEL, TORSO_SKIN, HEAD_MODEL, HEAD_SKIN, NAME_COUNT };

    char names[NAME_COUNT][DRZipFile::kMaxEntryName] = {};
    bool header = false;
    int32_t shared = 6, torsoOnly = 7, legsOnly = 12;
    bool animated = false;              // the torso is an ".md3": the tables below come from the text
    GLAnimationRange* legs = nullptr;   // shared + legsOnly records, new[]
    GLAnimationRange* torso = nullptr;  // shared + torsoOnly records, new[]

    GLBodyDefinition() = default;
    ~GLBodyDefinition();
    GLBodyDefinition(const GLBodyDefinition&) = delete;
    GLBodyDefinition& operator=(const GLBodyDefinition&) = delete;

    int legsCount() const { return shared + legsOnly; }
    int torsoCount() const { return shared + torsoOnly; }
    // False for a text that lacks a name, a count or an animation line its
    // counts call for, or whose counts are negative.
    bool parse(const char* text, size_t size);
};

// The body the named definition describes, or null when the entry is missing
// or the definition or any of its three models is bad.
GLBot* loadBot(DRZipFile& zip, const char* name, bool ownScratch);
// The same from the definition's text; the models come from the archive.
GLBot* readBot(DRZipFile& zip, const char* text, size_t size, bool ownScratch);
// The skins the named definition gives that the archive does not hold, in
// the definition's order, each once. A body without its skin is drawn
// untextured, so its loader cannot tell; the caller names them. Empty too
// when the definition itself cannot be read.
std::vector<std::string> missingBodySkins(DRZipFile& zip, const char* name);
