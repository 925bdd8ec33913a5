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

}  // namespace standin
