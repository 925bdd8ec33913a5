/*
 * Paints a person's clothes, face and hair into one picture and tells the model builder where each
 * surface lies in it. A single layout table serves both the painting and the texture coordinates,
 * so the two cannot drift apart. Painting goes region by region: a small function picks a colour
 * for a position between 0 and 1, and a shared loop turns that into pixels. Within such a function
 * the tests run from the topmost layer down and the first match wins, so their order decides what
 * covers what.
 */
#include "tools/standin/Skin.h"

#include <algorithm>
#include <cmath>

#include "tools/standin/Noise.h"

namespace standin {
namespace {

struct Rect {
    int x, y, w, h;
};

// Rectangles are in pixels from the picture's top left corner. They must not overlap, as a later
// region would paint over an earlier one, and they keep to multiples of 16. A new region needs an
// entry here and a paint call in paintSkin.
Rect rectOf(Region r) {
    switch (r) {
        case Region::Face:
            return {0, 0, 32, 32};
        case Region::HeadSide:
            return {32, 0, 16, 32};
        case Region::HeadBack:
            return {48, 0, 16, 32};
        case Region::HeadTop:
            return {64, 0, 16, 16};
        case Region::Neck:
            return {64, 16, 16, 16};
        case Region::Hair:
            return {80, 0, 16, 16};
        case Region::Skin:
            return {96, 0, 16, 16};
        case Region::Dark:
            return {112, 0, 16, 16};
        case Region::Hand:
            return {80, 16, 16, 16};
        case Region::Top:
            return {96, 16, 16, 16};
        case Region::Sole:
            return {112, 16, 16, 16};
        case Region::ChestFront:
            return {0, 32, 32, 32};
        case Region::ChestBack:
            return {32, 32, 32, 32};
        case Region::ChestSide:
            return {64, 32, 16, 32};
        case Region::Sleeve:
            return {80, 32, 16, 32};
        case Region::Forearm:
            return {96, 32, 16, 32};
        case Region::Shoe:
            return {112, 32, 16, 16};
        case Region::Cap:
            return {112, 48, 16, 16};
        case Region::Pelvis:
            return {0, 64, 32, 16};
        case Region::PelvisBack:
            return {0, 96, 32, 16};
        case Region::CapFront:
            return {0, 80, 32, 16};
        case Region::Thigh:
            return {32, 64, 16, 32};
        case Region::Shin:
            return {48, 64, 16, 32};
        case Region::Skirt:
            return {64, 64, 32, 32};
        case Region::Legs:
            return {96, 64, 16, 16};
    }
    return {0, 0, 16, 16};
}

// Paints one region through a function of the position inside it (u right,
// v down, both 0 to 1), adding a faint weave so that no surface is flat.
template <typename Paint>
void paint(Canvas& c, Region r, Paint colourAt) {
    const Rect rect = rectOf(r);
    for (int y = 0; y < rect.h; ++y)
        for (int x = 0; x < rect.w; ++x) {
            // Positions are taken at pixel centres, so u and v never reach 0 or 1: a region 32
            // wide runs from 0.0156 to 0.9844. Thresholds in the colour functions fall between
            // those samples.
            const float u = (float(x) + 0.5f) / float(rect.w), v = (float(y) + 0.5f) / float(rect.h);
            // The hash takes the pixel's place in the whole picture, so two regions of equal size
            // do not repeat one pattern.
            const float weave = 0.95f + 0.1f * hashUnit(5, rect.x + x, rect.y + y);
            c.set(rect.x + x, rect.y + y, scaled(colourAt(u, v), weave));
        }
}

// The distance is to either side and the limit itself is excluded. In a region 32 wide, within
// 0.02 of the middle means the two columns at 0.484 and 0.516.
bool near(float a, float b, float within) { return std::fabs(a - b) < within; }

Colour faceAt(const Look& look, float u, float v) {
    const Colour brow = scaled(look.hair, 0.7f);
    if (look.style != Hair::Bald) {
        const float fringe = look.style == Hair::Long ? 0.2f : look.style == Hair::Slick ? 0.14f : 0.17f;
        // The hash depends on the column alone, which gives the fringe an uneven lower edge of
        // whole strands.
        if (v < fringe + 0.04f * hashUnit(9, int(u * 32))) return look.hair;
        if (look.style == Hair::Long && (u < 0.1f || u > 0.9f) && v < 0.8f) return look.hair;
    }
    // Glasses are tested before brows and eyes, so they hide the eyes. Between the lenses the
    // upper part stays dark as the bridge, and skin shows below v = 0.43.
    if (look.sunglasses && v > 0.38f && v < 0.52f && u > 0.12f && u < 0.88f)
        return (near(u, 0.5f, 0.05f) && v > 0.43f) ? look.skin : rgb(14, 14, 18);
    if (v > 0.34f && v < 0.385f && ((u > 0.2f && u < 0.42f) || (u > 0.58f && u < 0.8f))) return brow;
    for (float eye : {0.31f, 0.69f}) {
        // An eye is an ellipse with a dark middle where the sum is under 0.3. In row 14, column 9
        // gives about 0.07 and is dark, while column 11 gives about 0.47 and is white.
        const float dx = (u - eye) / 0.075f, dy = (v - 0.445f) / 0.04f;
        if (dx * dx + dy * dy < 1) return dx * dx + dy * dy < 0.3f ? rgb(40, 30, 24) : rgb(235, 235, 228);
    }
    if (look.moustache && v > 0.655f && v < 0.71f && u > 0.32f && u < 0.68f) return look.hair;
    if (v > 0.73f && v < 0.765f && u > 0.38f && u < 0.62f) return mix(look.skin, rgb(130, 40, 40), 0.7f);
    if (u > 0.45f && u < 0.55f && v > 0.48f && v < 0.64f) return scaled(look.skin, v > 0.6f ? 0.8f : 0.92f);
    return scaled(look.skin, v > 0.92f ? 0.9f : 1.0f);
}

Colour scalpAt(const Look& look, float v, float hairLine) {
    // A bald head keeps a hair line, but only as a slightly darker shade of skin.
    if (look.style == Hair::Bald) return v < hairLine ? scaled(look.skin, 0.9f) : look.skin;
    return v < hairLine ? look.hair : look.skin;
}

Colour chestFrontAt(const Look& look, float u, float v) {
    const float centre = std::fabs(u - 0.5f);
    switch (look.front) {
        case Front::Shirt:
            if (v < 0.1f && centre < 0.2f - v) return look.skin;
            if (v < 0.16f && centre < 0.28f) return scaled(look.top, 1.1f);
            // Buttons come from the remainder: v * 32 is the row plus a half, so one row in five
            // passes. The collar has taken the rows above, which leaves buttons at rows 5, 10, 15,
            // 20, 25 and 30.
            if (near(u, 0.5f, 0.02f)) return std::fmod(v * 32, 5) < 1 ? rgb(230, 230, 220) : scaled(look.top, 0.85f);
            return look.top;
        case Front::Jacket:
            if (v < 0.08f) return scaled(look.top, 0.75f);
            if (near(u, 0.5f, 0.025f)) return scaled(look.top, 1.35f);
            if (v > 0.6f && v < 0.64f && centre > 0.1f && centre < 0.4f) return scaled(look.top, 0.75f);
            return look.top;
        case Front::Waistcoat:
            // The opening is a V that narrows evenly: 0.22 either side of the middle at the top,
            // 0.11 at v = 0.225, nothing at 0.45. Uniform and Coat cut theirs the same way.
            if (v < 0.45f && centre < 0.22f * (1 - v / 0.45f)) {
                if (v < 0.08f && centre < 0.08f) return rgb(120, 20, 30);  // bow tie
                return look.accent;
            }
            if (near(u, 0.5f, 0.02f) && std::fmod(v * 32, 5) < 1.2f) return rgb(200, 190, 140);
            return look.top;
        case Front::Uniform:
            if (v < 0.3f && centre < 0.15f * (1 - v / 0.3f))
                return near(u, 0.5f, 0.035f) ? rgb(20, 20, 30) : look.accent;
            if ((near(u, 0.4f, 0.02f) || near(u, 0.6f, 0.02f)) && std::fmod(v * 32, 6) < 1.5f && v > 0.35f)
                return rgb(200, 200, 210);
            if (near(u, 0.74f, 0.06f) && near(v, 0.3f, 0.06f)) return rgb(220, 200, 110);  // badge
            if (v > 0.48f && v < 0.51f && centre > 0.15f && centre < 0.38f) return scaled(look.top, 0.7f);
            return look.top;
        case Front::Coat:
            if (v < 0.55f && centre < 0.16f * (1 - v / 0.55f))
                return near(u, 0.5f, 0.03f) ? rgb(110, 10, 20) : look.accent;
            // Must follow the V's own test, as it uses the same slope widened by 0.05 and would
            // otherwise cover the shirt and tie. It runs on to v = 0.6, so the two lapels meet
            // below the V.
            if (v < 0.6f && centre < 0.16f * (1 - v / 0.55f) + 0.05f) return scaled(look.top, 1.9f);  // lapel edge
            if (near(u, 0.44f, 0.02f) && std::fmod(v * 32, 7) < 1.5f && v > 0.6f) return rgb(60, 60, 64);
            return look.top;
        case Front::Top:
            if (v < 0.18f && centre < 0.22f) return look.skin;
            if (v < 0.2f && centre < 0.26f) return scaled(look.top, 0.8f);
            return look.top;
    }
    return look.top;
}

}  // namespace

Look dressed(const Colour& skin, const Colour& hair, const Colour& top, const Colour& sleeves, const Colour& legs,
             const Colour& shoes, const Colour& belt, const Colour& accent) {
    Look look;
    // Style, front, skirt and the flags keep their defaults, and are set on the returned look
    // where a kind needs them.
    look.skin = skin, look.hair = hair, look.top = top, look.sleeves = sleeves;
    look.legs = legs, look.shoes = shoes, look.belt = belt, look.accent = accent;
    return look;
}

modelwriter::TexRect region(Region r) {
    const Rect rect = rectOf(r);
    const float inset = 2, size = float(kSkinSize);
    // Two pixels are cut from each side, and v is flipped because it counts upwards while rows
    // count down. The face, 0 to 32, becomes u 0.0156 to 0.2344 and v 0.9844 down to 0.7656.
    // Detail in the outer two pixels is therefore not shown.
    return {(float(rect.x) + inset) / size, 1 - (float(rect.y) + inset) / size, (float(rect.x + rect.w) - inset) / size,
            1 - (float(rect.y + rect.h) - inset) / size};
}

Canvas paintSkin(const Look& look) {
    Canvas c(kSkinSize, kSkinSize, 3);
    // Gives the areas outside the regions a colour too.
    c.fill(look.top);
    // Thigh, shin and the plain leg region share this colour, so bare legs change them together;
    // the pelvis takes the skirt's colour instead.
    const Colour legs = look.bareLegs ? scaled(look.skin, 0.95f) : look.legs;
    // A line of 1.01 lies beyond any v, so long hair covers the whole side and back of the head.
    // Bald looks pass their own lines further down.
    const float sideLine = look.style == Hair::Long ? 1.01f : look.style == Hair::Slick ? 0.3f : 0.35f;
    const float backLine = look.style == Hair::Long ? 1.01f : look.style == Hair::Slick ? 0.62f : 0.7f;

    paint(c, Region::Face, [&](float u, float v) { return faceAt(look, u, v); });
    paint(c, Region::HeadSide, [&](float u, float v) {
        // The ear is tested before the scalp, or short hair could cover its top; long hair hides
        // it.
        if (look.style != Hair::Long && near(u, 0.5f, 0.12f) && v > 0.38f && v < 0.6f) return scaled(look.skin, 0.85f);
        return scalpAt(look, v, look.style == Hair::Bald ? 0.25f : sideLine);
    });
    paint(c, Region::HeadBack,
          [&](float, float v) { return scalpAt(look, v, look.style == Hair::Bald ? 0.3f : backLine); });
    paint(c, Region::HeadTop, [&](float u, float v) {
        if (look.style != Hair::Bald) return look.hair;
        return near(u, 0.45f, 0.15f) && near(v, 0.4f, 0.15f) ? scaled(look.skin, 1.12f) : look.skin;
    });
    paint(c, Region::Neck, [&](float, float) { return scaled(look.skin, 0.9f); });
    paint(c, Region::Hair, [&](float, float v) { return scaled(look.hair, 1.05f - 0.1f * v); });
    paint(c, Region::Skin, [&](float, float) { return look.skin; });
    paint(c, Region::Dark, [&](float, float) { return rgb(20, 20, 22); });
    paint(c, Region::Hand, [&](float, float) { return look.skin; });
    paint(c, Region::Top, [&](float, float) { return look.top; });
    paint(c, Region::Sole, [&](float, float) { return rgb(26, 22, 20); });

    paint(c, Region::ChestFront, [&](float u, float v) { return chestFrontAt(look, u, v); });
    paint(c, Region::ChestBack, [&](float u, float) {
        return look.front == Front::Coat && near(u, 0.5f, 0.02f) ? scaled(look.top, 0.6f) : look.top;
    });
    paint(c, Region::ChestSide, [&](float, float) { return look.top; });
    paint(c, Region::Sleeve,
          [&](float u, float) { return near(u, 0.5f, 0.03f) ? scaled(look.sleeves, 0.85f) : look.sleeves; });
    paint(c, Region::Forearm, [&](float, float v) {
        if (look.bareArms) return look.skin;
        // The last four rows form the cuff, darkened less with a waistcoat. Bare arms return
        // earlier and so have none.
        return v > 0.86f ? scaled(look.sleeves, look.front == Front::Waistcoat ? 0.92f : 0.8f) : look.sleeves;
    });
    paint(c, Region::Shoe, [&](float, float v) { return scaled(look.shoes, v < 0.3f ? 1.3f : 1.0f); });
    paint(c, Region::Cap, [&](float, float) { return look.top; });
    // Painted for each look, whether or not its cap flag is set; the peak is the dark lowest
    // quarter.
    paint(c, Region::CapFront, [&](float u, float v) {
        if (v > 0.75f) return rgb(16, 16, 20);
        if (near(u, 0.5f, 0.08f) && near(v, 0.4f, 0.2f)) return rgb(210, 210, 200);
        return look.top;
    });

    auto belted = [&](float u, float v, bool buckle) {
        // The belt fills the top five of the region's 16 rows. Front and back share this function
        // so that belt and cloth meet at the same height, with the buckle in front only.
        if (v < 0.3f) return buckle && near(u, 0.5f, 0.07f) ? rgb(200, 180, 110) : look.belt;
        return look.bareLegs ? look.skirt : look.legs;
    };
    paint(c, Region::Pelvis, [&](float u, float v) { return belted(u, v, true); });
    paint(c, Region::PelvisBack, [&](float u, float v) { return belted(u, v, false); });
    paint(c, Region::Thigh,
          [&](float u, float) { return !look.bareLegs && near(u, 0.5f, 0.03f) ? scaled(legs, 0.85f) : legs; });
    paint(c, Region::Shin, [&](float u, float v) {
        // Boots cover the lower half of the shin, over trousers and bare skin alike. One row in
        // three is a lace, from row 18 to row 30.
        if (look.boots && v > 0.5f)
            return near(u, 0.5f, 0.06f) && std::fmod(v * 32, 3) < 1 ? rgb(150, 140, 120) : look.shoes;
        return legs;
    });
    paint(c, Region::Skirt, [&](float u, float v) {
        if (v > 0.92f) return scaled(look.skirt, 0.7f);
        // One column in six is a darker fold; the hem is tested first, so it runs unbroken across
        // them.
        return std::fmod(u * 32, 6) < 1 ? scaled(look.skirt, 0.8f) : look.skirt;
    });
    paint(c, Region::Legs, [&](float, float) { return legs; });
    return c;
}

}  // namespace standin
