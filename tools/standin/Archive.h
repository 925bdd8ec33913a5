// The stand-in data archive: every entry the game reads, made in code.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/fixtures/ZipFixture.h"

namespace standin {

// The pictures, bodies, weapons and font, in a fixed order; false with a
// message when one cannot be made.
bool makeContent(std::vector<fixtures::ZipEntry>& entries, std::string* error = nullptr);

// A ".jpg" picture for each texture the level's faces name (given without an
// extension, as the level holds them), unless the entries have one already.
void addLevelTextures(std::vector<fixtures::ZipEntry>& entries, const std::vector<std::string>& textures);

}  // namespace standin
