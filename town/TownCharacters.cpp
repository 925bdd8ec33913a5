#include "town/TownCharacters.h"

namespace {

// Constant-initialized, so that it is null before any dynamic initializer runs.
const TownCharacters* filled = nullptr;

}  // namespace

const TownCharacters* townCharacters() { return filled; }

void setTownCharacters(const TownCharacters* characters) { filled = characters; }
