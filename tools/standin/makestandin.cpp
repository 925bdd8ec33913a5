// Writes the stand-in data archive: makestandin <file>.
#include <cstdio>
#include <string>

#include "tools/standin/Archive.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makestandin <archive file>\n");
        return 2;
    }
    std::vector<fixtures::ZipEntry> entries;
    std::string error;
    if (!standin::makeArchive(entries, &error)) {
        std::fprintf(stderr, "makestandin: %s\n", error.c_str());
        return 1;
    }
    // Written beside the target and renamed over it, so that a failed run
    // never leaves a broken archive under the game's name.
    const std::string target = argv[1], partial = target + ".part";
    const std::vector<uint8_t> archive = fixtures::makeZip(entries);
    if (archive.empty() || !fixtures::writeFile(partial, archive) ||
        std::rename(partial.c_str(), target.c_str()) != 0) {
        std::remove(partial.c_str());
        std::fprintf(stderr, "makestandin: cannot write %s\n", target.c_str());
        return 1;
    }
    return 0;
}
