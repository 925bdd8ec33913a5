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
    if (!standin::makeContent(entries, &error)) {
        std::fprintf(stderr, "makestandin: %s\n", error.c_str());
        return 1;
    }
    const std::vector<uint8_t> archive = fixtures::makeZip(entries);
    if (archive.empty() || !fixtures::writeFile(argv[1], archive)) {
        std::fprintf(stderr, "makestandin: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
