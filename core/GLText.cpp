/*
 * Builds a text object whose radius is half its summed glyph advances, then draws it starting that
 * far left of the origin, so the string is centred; a shiny material adds a second, blended pass
 * over the first.
 */
#include "core/GLText.h"

#include <cstring>

#include "core/GLFont.h"
#include "core/GLHeaders.h"

GLText::GLText(const char* t, GLFont* f, GLBasicMaterial* m) : GLBasicMaterialOwner(m), text(t ? t : "") {
    if (f) font = f->acquire();
    float width = 0;
    for (const char* p = text; font && *p; ++p) width += font->advance(static_cast<unsigned char>(*p));
    boundingRadius = width / 2;
}

GLText::~GLText() { dmRelease(font); }

void GLText::draw(GLCamera*) {
    if (!font) return;
    const int length = int(std::strlen(text));
    pushPlacing();
    font->place(-boundingRadius, 0, 0);
    // Saved so that the reflection pass starts from the same place, whatever the glyph lists do to
    // the matrix.
    glPushMatrix();
    material->applyColours();
    glDisable(GL_TEXTURE_2D);
    font->bind();
    font->callLists(text, length);
    glEnable(GL_TEXTURE_2D);
    glPopMatrix();
    auto* reflective = dynamic_cast<GLMaterial*>(material);
    if (reflective && reflective->environmentTexture && reflective->reflectivity > 0) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        reflective->beginReflection();
        font->callLists(text, length);
        reflective->endReflection();
        glDisable(GL_BLEND);
    }
    if (!material->lit) glEnable(GL_LIGHTING);
    glFrontFace(GL_CCW);
    glPopMatrix();
}
