// A world object that shows a string in a font, centred on its origin.
#pragma once
#include "core/GLMaterial.h"
#include "core/GLObject.h"

class GLFont;

class GLText : public GLObject, public GLBasicMaterialOwner {
public:
    GLFont* font = nullptr;  // one reference held
    const char* text;        // the caller's, kept alive by the caller; not copied

    // The radius is half the text's width in the font's advances. A null
    // material gives a default one.
    GLText(const char* text, GLFont* font, GLBasicMaterial* material);
    ~GLText() override;

    void draw(GLCamera* camera) override;
};
