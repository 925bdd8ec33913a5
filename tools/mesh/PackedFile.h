// Reads a file that may be gzip-packed, as Debian ships its sample models.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace meshwriter {

// The file's bytes, unpacked when they are gzip data; empty when unreadable.
std::vector<uint8_t> readPackedFile(const std::string& path);

}  // namespace meshwriter
