/*
 * Combines rigid placements and builds them from offsets and turns; a turn about a joint is a turn
 * about the origin with its origin then corrected.
 */
#include "tools/model/Pose.h"

#include <cmath>

namespace modelwriter {

Pose Pose::operator*(const Pose& inner) const {
    Pose out;
    out.origin = apply(inner.origin);
    // Axes are directions, so they are turned but not moved.
    for (int k = 0; k < 3; ++k) out.axis[k] = turn(inner.axis[k]);
    return out;
}

Pose Pose::translation(const M3tVectorf& offset) {
    Pose out;
    out.origin = offset;
    return out;
}

Pose Pose::rotation(const M3tVectorf& direction, float angle) {
    // Rodrigues in double, so that the same turn gives the same floats everywhere it is built.
    double len = std::sqrt(double(direction.x) * direction.x + double(direction.y) * direction.y +
                           double(direction.z) * direction.z);
    Pose out;
    // A zero direction gives the identity.
    if (len == 0) return out;
    const double u[3] = {direction.x / len, direction.y / len, direction.z / len};
    const double c = std::cos(double(angle)), s = std::sin(double(angle));
    // Turns each unit vector in turn; its image is that axis of the result. A quarter turn about
    // +z sends axis 0 to (0, 1, 0).
    for (int k = 0; k < 3; ++k) {
        double e[3] = {0, 0, 0};
        e[k] = 1;
        const double d = u[k];  // u . e
        const double cross[3] = {u[1] * e[2] - u[2] * e[1], u[2] * e[0] - u[0] * e[2], u[0] * e[1] - u[1] * e[0]};
        double r[3];
        for (int i = 0; i < 3; ++i) r[i] = e[i] * c + cross[i] * s + u[i] * d * (1 - c);
        out.axis[k].set(float(r[0]), float(r[1]), float(r[2]));
    }
    return out;
}

Pose Pose::rotationAbout(const M3tVectorf& joint, const M3tVectorf& direction, float angle) {
    Pose out = rotation(direction, angle);
    // Solves origin + turn(joint) = joint.
    out.origin = joint - out.turn(joint);
    return out;
}

}  // namespace modelwriter
