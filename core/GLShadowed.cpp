/*
 * Projects points onto the ground plane y = 0 and picks the receiver that answers for a position.
 */
#include "core/GLShadowed.h"

float GLShadowed::shadowPlane(M3tVectorf& point, const M3tVectorf& direction, M3tVectorf& normal) {
    if (direction.y != 0) {
        // From (3, 4, 0) along (1, 2, 0), 4 / 2 = 2 directions are subtracted, giving (1, 0, 0).
        point -= direction * (point.y / direction.y);
        point.y = 0;
    } else {
        point.y = 0;  // a horizontal light drops the point straight down
    }
    normal.set(0, 1, 0);
    return 0.0f;
}

GLShadowedDelegate* GLShadowed::findReceiver(float x, float y, float z) {
    for (int i = 0; i < delegates.count; ++i) {
        GLShadowedDelegate* d = delegates.data[i];
        if (d && d->containsPoint(x, y, z)) return d;
    }
    return this;
}
