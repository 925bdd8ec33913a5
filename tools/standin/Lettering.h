// Grey glyphs of Liberation Sans Bold for the font grid and the title
// pictures: the system font's one-bit glyphs drawn at four times the size
// and averaged down, which gives smooth edges of 17 grey levels.
#pragma once
#include <memory>
#include <string>

#include "platform/SystemFont.h"
#include "tools/standin/Canvas.h"

namespace standin {

class Lettering {
public:
    // Glyphs whose ascent and descent add up to cellHeight pixels; null with a
    // message when the face is missing (the output must not depend on which
    // font the machine happens to fall back to).
    static std::unique_ptr<Lettering> open(int cellHeight, std::string* error = nullptr);
    ~Lettering();
    Lettering(const Lettering&) = delete;
    Lettering& operator=(const Lettering&) = delete;

    int ascent() const { return ascent_; }  // pixels above the baseline
    int descent() const { return descent_; }

    // Windows-1252 text: width of the pen's travel in pixels.
    float width(const std::string& text) const;
    // The text's ink with its baseline ascent() pixels below the top.
    Coverage text(const std::string& text) const;
    // One code's ink in a cell of the given size: the baseline baseline pixels
    // below the cell's top, the ink centred on column centreX but kept inside.
    Coverage cell(int code, int width, int height, int baseline, float centreX) const;

private:
    Lettering(pf::SystemFont font, int factor);
    // Draws a code's bitmap into a coverage of the large size with the pen at
    // (penX, baseline); the ink's horizontal extent widens [inkLeft, inkRight).
    void stamp(Coverage& large, int code, int penX, int baseline, int* inkLeft = nullptr,
               int* inkRight = nullptr) const;

    pf::SystemFont font_;
    int factor_;
    int ascent_ = 0, descent_ = 0;
};

}  // namespace standin
