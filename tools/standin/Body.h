// The people of the town: a build and a look for each kind, and the three
// models, the skin and the definition that make its body.
#pragma once
#include <string>
#include <vector>

#include "tools/fixtures/ZipFixture.h"
#include "tools/model/BodyDefinition.h"
#include "tools/model/Model.h"
#include "tools/standin/Skin.h"

namespace standin {

enum class Tails { None, Skirt, Coat, Apron };

struct BodyKind {
    const char* name;  // the folder under models/ and the definition's name
    // Build: lengths scale with height, the chest's and the shoulders' width
    // with shoulders, the pelvis's with hips, thicknesses with girth; belly
    // pushes the lower chest forward.
    float height = 1, shoulders = 1, hips = 1, girth = 1, belly = 0;
    Tails tails = Tails::None;
    float tailLength = 0;   // below the hip joints
    bool civilian = false;  // unarmed: the civilians' torso table
    Look look;
};

// The player, then the six kinds the town is made of.
const std::vector<BodyKind>& bodyKinds();

struct BodyModels {
    modelwriter::Model legs, torso, head;
    modelwriter::BodyDefinition definition;
};

bool makeBody(const BodyKind& kind, BodyModels& out, std::string* error = nullptr);
// The definition, the three models and the skin under models/<name>/.
bool addBody(const BodyKind& kind, std::vector<fixtures::ZipEntry>& entries, std::string* error = nullptr);

}  // namespace standin
