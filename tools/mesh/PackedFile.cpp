/*
 * Reads through zlib, which hands on plain bytes unchanged, so one loop serves both kinds of file
 * until gzread returns 0 or an error.
 */
#include "tools/mesh/PackedFile.h"

#include <zlib.h>

namespace meshwriter {

std::vector<uint8_t> readPackedFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in) return bytes;
    uint8_t block[1 << 16];
    for (int n; (n = gzread(in, block, sizeof block)) > 0;) bytes.insert(bytes.end(), block, block + n);
    gzclose(in);
    return bytes;
}

}  // namespace meshwriter
