// Writes the town level.
//     maketown <file>      e.g. maketown data/maps/kob_full_map.bsp
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/town/TownLevel.h"

// The exit code is 2 for wrong usage, 1 for a failed compile or write and 0 for a complete file.
// The level is built in memory first, so the target is opened, and thereby emptied, only once
// compiling has succeeded.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: maketown <file>   (the archive holds it as %s)\n", town::kTownMapName);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<uint8_t> bytes;
    std::string error;
    if (!town::compileTown(bytes, error)) {
        std::fprintf(stderr, "maketown: %s\n", error.c_str());
        return 1;
    }
    FILE* f = std::fopen(argv[1], "wb");
    const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing flushes what is still buffered, so a write error may first show here. When the open
    // failed, f is null, this is skipped and ok is false below.
    if (f && std::fclose(f) != 0) {
        std::fprintf(stderr, "maketown: cannot write %s\n", argv[1]);
        return 1;
    }
    if (!ok) {
        std::fprintf(stderr, "maketown: cannot write %s\n", argv[1]);
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %zu bytes in %.1f s\n", argv[1], bytes.size(), seconds);
    return 0;
}
