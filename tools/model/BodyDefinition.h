// The text that describes a character body (".mdl"): legs, torso and head
// models with their skins, then the animation table the engine gives the legs
// and the torso.
#pragma once
#include <string>
#include <vector>

#include "tools/model/Model.h"

namespace modelwriter {

// One animation line as the text holds it. A negative count plays the frames
// from first + |count| - 1 down to first; looping is the length of the loop
// part counted with its end frame (0 and 1 both mean no loop).
struct BodyAnimation {
    int first = 0, count = 1, looping = 0, fps = 1;

    // The engine's record for the line.
    Animation range() const;
};

struct BodyDefinition {
    // Archive entry names; a skin of "*" reuses the material of the part before.
    std::string legsModel, legsSkin, torsoModel, torsoSkin, headModel, headSkin;
    // The legs get shared + legsOnly, the torso shared + torsoOnly, by index.
    // Only read when the torso model is an ".md3": leave them empty otherwise.
    std::vector<BodyAnimation> shared, torsoOnly, legsOnly;
    // "MOD S T G" first; without it the counts must be the engine's default 6, 7 and 12.
    bool header = true;
    bool crlf = false;  // CR LF line ends instead of LF
};

bool writeBodyDefinition(const BodyDefinition& body, std::string& text, std::string* error = nullptr);

// Whether the legs' and the torso's tables stay inside models of these frame
// counts: the engine trusts the ranges it reads.
bool checkBodyAnimations(const BodyDefinition& body, size_t legsFrames, size_t torsoFrames,
                         std::string* error = nullptr);

}  // namespace modelwriter
