// The 3DS reader on any bytes; what it reads is built when small.
#include <cstdint>

#include "core/GLApp.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/StaticMeshFuzz.h"
#include "world/MeshStream.h"

GLApp* createApplication(const char*) { return nullptr; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietBoxes();
    MeshStream stream(nullptr, data, int32_t(size));
    MeshDescription d;
    if (!read3ds(stream, d)) return 0;
    fuzz::buildSmall(d, fuzz::checkDescription(d), int(size % 3));
    return 0;
}
