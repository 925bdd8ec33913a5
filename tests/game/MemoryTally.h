// What of this process's memory is whose, for the whole-game soak: the C++
// heap the program's own code holds, and the software GL driver's binned
// scenes, which it keeps from the last frames until it reuses them.
#pragma once

#include <cstddef>

namespace memtally {

// False in the sanitized builds: the sanitizers replace the allocator.
bool counting();

// Bytes live from operator new called in this executable's own code (the
// game, the engine and the tests, linked in statically).
size_t ownHeapBytes();

// Bytes live in the driver's scene blocks: blocks of exactly its block size
// taken by a library rather than by this executable. The driver frees a
// scene's blocks only when it takes that scene up again for a later frame,
// so between frames they hold what the last frames drew.
size_t driverSceneBytes();

// Of those blocks, the bytes in resident pages that lie wholly inside one:
// what they add to the process's resident size.
size_t driverSceneResidentBytes();

}  // namespace memtally
