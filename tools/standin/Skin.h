// The skin picture of a kind of person: one 128 x 128 picture with a region
// for each surface (face, chest, sleeves, trousers...), painted in the kind's
// colours. Regions sit on the 16-pixel grid, so that JPEG's blocks never mix
// two of them.
#pragma once
#include "tools/model/Shapes.h"
#include "tools/standin/Canvas.h"

namespace standin {

enum class Hair { Short, Long, Bald, Slick };
enum class Front { Shirt, Jacket, Waistcoat, Uniform, Coat, Top };

struct Look {
    Colour skin, hair, top, sleeves, legs, shoes, belt, accent;
    Hair style = Hair::Short;
    Front front = Front::Shirt;
    bool bareLegs = false;  // a skirt over bare legs instead of trousers
    bool bareArms = false;  // short sleeves
    bool boots = false, cap = false, sunglasses = false, moustache = false;
    Colour skirt;  // the skirt, coat tails or apron, when the kind wears one
};

// A look from its colours, the rest left plain.
Look dressed(const Colour& skin, const Colour& hair, const Colour& top, const Colour& sleeves, const Colour& legs,
             const Colour& shoes, const Colour& belt, const Colour& accent = {});

enum class Region {
    Face,
    HeadSide,
    HeadBack,
    HeadTop,
    Neck,
    Hair,
    Skin,
    Dark,
    ChestFront,
    ChestBack,
    ChestSide,
    Sleeve,
    Forearm,
    Hand,
    Top,
    Pelvis,
    PelvisBack,
    Thigh,
    Shin,
    Shoe,
    Sole,
    Skirt,
    Cap,
    CapFront,
    Legs,
};

constexpr int kSkinSize = 128;

// The region as texture coordinates, drawn inside its border so that
// filtering stays within it.
modelwriter::TexRect region(Region r);
Canvas paintSkin(const Look& look);

}  // namespace standin
