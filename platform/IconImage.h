// Icons in the text form of resources/: a size line, a palette of one
// character per colour, then the rows of pixels, top row first.
//
//   icon <width> <height>
//   colour <char> <rrggbbaa>
//   pixels
//   <one line of width characters per row>
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pf {

struct IconImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, top row first
};

bool parseIcon(const char* text, size_t length, IconImage& out, std::string& error);
// The compiled-in icon of that number.
bool loadIcon(int id, IconImage& out, std::string& error);

}  // namespace pf
