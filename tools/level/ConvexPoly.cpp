/*
 * Builds convex solids by clipping and cuts them in two along a plane. A solid starts as plane
 * ids; each plane's huge square is clipped by the other planes, and what is left becomes a face.
 * The split first classifies the solid, then cuts its faces one by one and closes both halves with
 * a shared cap. Results with fewer than four faces count as empty.
 */
#include "tools/level/ConvexPoly.h"

#include <algorithm>
#include <limits>

namespace level {

namespace {
constexpr double kMinFaceArea = 1e-4;
}

ConvexPoly ConvexPoly::fromPlanes(const PlaneSet& planes, const std::vector<int>& ids) {
    ConvexPoly poly;
    for (size_t i = 0; i < ids.size(); ++i) {
        Winding w = baseWinding(planes[ids[i]]);
        // Clips with no tolerance, so corners stay exact. Equal ids are skipped because a winding
        // clipped by its own plane would vanish.
        for (size_t j = 0; j < ids.size() && !w.empty(); ++j)
            if (j != i && ids[j] != ids[i]) clipWinding(w, planes[ids[j]], 0);
        if (w.size() >= 3 && windingArea(w) > kMinFaceArea) poly.faces.push_back({ids[i], std::move(w)});
    }
    return poly;
}

ConvexPoly ConvexPoly::box(PlaneSet& planes, const Vec3& mins, const Vec3& maxs) {
    const std::vector<int> ids = {
        planes.find(Plane(Vec3(1, 0, 0), maxs.x)), planes.find(Plane(Vec3(-1, 0, 0), -mins.x)),
        planes.find(Plane(Vec3(0, 1, 0), maxs.y)), planes.find(Plane(Vec3(0, -1, 0), -mins.y)),
        planes.find(Plane(Vec3(0, 0, 1), maxs.z)), planes.find(Plane(Vec3(0, 0, -1), -mins.z)),
    };
    return fromPlanes(planes, ids);
}

void ConvexPoly::bounds(Vec3& mins, Vec3& maxs) const {
    const double big = std::numeric_limits<double>::max();
    // Inverted start values: a solid without faces returns mins above maxs.
    mins.set(big, big, big);
    maxs.set(-big, -big, -big);
    for (const PolyFace& f : faces)
        for (const Vec3& p : f.winding) {
            mins.set(std::min(mins.x, p.x), std::min(mins.y, p.y), std::min(mins.z, p.z));
            maxs.set(std::max(maxs.x, p.x), std::max(maxs.y, p.y), std::max(maxs.z, p.z));
        }
}

Vec3 ConvexPoly::centre() const {
    Vec3 sum;
    size_t n = 0;
    for (const PolyFace& f : faces)
        for (const Vec3& p : f.winding) sum += p, ++n;
    // A corner counts once for each face that holds it; without points the result is the zero
    // vector.
    return n ? sum * (1.0 / double(n)) : sum;
}

WindingSide ConvexPoly::classify(const Plane& plane, double epsilon) const {
    int sides = 0;
    for (const PolyFace& f : faces) {
        sides |= classifyWinding(f.winding, plane, epsilon);
        if (sides == kSideCross) break;
    }
    return WindingSide(sides);
}

void ConvexPoly::split(const PlaneSet& planes, int id, ConvexPoly& front, ConvexPoly& back) const {
    front.faces.clear();
    back.faces.clear();
    const Plane& plane = planes[id];
    const WindingSide side = classify(plane);
    if (side != kSideCross) {
        // Wholly on one side, or flat on the plane: keep it where most of it is.
        (side == kSideBack ? back : front) = *this;
        return;
    }
    // The cut face: the plane's winding inside every face.
    Winding cap = baseWinding(plane);
    for (const PolyFace& f : faces) {
        // The faces' planes trim the cap to the solid's cross-section.
        clipWinding(cap, planes[f.plane], 0);
        if (cap.empty()) break;
    }
    for (const PolyFace& f : faces) {
        Winding wf, wb;
        splitWinding(f.winding, plane, wf, wb);
        if (wf.size() >= 3) front.faces.push_back({f.plane, std::move(wf)});
        if (wb.size() >= 3) back.faces.push_back({f.plane, std::move(wb)});
    }
    if (cap.size() >= 3 && windingArea(cap) > kMinFaceArea) {
        back.faces.push_back({id, cap});
        reverseWinding(cap);
        // The front half lies in front of the plane, so its cap faces the other way: id 6 pairs
        // with 7.
        front.faces.push_back({id ^ 1, std::move(cap)});
    }
    // If either half is too thin to be a solid, the whole goes to one side and no volume is lost.
    if (front.empty() || back.empty()) {
        const bool toFront = back.empty();
        front.faces.clear();
        back.faces.clear();
        (toFront ? front : back) = *this;
    }
}

}  // namespace level
