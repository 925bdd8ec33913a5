// A field of random stars on points of three sizes, with an optional set of
// sixteen textured sprites taken from a 4 x 4 atlas.
#pragma once
#include "core/GLDisplayList.h"
#include "core/GLTexture.h"
#include "world/GLBackground.h"

class GLStarfield : public GLBackground, public GLDisplayLists {
public:
    GLTexture* starTexture = nullptr;  // one reference held, or none

    // keepColor draws every star in the layer's colour instead of a random grey.
    GLStarfield(float radius, int count, GLTexture* texture, float spriteSize, bool keepColor);
    ~GLStarfield() override;

    // The layer's own blend factors are not used: the sprites always add.
    void draw(bool blended) override;
};
