// A rigid placement: where the unit axes and the origin of a part or a tag go.
// The axes are the columns of the rotation, laid out as a model file stores a
// tag (origin, then axis 0, 1, 2).
#pragma once
#include "core/M3tMath.h"

namespace modelwriter {

struct Pose {
    M3tVectorf origin;
    M3tVectorf axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    M3tVectorf apply(const M3tVectorf& point) const { return origin + turn(point); }
    M3tVectorf turn(const M3tVectorf& direction) const {
        return axis[0] * direction.x + axis[1] * direction.y + axis[2] * direction.z;
    }
    // (a * b).apply(p) == a.apply(b.apply(p)): b is placed inside a, as a forearm inside an upper arm.
    Pose operator*(const Pose& inner) const;

    static Pose translation(const M3tVectorf& offset);
    // Right-handed turn by angle radians about a direction through the origin.
    static Pose rotation(const M3tVectorf& direction, float angle);
    // The same turn about a line through joint: the joint stays where it is.
    static Pose rotationAbout(const M3tVectorf& joint, const M3tVectorf& direction, float angle);
};

}  // namespace modelwriter
