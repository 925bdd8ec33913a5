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

// Of those blocks, the bytes in resident pages that hold a part of one:
// what they add to the process's resident size (the pages at a block's ends
// as well, a sixteenth of its size).
size_t driverSceneResidentBytes();

// The process's memory at one moment, in KiB, taken after freed memory went
// back to the system: what the allocator keeps of the GL driver's
// frame-sized blocks is not the game's.
struct Sample {
    long resident = 0;      // the process's resident size
    long anonymous = 0;     // of it, anonymous pages: heaps, stacks, the driver's memory
    long heapInUse = 0;     // in use on the heap, all arenas
    long ownHeap = 0;       // the program's own C++ heap
    long driverScenes = 0;  // resident in the GL driver's binned scenes
    // The anonymous resident size without the driver's binned scenes. The
    // pages of mapped files (the program and its libraries, about half the
    // resident size) are left out: the kernel drops them when the machine
    // runs short of memory and reads them back as they are used, whatever
    // the program does. The driver keeps the blocks of the last frames'
    // scenes until it reuses each scene, so they rise and fall by tens of MiB
    // with what was last drawn; growth of anything else, the driver's
    // textures and buffers included, shows here.
    long game() const { return anonymous - driverScenes; }
};

Sample sample();

}  // namespace memtally
