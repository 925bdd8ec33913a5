/*
 * Paints title screens, a font sheet, a sky, surfaces, crosshairs and signs onto canvases, and
 * packs a canvas as JPEG or PNG bytes. Title screens are built back to front, each shape covering
 * what was drawn earlier, so the order of calls is the order of depth. One Sequence runs through a
 * whole scene, and an extra draw from it changes the layout of everything random that follows. The
 * surfaces mostly take their noise from the pixel's own position and fixed seeds instead, so there
 * the order of the pixels does not matter.
 */
#include "tools/standin/Pictures.h"

#include <algorithm>
#include <cmath>

#include "core/M3tMath.h"
#include "tools/fixtures/ImageFixtures.h"
#include "tools/standin/Noise.h"

namespace standin {
namespace {

float smoothstep(float low, float high, float v) {
    const float t = std::clamp((v - low) / (high - low), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Fills whole rows across the canvas, measuring t at the middle of each row. A power above 1 holds
// the top colour longer: halfway down, 1.4 gives a t of about 0.38 instead of 0.5. y0 and y1 must
// differ, as their distance is divided by.
void verticalGradient(Canvas& c, float y0, float y1, const Colour& top, const Colour& bottom, float power = 1) {
    for (int y = std::max(0, int(y0)); y < std::min(c.height(), int(std::ceil(y1))); ++y) {
        const float t = std::pow(std::clamp((float(y) + 0.5f - y0) / (y1 - y0), 0.0f, 1.0f), power);
        const Colour row = mix(top, bottom, t);
        for (int x = 0; x < c.width(); ++x) c.set(x, y, row);
    }
}

// A row of houses standing on baseY: flat roofs with chimneys or gables, and
// windows of which some are lit.
void skyline(Canvas& c, Sequence& seq, float baseY, float lowest, float highest, const Colour& wall,
             const Colour& window, float litShare) {
    // Starting up to 30 pixels off the canvas lets the left edge cut through the first house, as
    // the right edge does through the last.
    float x = -seq.range(0, 30);
    while (x < float(c.width())) {
        const float w = seq.range(45, 110), h = seq.range(lowest, highest), top = baseY - h;
        c.fillRect(x, top, x + w, baseY, wall);
        if (seq.unit() < 0.45f) {
            c.fillPolygon({x - 3, top, x + w / 2, top - seq.range(18, 34), x + w + 3, top}, wall);
        } else {
            // The narrowest house is 45 wide, so its chimney starts at most 29 in and ends at 36,
            // still on the roof. The extra pixel below top lets it overlap the wall.
            const float chimney = x + seq.range(8, w - 16);
            c.fillRect(chimney, top - seq.range(8, 16), chimney + 7, top + 1, wall);
        }
        // Only lit windows are painted; dark ones stay wall. The limits keep whole windows inside
        // the wall: a house 45 wide and 60 high has room for two columns, at 7 and 24, and two
        // rows, at 10 and 30.
        for (float wy = top + 10; wy + 12 < baseY - 6; wy += 20)
            for (float wx = x + 7; wx + 9 < x + w - 4; wx += 17)
                if (seq.unit() < litShare) c.fillRect(wx, wy, wx + 9, wy + 12, mix(window, wall, seq.range(0, 0.3f)));
        // The step may be 4 short of the width, so that neighbours overlap, or 6 over, leaving a
        // gap through which the sky shows.
        x += w + seq.range(-4, 6);
    }
}

// The street in front: a ground band and a road running off to a vanishing point.
void street(Canvas& c, float baseY, const Colour& ground, const Colour& road, const Colour& marking) {
    verticalGradient(c, baseY, float(c.height()), scaled(ground, 0.8f), ground);
    const float cx = float(c.width()) / 2, h = float(c.height()) - baseY;
    // Corners are given as x, y pairs in order around the shape. The road is 40 pixels wide at
    // baseY and 660 at the bottom edge.
    c.fillPolygon({cx - 20, baseY, cx + 20, baseY, cx + 330, float(c.height()), cx - 330, float(c.height())}, road);
    // Squaring d gives the perspective: equal steps in d become dashes that grow longer and wider
    // towards the viewer. The dash from 0.1 to 0.18 covers about 2% of the street's height, the
    // one from 0.64 to 0.72 about 11%.
    for (float d = 0.1f; d < 1; d += 0.18f) {
        const float y0 = baseY + h * d * d, y1 = baseY + h * (d + 0.08f) * (d + 0.08f);
        const float w0 = 1 + 5 * d * d, w1 = 1 + 5 * (d + 0.08f) * (d + 0.08f);
        c.fillPolygon({cx - w0, y0, cx + w0, y0, cx + w1, y1, cx - w1, y1}, marking);
    }
}

void streetLamp(Canvas& c, float x, float baseY, float height, const Colour& pole, const Colour& light) {
    c.fillRect(x - 2, baseY - height, x + 2, baseY, pole);
    c.fillRect(x - 2, baseY - height, x + 16, baseY - height + 3, pole);
    // Fourteen faint discs, with radii from 60 down to 8, pile up into a glow that is strongest at
    // the middle. The lamp itself goes on last, over them.
    for (float r = 60; r > 4; r -= 4) c.fillDisc(x + 14, baseY - height + 6, r, light, 0.05f, 4);
    c.fillDisc(x + 14, baseY - height + 6, 5, light);
}

// A man in a long coat, seen from the front, his feet on baseY.
void figure(Canvas& c, float x, float baseY, float height, const Colour& colour) {
    // One unit is a hundredth of the height, so the offsets below read as percentages measured up
    // from the feet. At height 170 the head's centre lies 153 pixels above baseY.
    const float u = height / 100;
    c.fillDisc(x, baseY - 90 * u, 7 * u, colour, 1, 1);
    c.fillPolygon(
        {x - 4 * u, baseY - 84 * u, x + 4 * u, baseY - 84 * u, x + 4 * u, baseY - 80 * u, x - 4 * u, baseY - 80 * u},
        colour);
    // Shoulders, the coat flaring to the knees, the arms down its sides.
    c.fillPolygon({x - 14 * u, baseY - 80 * u, x + 14 * u, baseY - 80 * u, x + 17 * u, baseY - 30 * u, x - 17 * u,
                   baseY - 30 * u},
                  colour);
    c.fillPolygon({x - 14 * u, baseY - 80 * u, x - 19 * u, baseY - 76 * u, x - 20 * u, baseY - 40 * u, x - 15 * u,
                   baseY - 40 * u},
                  colour);
    c.fillPolygon({x + 14 * u, baseY - 80 * u, x + 19 * u, baseY - 76 * u, x + 20 * u, baseY - 40 * u, x + 15 * u,
                   baseY - 40 * u},
                  colour);
    // The legs reach one unit above the coat's hem at 30, so that no gap opens between them.
    c.fillRect(x - 9 * u, baseY - 31 * u, x - 3 * u, baseY, colour);
    c.fillRect(x + 3 * u, baseY - 31 * u, x + 9 * u, baseY, colour);
}

// Draws the same ink many times: a shifted shadow, then the outline, then the fill, which must
// come last or the outline would cover the letters.
void title(Canvas& c, const Lettering& glyphs, float top, const Colour& fill, const Colour& edge) {
    const Coverage ink = glyphs.text("Sallowmere");
    const int x = int((float(c.width()) - glyphs.width("Sallowmere")) / 2), y = int(top);
    c.draw(ink, x + 5, y + 6, Colour{0, 0, 0}, 0.6f);
    // The test drops the centre and the four corners of the 5 by 5 square, leaving 20 offsets that
    // make a rounded outline about two pixels thick.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (dx * dx + dy * dy <= 5 && (dx || dy)) c.draw(ink, x + dx, y + dy, edge);
    c.draw(ink, x, y, fill);
}

void duskScreen(Canvas& c, Sequence& seq) {
    verticalGradient(c, 0, 360, rgb(38, 28, 84), rgb(250, 146, 62), 1.4f);
    // The sun reaches down to 364, past the horizon at 360. The street drawn later hides its foot,
    // so it appears to be setting.
    c.fillDisc(420, 318, 46, rgb(255, 214, 120), 1, 2);
    skyline(c, seq, 360, 60, 150, rgb(44, 28, 52), rgb(255, 205, 110), 0.3f);
    street(c, 360, rgb(40, 30, 44), rgb(58, 50, 62), rgb(190, 170, 120));
    streetLamp(c, 90, 372, 150, rgb(20, 14, 24), rgb(255, 220, 150));
}

void nightScreen(Canvas& c, Sequence& seq) {
    verticalGradient(c, 0, 370, rgb(4, 6, 22), rgb(34, 46, 92));
    // Stars come before the moon and the houses, which then cover those behind them. They also
    // draw from seq first, so changing their number rearranges the skyline.
    for (int k = 0; k < 160; ++k) {
        const float x = seq.range(0, float(c.width())), y = seq.range(0, 300);
        c.fillDisc(x, y, seq.range(0.4f, 1.3f), rgb(255, 255, 235), seq.range(0.4f, 1));
    }
    c.fillDisc(520, 200, 30, rgb(236, 234, 214), 1, 1.5f);
    c.fillDisc(511, 191, 6, rgb(200, 198, 180), 0.6f, 3);
    c.fillDisc(530, 210, 4, rgb(200, 198, 180), 0.6f, 3);
    skyline(c, seq, 370, 80, 190, rgb(12, 14, 28), rgb(250, 214, 120), 0.45f);
    street(c, 370, rgb(14, 16, 26), rgb(28, 30, 40), rgb(120, 120, 100));
    streetLamp(c, 500, 380, 140, rgb(6, 6, 10), rgb(255, 230, 160));
}

void rainScreen(Canvas& c, Sequence& seq) {
    verticalGradient(c, 0, 365, rgb(72, 80, 96), rgb(128, 136, 146));
    // The far row is taller and paler than the near one and must be drawn first, since the near
    // row overlaps its foot.
    skyline(c, seq, 350, 110, 220, rgb(70, 74, 84), rgb(220, 200, 140), 0.2f);
    skyline(c, seq, 365, 50, 120, rgb(48, 52, 60), rgb(230, 205, 130), 0.3f);
    street(c, 365, rgb(50, 54, 62), rgb(66, 70, 80), rgb(150, 150, 140));
    for (int k = 0; k < 500; ++k) {
        // Streaks may start beyond the left and top edges, so that some enter the picture partway.
        // Each leans right by a quarter of its length.
        const float x = seq.range(-40, float(c.width())), y = seq.range(-20, float(c.height()));
        const float length = seq.range(10, 24);
        c.drawLine(x, y, x + length * 0.25f, y + length, 1, rgb(200, 210, 225), seq.range(0.15f, 0.4f));
    }
}

void sunsetScreen(Canvas& c, Sequence& seq) {
    verticalGradient(c, 0, 380, rgb(70, 0, 8), rgb(246, 92, 30), 0.8f);
    c.fillDisc(300, 300, 90, rgb(255, 196, 90), 1, 2);
    skyline(c, seq, 380, 50, 130, rgb(36, 4, 8), rgb(255, 150, 60), 0.15f);
    street(c, 380, rgb(34, 6, 8), rgb(52, 14, 14), rgb(160, 80, 50));
    // Height 170 with the feet at 440 puts the head's centre at 287, inside the sun, which spans
    // 210 to 390. The dark figure needs that bright disc behind it to stand out.
    figure(c, 300, 440, 170, rgb(10, 2, 4));
}

void sightScreen(Canvas& c, Sequence& seq) {
    verticalGradient(c, 0, 360, rgb(10, 24, 30), rgb(40, 74, 80));
    skyline(c, seq, 360, 90, 200, rgb(14, 26, 30), rgb(200, 230, 170), 0.35f);
    street(c, 360, rgb(16, 26, 28), rgb(30, 42, 44), rgb(110, 130, 110));
    figure(c, 410, 400, 110, rgb(4, 8, 10));
    const Colour red = rgb(235, 36, 28);
    // Five circles one pixel apart make a ring about five pixels thick. Each is drawn as 180
    // chords of two degrees, short enough to look round.
    for (float r = 58; r <= 62; r += 1) {
        for (int k = 0; k < 180; ++k) {
            const float a = float(k) * 2 * kPi / 180, b = float(k + 1) * 2 * kPi / 180;
            c.drawLine(410 + r * std::cos(a), 310 + r * std::sin(a), 410 + r * std::cos(b), 310 + r * std::sin(b), 1,
                       red, 0.5f);
        }
    }
    // Each bar runs from 20 to 80 pixels from the centre at (410, 310), crossing the ring at 60
    // and leaving the middle open over the figure's neck.
    c.drawLine(410, 230, 410, 290, 3, red);
    c.drawLine(410, 330, 410, 390, 3, red);
    c.drawLine(330, 310, 390, 310, 3, red);
    c.drawLine(430, 310, 490, 310, 3, red);
}

}  // namespace

std::vector<uint8_t> jpegOf(const Canvas& picture, int quality) {
    return fixtures::makeJpeg(picture.width(), picture.height(), picture.channels(), picture.bytes(), quality);
}

std::vector<uint8_t> pngOf(const Canvas& picture) {
    // In PNG, colour type 0 is greyscale and 2 is RGB, here with 8 bits a sample. A canvas with
    // more than one channel must therefore have three.
    return fixtures::makePng(picture.width(), picture.height(), picture.channels() == 1 ? 0 : 2, 8, picture.bytes());
}

Canvas fontGrid(const Lettering& glyphs) {
    Canvas grid(16 * kFontCell, 16 * kFontCell, 1);
    // Baseline four pixels above the cell's foot leaves room for descenders;
    // the ink is centred in the font's advance of 10 pixels.
    const int baseline = kFontCell - 4;
    // Cells run row by row from code 32: 65 is cell 33, which is column 1 of row 2. The last code,
    // 255, falls in cell 223, so the bottom two of the 16 rows get no ink.
    for (int code = 32; code < 256; ++code) {
        const int cell = code - 32;
        const Coverage ink = glyphs.cell(code, kFontCell, kFontCell, baseline, 5.5f);
        grid.draw(ink, (cell % 16) * kFontCell, (cell / 16) * kFontCell, Colour{1, 1, 1});
    }
    return grid;
}

Canvas titleScreen(int index, const Lettering& glyphs) {
    Canvas c(kTitleWidth, kTitleHeight, 3);
    // The seed takes the whole index but the scene only its remainder, so index and index +
    // kTitleScreens show the same scene with different random details.
    Sequence seq(1000u + uint32_t(index));
    switch (index % kTitleScreens) {
        case 0:
            duskScreen(c, seq);
            title(c, glyphs, 40, rgb(255, 226, 150), rgb(70, 30, 40));
            break;
        case 1:
            nightScreen(c, seq);
            title(c, glyphs, 60, rgb(230, 236, 255), rgb(20, 30, 70));
            break;
        case 2:
            rainScreen(c, seq);
            title(c, glyphs, 40, rgb(250, 250, 250), rgb(40, 44, 52));
            break;
        case 3:
            sunsetScreen(c, seq);
            title(c, glyphs, 30, rgb(255, 240, 200), rgb(90, 0, 0));
            break;
        default:
            sightScreen(c, seq);
            title(c, glyphs, 40, rgb(236, 50, 40), rgb(10, 10, 10));
            break;
    }
    return c;
}

Canvas skyPicture() {
    constexpr int kSize = 256, kPeriod = 4;
    Canvas c(kSize, kSize, 3);
    const Colour horizon = rgb(206, 214, 224), zenith = rgb(58, 104, 176), cloud = rgb(246, 246, 250);
    for (int y = 0; y < kSize; ++y) {
        // The exponent below brings the blue in early: a quarter of the way up, the mix is already
        // about 47% zenith.
        const float up = 1 - float(y) / float(kSize - 1);  // 0 on the horizon, 1 at the top of a side
        const Colour air = mix(horizon, zenith, std::pow(up, 0.55f));
        for (int x = 0; x < kSize; ++x) {
            // Four lattice cells span the 256 pixels, and the noise wraps after the same four, so
            // the clouds join at the edges.
            const float u = float(x) / kSize * kPeriod, v = float(y) / kSize * kPeriod;
            const float n = fractalNoise(7, u, v, 3, kPeriod);
            const float density = smoothstep(0.48f, 0.72f, n);
            // Lit from above: darker where the cloud thickens below.
            const float body = fractalNoise(7, u, v, 2, kPeriod), below = fractalNoise(7, u, v + 0.12f, 2, kPeriod);
            // Both samples use the same seed and octaves, so their difference is the cloud's
            // change over about 8 pixels downwards. A rise of 0.08 gives a shade of 0.8; from 0.12
            // on, it stays at 0.7.
            const float shade = std::clamp(1.0f - 2.5f * std::max(0.0f, below - body), 0.7f, 1.0f);
            c.set(x, y, mix(air, scaled(cloud, shade), density * 0.92f));
        }
    }
    return c;
}

Canvas asphaltPicture() {
    constexpr int kSize = 256;
    Canvas c(kSize, kSize, 3);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float v = 0.25f + 0.08f * (fractalNoise(11, float(x) / 32, float(y) / 32, 4, kSize / 32) - 0.5f);
            v += 0.09f * (hashUnit(12, x, y) - 0.5f);
            // One hash picks both kinds of speck, so a pixel is never both: about 1.2% turn light
            // and 0.8% dark. The plain surface stays between about 0.165 and 0.335, so both stand
            // out from it.
            const float speck = hashUnit(13, x, y);
            if (speck < 0.012f) v = 0.46f + 0.12f * hashUnit(14, x, y);
            if (speck > 0.992f) v = 0.12f;
            c.set(x, y, Colour{v * 0.98f, v, v * 1.03f});
        }
    return c;
}

Canvas firePicture() {
    constexpr int kSize = 64;
    Canvas c(kSize, kSize, 1);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float dx = (float(x) + 0.5f) / (kSize / 2) - 1, dy = (float(y) + 0.5f) / (kSize / 2) - 1;
            // The angle becomes 0 to 1 around the circle. Scaled by 9 and wrapped with period 9
            // below, the noise meets itself where atan2 jumps from pi to -pi, leaving no seam in
            // the flame.
            const float angle = std::atan2(dy, dx) / (2 * kPi) + 0.5f;
            // Tongues of flame: the reach wobbles around the centre.
            const float reach = 0.5f + 0.45f * fractalNoise(21, angle * 9, 0.5f, 3, 9);
            const float r = std::hypot(dx, dy) / reach;
            float v = std::pow(std::max(0.0f, 1 - r), 0.9f) * (0.6f + 0.4f * fractalNoise(22, dx * 5, dy * 5, 3));
            v += 0.7f * std::exp(-r * r * 7);
            // Cuts off the last of the glow, so the edges and corners of the square are black
            // whatever the noise gives.
            if (std::hypot(dx, dy) > 0.94f) v = 0;
            c.set(x, y, Colour{v, v, v});
        }
    return c;
}

Canvas blackMetalPicture() {
    constexpr int kSize = 64;
    Canvas c(kSize, kSize, 3);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Brushed: long streaks along the rows.
            const float streak = fractalNoise(31, float(x) / 24, float(y) / 1.5f, 3);
            const float v = 0.13f + 0.06f * (streak - 0.5f) + 0.03f * (hashUnit(32, x, y) - 0.5f);
            c.set(x, y, Colour{v, v * 1.03f, v * 1.12f});
        }
    Sequence seq(33);
    for (int k = 0; k < 5; ++k) {
        const float x = seq.range(0, kSize), y = seq.range(0, kSize), l = seq.range(6, 16);
        c.drawLine(x, y, x + l, y + seq.range(-2, 2), 0.7f, rgb(120, 124, 134), 0.35f);
    }
    return c;
}

