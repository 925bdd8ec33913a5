// Pictures for the level's faces, chosen by what their names say (brick
// walls, roof tiles, floor boards...). Every one tiles both ways, as the level
// repeats its textures; a name of no known kind still gets a plain surface.
#pragma once
#include <string>

#include "tools/standin/Canvas.h"

namespace standin {

Canvas levelTexture(const std::string& name);

}  // namespace standin
