// A small character body: legs that walk, a torso with swinging arms and a
// weapon tag, a head, and the definition that puts them together. Made for
// the sample program, the tests and the fuzz seeds.
#pragma once
#include <string>

#include "tools/model/BodyDefinition.h"
#include "tools/model/Model.h"

namespace modelwriter {

struct SampleBody {
    static constexpr int kWalkFrames = 8;  // frame 0 stands, frames 1..8 walk

    Model legs, torso, head;
    // Parts under folder ("models/sample/legs.md3" and so on), skin "body.jpg"
    // on the legs and "*" on the others; animations: stand, swing, walk.
    BodyDefinition definition;
};

SampleBody sampleBody(const std::string& folder = "models/sample");

}  // namespace modelwriter