Canvas crosshairPicture(int size) {
    Canvas c(size, size, 3);
    const float half = float(size) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float r = std::hypot(float(x) + 0.5f - half, float(y) + 0.5f - half) / half;
            // Corners lie at r of about 1.4, so the mix is capped at the darker red.
            c.set(x, y, mix(rgb(255, 72, 48), rgb(176, 14, 12), std::min(1.0f, r)));
        }
    return c;
}

Canvas crosshairMask(int level, int size) {
    Canvas c(size, size, 1);
    // The gap narrows as level goes from 0 to 100: at size 64 it shrinks from 17.6 to 4.8 pixels
    // from the centre. The floor of 2.5 keeps the arms off the centre dot at small sizes.
    const float half = float(size) / 2, gap = std::max(2.5f, half * (0.55f - 0.4f * float(level) / 100));
    const float end = half - 1.5f, width = std::max(1.6f, float(size) / 24);
    const Colour white{1, 1, 1};
    c.drawLine(half, half - gap, half, half - end, width, white);
    c.drawLine(half, half + gap, half, half + end, width, white);
    c.drawLine(half - gap, half, half - end, half, width, white);
    c.drawLine(half + gap, half, half + end, half, width, white);
    c.fillDisc(half, half, 0.8f, white);
    return c;
}

// The words are centred but neither shrunk nor wrapped, so they must fit the board at the
// lettering's size. With an ascent of 50, y is 30 above the middle; capitals 40 high then span 10
// to 50 below y, centred on the board.
Canvas signPicture(const std::string& words, const Lettering& glyphs) {
    Canvas c(kSignPictureWidth, kSignPictureHeight, 3);
    c.fill(rgb(196, 164, 92));
    const float frame = 8;
    c.fillRect(frame, frame, float(c.width()) - frame, float(c.height()) - frame, rgb(28, 36, 58));
    const Coverage ink = glyphs.text(words);
    const int x = int((float(c.width()) - glyphs.width(words)) / 2);
    // Capitals stand about eight tenths of the ascent high: their middle on the board's.
    const int y = c.height() / 2 - glyphs.ascent() * 6 / 10;
    c.draw(ink, x + 3, y + 3, Colour{0, 0, 0}, 0.5f);
    c.draw(ink, x, y, rgb(250, 236, 196));
    return c;
}

}  // namespace standin
