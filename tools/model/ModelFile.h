// Writers of the two keyframe-model layouts the engine loads: MD3 ("IDP3",
// version 15) and the compact MDX layout. Both refuse a model they cannot
// store faithfully and say why.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/model/Model.h"

namespace modelwriter {

// Bytes 6 and 7 of a packed vertex: indices i and j of the engine's normal
// table, whose entry is (cos b sin a, sin b sin a, cos a) with a = i 2pi/255,
// b = j 2pi/255.
struct PackedNormal {
    uint8_t i = 0, j = 0;
};

// The table entry nearest to the direction of normal.
PackedNormal encodeNormal(const M3tVectorf& normal);
// The table entry, computed as the engine builds its table.
M3tVectorf decodeNormal(PackedNormal packed);

bool writeMd3(const Model& model, std::vector<uint8_t>& bytes, std::string* error = nullptr);
bool writeMdx(const Model& model, std::vector<uint8_t>& bytes, std::string* error = nullptr);

}  // namespace modelwriter
