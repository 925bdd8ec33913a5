/*
 * Turns one-bit system glyphs into smooth coverage by drawing them at a multiple of the wanted
 * size and averaging down. open accepts just the expected face and hands the font to the new
 * object, which closes it when destroyed. text and cell both draw through stamp into a large
 * coverage and then reduce it, so positions are in large pixels until that last step.
 */
#include "tools/standin/Lettering.h"

#include <algorithm>
#include <cmath>

namespace standin {
namespace {
constexpr int kFactor = 4;
}

std::unique_ptr<Lettering> Lettering::open(int cellHeight, std::string* error) {
    pf::SystemFont font = pf::openSystemFont("Liberation Sans", cellHeight * kFactor, 0, 700, false);
    // Having no font leaves the name empty, which fails the same test as a substituted face. The
    // dot in the searched text keeps out longer names such as a bold italic.
    const std::string file = font ? pf::systemFontFile(font) : "";
    if (file.find("LiberationSans-Bold.") == std::string::npos) {
        pf::closeSystemFont(font);
        if (error) *error = "Liberation Sans Bold is not installed (Debian package fonts-liberation2)";
        return nullptr;
    }
    return std::unique_ptr<Lettering>(new Lettering(font, kFactor));
}

Lettering::Lettering(pf::SystemFont font, int factor) : font_(font), factor_(factor) {
    pf::SystemFontMetrics metrics;
    pf::systemFontMetrics(font_, metrics);
    // Rounded up so the reduced rows hold the whole large glyph: 37 large pixels at factor 4
    // become 10, not 9.
    ascent_ = (metrics.ascent + factor_ - 1) / factor_;
    descent_ = (metrics.descent + factor_ - 1) / factor_;
}

Lettering::~Lettering() { pf::closeSystemFont(font_); }

void Lettering::stamp(Coverage& large, int code, int penX, int baseline, int* inkLeft, int* inkRight) const {
    pf::GlyphBitmap glyph;
    if (!pf::glyphBitmap(font_, code, glyph) || glyph.width == 0) return;
    // Bitmap rows run bottom up while the coverage runs top down, so row 0 lands on bottom and
    // later rows climb from there.
    const int left = penX - glyph.xorig, bottom = baseline + glyph.yorig - 1;
    for (int r = 0; r < glyph.height; ++r)
        for (int c = 0; c < glyph.width; ++c) {
            // Eight pixels a byte, leftmost in the highest bit: column 10 is in byte 1 under mask
            // 0x20.
            const uint8_t byte = glyph.rows[size_t(r) * size_t(glyph.stride) + size_t(c / 8)];
            if (!(byte & (0x80 >> (c % 8)))) continue;
            const int x = left + c, y = bottom - r;
            if (x >= 0 && y >= 0 && x < large.width && y < large.height)
                large.values[size_t(y) * size_t(large.width) + size_t(x)] = 1;
        }
    // The extent comes from the bitmap's box, even where pixels were clipped. A blank glyph
    // returned earlier and leaves it unchanged.
    if (inkLeft) *inkLeft = std::min(*inkLeft, left);
    if (inkRight) *inkRight = std::max(*inkRight, left + glyph.width);
}

float Lettering::width(const std::string& text) const {
    int pen = 0;
    for (unsigned char c : text) {
        pf::GlyphBitmap glyph;
        if (pf::glyphBitmap(font_, c, glyph)) pen += glyph.advance;
    }
    // Advances are summed at the large size and divided once, so rounding does not build up along
    // the text.
    return float(pen) / float(factor_);
}

Coverage Lettering::text(const std::string& text) const {
    // A margin of an ascent on each side holds ink that leaves the pen's box.
    const int margin = ascent_ * factor_;
    // With an ascent of 10, a width of 23.5 and factor 4 this is 24 * 4 + 80 = 176 columns, 44
    // once reduced and 34 once trimmed. The result stays an ascent wider than the rounded-up pen
    // travel.
    Coverage large(int(std::ceil(width(text))) * factor_ + 2 * margin, (ascent_ + descent_) * factor_);
    int pen = margin;
    for (unsigned char c : text) {
        stamp(large, c, pen, ascent_ * factor_);
        pf::GlyphBitmap glyph;
        if (pf::glyphBitmap(font_, c, glyph)) pen += glyph.advance;
    }
    Coverage out = large.reduced(factor_);
    // Drop the left margin: the text's pen starts at column 0.
    Coverage trimmed(out.width - ascent_, out.height);
    for (int y = 0; y < trimmed.height; ++y)
        for (int x = 0; x < trimmed.width; ++x)
            trimmed.values[size_t(y) * size_t(trimmed.width) + size_t(x)] = out.at(x + ascent_, y);
    return trimmed;
}

Coverage Lettering::cell(int code, int width, int height, int baseline, float centreX) const {
    // Stamp once to find the ink, then again where it belongs.
    Coverage probe(width * factor_ * 3, height * factor_);
    // Starts as an inverted range, so the first ink sets both ends and a code without ink is still
    // recognised below. The probe's pen stands one cell in, leaving room for ink to its left.
    int inkLeft = probe.width, inkRight = 0;
    stamp(probe, code, width * factor_, baseline * factor_, &inkLeft, &inkRight);
    Coverage large(width * factor_, height * factor_);
    if (inkRight <= inkLeft) return large.reduced(factor_);
    const int inkWidth = inkRight - inkLeft;
    int left = int(std::lround(centreX * float(factor_))) - inkWidth / 2;
    // Ink wider than the cell starts at column 0 and loses its right side.
    left = std::clamp(left, 0, std::max(0, large.width - inkWidth));
    // Moves the probe's pen by the distance the ink has to travel, which keeps the glyph's own
    // offset from the pen.
    stamp(large, code, width * factor_ + (left - inkLeft), baseline * factor_);
    return large.reduced(factor_);
}

}  // namespace standin
