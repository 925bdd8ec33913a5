/*
 * Reads an icon's text into RGBA bytes in two phases: size and colour lines up to "pixels", then
 * one line per row. Each character of a row is looked up by its byte value in a 256-entry palette
 * that the colour lines filled. Loading by number hands a resource's bytes to the same parser. A
 * failed parse leaves the image empty, so no partial picture gets out.
 */
#include "platform/IconImage.h"

#include <cstdio>
#include <cstring>

#include "platform/Resources.h"
#include "platform/TextLines.h"

namespace pf {
namespace {
constexpr int kMaxSide = 256;

// Reads exactly two characters, which the caller must provide. 16 marks a character that is no hex
// digit; "fF" gives 15 * 16 + 15 = 255.
bool hexByte(const char* p, uint8_t& out) {
    unsigned v = 0;
    for (int i = 0; i < 2; ++i) {
        char c = p[i];
        unsigned d = c >= '0' && c <= '9'   ? unsigned(c - '0')
                     : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                     : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                            : 16u;
        if (d > 15) return false;
        v = v * 16 + d;
    }
    out = uint8_t(v);
    return true;
}
}  // namespace

bool parseIcon(const char* text, size_t length, IconImage& out, std::string& error) {
    out = IconImage();
    if (!text) {
        error = "no text";
        return false;
    }
    // Kept beside the palette because a colour of four zero bytes is valid and would look the same
    // as an undeclared one.
    bool defined[256] = {};
    uint8_t palette[256][4] = {};
    bool inPixels = false;
    int row = 0;
    TextLines lines(text, length);
    std::string line;
    auto fail = [&](const char* why) {
        error = lines.where(why);
        out = IconImage();
        return false;
    };
    while (lines.next(line)) {
        if (inPixels) {
            if (row >= out.height) {
                // Blank lines may follow the last row, but nothing else.
                if (line.find_first_not_of(" \t") == std::string::npos) continue;
                return fail("more rows than the height");
            }
            // Counted in bytes, spaces included. In this phase '#' is a pixel character, not the
            // start of a comment.
            if (int(line.size()) != out.width) return fail("a row is not as long as the width");
            for (int x = 0; x < out.width; ++x) {
                unsigned char c = static_cast<unsigned char>(line[size_t(x)]);
                if (!defined[c]) return fail("a pixel of no colour");
                std::memcpy(&out.rgba[(size_t(row) * size_t(out.width) + size_t(x)) * 4], palette[c], 4);
            }
            ++row;
            continue;
        }
        if (line.find_first_not_of(" \t") == std::string::npos || line[line.find_first_not_of(" \t")] == '#') continue;
        int w = 0, h = 0, used = 0;
        if (line.compare(0, 5, "icon ") == 0) {
            if (out.width) return fail("a second icon line");
            // %n stores how many characters were read and isn't counted in the result. "icon 32
            // 32x" yields two numbers but used is 10 of 11, so the trailing text is refused.
            if (std::sscanf(line.c_str(), "icon %d %d%n", &w, &h, &used) != 2 || size_t(used) != line.size() || w < 1 ||
                h < 1 || w > kMaxSide || h > kMaxSide)
                return fail("icon <width> <height>, 1 to 256");
            out.width = w;
            out.height = h;
            out.rgba.assign(size_t(w) * size_t(h) * 4, 0);
        } else if (line.compare(0, 7, "colour ") == 0) {
            // "colour C rrggbbaa": the character is the eighth byte.
            if (line.size() != 17 || line[8] != ' ') return fail("colour <char> <rrggbbaa>");
            unsigned char c = static_cast<unsigned char>(line[7]);
            uint8_t* p = palette[c];
            // The digit pairs start at bytes 9, 11, 13 and 15, all within the 17 checked above.
            for (int i = 0; i < 4; ++i)
                if (!hexByte(&line[9 + size_t(i) * 2], p[i])) return fail("colour <char> <rrggbbaa>");
            // A character declared again takes its later colour.
            defined[c] = true;
        } else if (line == "pixels") {
            if (!out.width) return fail("pixels before the icon line");
            inPixels = true;
        } else {
            return fail("unknown line");
        }
    }
    // Also catches text that has no pixels line at all.
    if (!inPixels || row != out.height) {
        error = "the icon has fewer rows than its height";
        out = IconImage();
        return false;
    }
    return true;
}

bool loadIcon(int id, IconImage& out, std::string& error) {
    const Resource* r = findResource(id, RES_ICON);
    if (!r) {
        error = "no icon " + std::to_string(id);
        return false;
    }
    return parseIcon(reinterpret_cast<const char*>(r->data), r->size, out, error);
}

}  // namespace pf
