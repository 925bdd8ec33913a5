#include "platform/Memory.h"

#include <cstdlib>  // defines __GLIBC__ there
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pf {

namespace {
#if defined(__GLIBC__)
// Freed memory stays until this much lies free at the heap's top.
constexpr int kTrimThreshold = 1 << 30;
// Blocks under this size come from the heap, so they are reused rather than
// mapped and unmapped each time; glibc's largest setting on 64-bit systems.
constexpr int kMmapThreshold = 32 << 20;
#endif
}  // namespace

void keepFreedMemory() {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
#endif
}

}  // namespace pf
