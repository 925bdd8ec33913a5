// The stand-in data archive: every entry the game reads, made in code.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/fixtures/ZipFixture.h"

namespace standin {

// The whole archive: the town level, then the pictures, bodies, weapons and
// font, then a picture for each texture the level names; false with a
// message when a part cannot be made.
bool makeArchive(std::vector<fixtures::ZipEntry>& entries, std::string* error = nullptr);

// All of it but the level (and its textures), in a fixed order.
bool makeContent(std::vector<fixtures::ZipEntry>& entries, std::string* error = nullptr);

// A ".jpg" picture for each texture the level's faces name (given without an
// extension, as the level holds them), unless the entries have one already.
void addLevelTextures(std::vector<fixtures::ZipEntry>& entries, const std::vector<std::string>& textures);

}  // namespace standin
