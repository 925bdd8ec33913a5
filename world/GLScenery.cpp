/*
 * Judges the object by its matrix translation alone; null is not visible.
 */
#include "world/GLScenery.h"

bool GLScenery::isObjectVisible(GLCamera* camera, GLObject* object) {
    if (!object) return false;
    return isPointVisible(camera, object->m[12], object->m[13], object->m[14]);
}
