// The OBJ reader on any bytes: the first half is the OBJ text, the second
// the MTL text every library name reads; what it reads is built when small.
#include <cstdint>
#include <string>
#include <vector>

#include "core/GLApp.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/StaticMeshFuzz.h"

GLApp* createApplication(const char*) { return nullptr; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietBoxes();
    const size_t half = size / 2;
    const auto library = [&](const std::string&) { return std::vector<uint8_t>(data + half, data + size); };
    MeshDescription d;
    if (!readObj(data, half, library, d)) return 0;
    fuzz::buildSmall(d, fuzz::checkDescription(d), int(size % 3));
    return 0;
}
