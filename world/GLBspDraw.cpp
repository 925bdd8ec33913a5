// The level's drawing passes. The level geometry is not drawn yet: the passes
// are filled in with the level drawing; objects draw themselves.
#include "core/GLObject.h"
#include "world/GLBsp.h"

void GLBsp::drawObject(GLCamera* camera, GLObject* object) {
    if (object) object->draw(camera);
}

void GLBsp::drawLevel(GLCamera*) {}
void GLBsp::drawOpaque(GLCamera*) {}
void GLBsp::drawTranslucent(GLCamera*) {}
