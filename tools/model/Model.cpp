/*
 * Checks one animation against a model's frame count and reports the first rule it breaks.
 */
#include "tools/model/Model.h"

#include <cstdlib>

namespace modelwriter {

bool checkAnimation(const Animation& a, size_t frameCount, std::string* error) {
    // The sign only marks backward play, so -14 ends at frame 14. Widening first lets even the
    // lowest int32 have a magnitude.
    const int64_t end = std::llabs(int64_t(a.last));
    const char* problem = nullptr;
    if (a.first < 0 || size_t(a.first) >= frameCount || size_t(end) >= frameCount)
        problem = "runs outside the model's frames";
    else if (end < a.first)
        problem = "ends before it starts";
    else if (a.loop < 0 || a.loop > end - a.first)
        problem = "loops outside its own frames";
    else if (a.fps < 0)
        problem = "has a negative frame rate";
    if (problem && error)
        *error = "animation " + std::to_string(a.first) + ".." + std::to_string(a.last) + " " + problem;
    return !problem;
}

}  // namespace modelwriter
