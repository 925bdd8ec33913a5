#include "tools/level/PlanVisibility.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tools/level/Parallel.h"

namespace level {
namespace {

// Directions are measured by their "diamond angle": where they meet the
// square |x| + |z| = 1, counted 0 to 4 round it. It grows with the true
// angle and costs one division.
constexpr double kTurn = 4;
constexpr double kHalfTurn = 2;
// Directions around a viewpoint are cut into this many wedges of equal
// diamond angle.
constexpr int kBinBits = 11;
constexpr int kBins = 1 << kBinBits;
constexpr double kBinWidth = kTurn / kBins;

double diamondAngle(double x, double z) {
    if (z >= 0) return x >= 0 ? z / (x + z) : 1 - x / (-x + z);
    return x < 0 ? 2 - z / (-x - z) : 3 + x / (x - z);
}
constexpr double kInfinite = std::numeric_limits<double>::infinity();

struct Corners {
    double x[4], z[4];
};

Corners cornersOf(const PlanRect& r) { return {{r.x0, r.x1, r.x1, r.x0}, {r.z0, r.z0, r.z1, r.z1}}; }

// The directions in which a rectangle that does not hold p lies: the angle
// of each corner, unwrapped around the first so that the range [lo, hi] is
// one piece (hi - lo < pi; lo may be below 0 or hi above 2 pi).
struct Span {
    double corner[4];
    double lo, hi;
};

Span angularSpan(double px, double pz, const Corners& c) {
    Span s;
    const double base = diamondAngle(c.x[0] - px, c.z[0] - pz);
    s.corner[0] = s.lo = s.hi = base;
    for (int k = 1; k < 4; ++k) {
        double a = diamondAngle(c.x[k] - px, c.z[k] - pz) - base;
        if (a > kHalfTurn) a -= kTurn;
        if (a < -kHalfTurn) a += kTurn;
        s.corner[k] = base + a;
        s.lo = std::min(s.lo, s.corner[k]);
        s.hi = std::max(s.hi, s.corner[k]);
    }
    return s;
}

// Distance from p to where the ray of direction (dx, dz), whose inverse
// components are given (infinite for 0), enters the rectangle; infinite
// when it misses.
double entryDistance(double px, double pz, double dx, double dz, double ix, double iz, const PlanRect& r) {
    double tn = -kInfinite, tf = kInfinite;
    auto slab = [&](double p, double d, double inverse, double lo, double hi) {
        if (std::fabs(d) < 1e-12) {
            if (p < lo || p > hi) tn = kInfinite;
            return;
        }
        double t1 = (lo - p) * inverse, t2 = (hi - p) * inverse;
        if (t1 > t2) std::swap(t1, t2);
        tn = std::max(tn, t1);
        tf = std::min(tf, t2);
    };
    slab(px, dx, ix, r.x0, r.x1);
    slab(pz, dz, iz, r.z0, r.z1);
    if (tn > tf || tf < 0) return kInfinite;
    return std::max(tn, 0.0);
}

double distanceTo(double px, double pz, const PlanRect& r) {
    const double dx = std::max({r.x0 - px, 0.0, px - r.x1});
    const double dz = std::max({r.z0 - pz, 0.0, pz - r.z1});
    return std::sqrt(dx * dx + dz * dz);
}

int wrapBin(long k) { return int(((k % kBins) + kBins) % kBins); }

// The unit direction of each wedge's first edge.
struct Directions {
    double cos[kBins], sin[kBins], invCos[kBins], invSin[kBins];
    Directions() {
        for (int i = 0; i < kBins; ++i) {
            const double a = i * kBinWidth, q = a - std::floor(a);
            const int quarter = int(a);
            const double x = quarter == 0 ? 1 - q : quarter == 1 ? -q : quarter == 2 ? q - 1 : q;
            const double z = quarter == 0 ? q : quarter == 1 ? 1 - q : quarter == 2 ? -q : q - 1;
            const double length = std::sqrt(x * x + z * z);
            cos[i] = x / length, sin[i] = z / length;
            invCos[i] = cos[i] != 0 ? 1 / cos[i] : kInfinite;
            invSin[i] = sin[i] != 0 ? 1 / sin[i] : kInfinite;
        }
    }
};
const Directions& directions() {
    static const Directions table;
    return table;
}

// The nearest distance at which every direction of each wedge is blocked,
// and range maxima over wedges (whole blocks of wedges kept apart).
class DepthBins {
public:
    DepthBins() : table_(directions()) {}

    void reset() { std::fill(depth_, depth_ + kBins, kInfinite); }

    // Wedges that the rectangle covers whole: each is blocked no farther than
    // the farthest point where one of its directions enters the rectangle,
    // which is at one of the wedge's edges or at a corner inside it.
    void addOccluder(double px, double pz, const PlanRect& r) {
        if (r.contains(px, pz)) return;  // on its edge: left out, which only hides less
        const Corners c = cornersOf(r);
        const Span s = angularSpan(px, pz, c);
        const long first = long(std::ceil(s.lo / kBinWidth)), last = long(std::floor(s.hi / kBinWidth)) - 1;
        if (first > last) return;
        long cornerBin[4];
        double cornerDistance[4];
        for (int i = 0; i < 4; ++i) {
            cornerBin[i] = long(std::floor(s.corner[i] / kBinWidth));
            cornerDistance[i] = std::hypot(c.x[i] - px, c.z[i] - pz);
        }
        auto entry = [&](long k) {
            const int i = wrapBin(k);
            return entryDistance(px, pz, table_.cos[i], table_.sin[i], table_.invCos[i], table_.invSin[i], r);
        };
        double edge = entry(first);
        for (long k = first; k <= last; ++k) {
            const double next = entry(k + 1);
            double far = std::max(edge, next);
            edge = next;
            if (far == kInfinite) continue;
            for (int i = 0; i < 4; ++i)
                if (cornerBin[i] == k) far = std::max(far, cornerDistance[i]);
            double& d = depth_[wrapBin(k)];
            d = std::min(d, far);
        }
    }

    void prepare() {
        for (int b = 0; b < kBlocks; ++b) {
            const int start = b * kBlock;
            double m = -kInfinite;
            for (int i = start; i < start + kBlock; ++i) prefix_[i] = m = std::max(m, depth_[i]);
            m = -kInfinite;
            for (int i = start + kBlock - 1; i >= start; --i) suffix_[i] = m = std::max(m, depth_[i]);
            blocks_[0][b] = m;
        }
        for (int level = 1; level <= kBlockLevels; ++level) {
            const int half = 1 << (level - 1);
            for (int b = 0; b + (1 << level) <= kBlocks; ++b)
                blocks_[level][b] = std::max(blocks_[level - 1][b], blocks_[level - 1][b + half]);
        }
    }

    // The largest depth over wedges first..last (first <= last, may wrap).
    double maxOver(long first, long last) const {
        if (last - first + 1 >= kBins) return rangeMax(0, kBins - 1);
        const int a = wrapBin(first), b = wrapBin(last);
        if (a <= b) return rangeMax(a, b);
        return std::max(rangeMax(a, kBins - 1), rangeMax(0, b));
    }

private:
    static constexpr int kBlockBits = 4;
    static constexpr int kBlock = 1 << kBlockBits;
    static constexpr int kBlocks = kBins / kBlock;
    static constexpr int kBlockLevels = kBinBits - kBlockBits;

    double rangeMax(int a, int b) const {
        const int ba = a >> kBlockBits, bb = b >> kBlockBits;
        if (ba == bb) {
            double m = depth_[a];
            for (int i = a + 1; i <= b; ++i) m = std::max(m, depth_[i]);
            return m;
        }
        double m = std::max(suffix_[a], prefix_[b]);
        if (bb - ba > 1) {
            int level = 0;
            const int n = bb - ba - 1;
            while ((2 << level) <= n) ++level;
            m = std::max({m, blocks_[level][ba + 1], blocks_[level][bb - (1 << level)]});
        }
        return m;
    }

    const Directions& table_;
    double depth_[kBins], prefix_[kBins], suffix_[kBins];
    double blocks_[kBlockLevels + 1][kBlocks];
};

// Whether some point of the rectangle may be seen from p.
bool mayBeSeen(double px, double pz, const PlanRect& r, const DepthBins& bins) {
    if (r.contains(px, pz)) return true;
    const double distance = distanceTo(px, pz, r);
    const Span s = angularSpan(px, pz, cornersOf(r));
    return bins.maxOver(long(std::floor(s.lo / kBinWidth)), long(std::floor(s.hi / kBinWidth))) >= distance;
}

}  // namespace

void subtractRect(const PlanRect& from, const PlanRect& hole, std::vector<PlanRect>& out) {
    if (!from.overlaps(hole)) {
        if (!from.empty()) out.push_back(from);
        return;
    }
    PlanRect rest = from;
    if (hole.x0 > rest.x0) out.push_back({rest.x0, rest.z0, hole.x0, rest.z1}), rest.x0 = hole.x0;
    if (hole.x1 < rest.x1) out.push_back({hole.x1, rest.z0, rest.x1, rest.z1}), rest.x1 = hole.x1;
    if (hole.z0 > rest.z0) out.push_back({rest.x0, rest.z0, rest.x1, hole.z0});
    if (hole.z1 < rest.z1) out.push_back({rest.x0, hole.z1, rest.x1, rest.z1});
}

VisibilityRows::VisibilityRows(int count)
    : count_(count), words_(size_t(count + 63) / 64), bits_(size_t(count) * words_, 0) {}

void VisibilityRows::addRow(int a, int b) {
    for (size_t w = 0; w < words_; ++w) bits_[size_t(a) * words_ + w] |= bits_[size_t(b) * words_ + w];
}

int PlanVisibility::addRegion(const std::vector<PlanRect>& parts) {
    std::vector<PlanRect> kept;
    for (const PlanRect& p : parts)
        if (p.x1 >= p.x0 && p.z1 >= p.z0) kept.push_back(p);
    regions_.push_back(std::move(kept));
    return int(regions_.size()) - 1;
}

void PlanVisibility::addOccluder(const PlanRect& rect) { occluders_.push_back(rect); }

VisibilityRows PlanVisibility::compute(double spacing, int threads) const {
    const int count = int(regions_.size());
    VisibilityRows rows(count);

    std::vector<std::vector<int>> seen(static_cast<size_t>(count));
    parallelFor(count, threads, [&](int a) {
        // A sightline runs both ways: each pair is looked at from its first region.
        std::vector<int> pending;
        for (int b = a + 1; b < count; ++b) pending.push_back(b);
        std::vector<int>& out = seen[size_t(a)];
        DepthBins bins;
        std::vector<PlanRect> shrunk;
        for (const PlanRect& part : regions_[size_t(a)]) {
            const int nx = std::max(1, int(std::ceil((part.x1 - part.x0) / spacing)));
            const int nz = std::max(1, int(std::ceil((part.z1 - part.z0) / spacing)));
            // Every point of the part lies within half a cell's diagonal of
            // its cell's viewpoint, and a sightline from the viewpoint stays
            // that close to the true one. A narrow part, a door's mouth, has
            // narrow cells and so keeps more of the occluders.
            const double radius = 0.5 * std::hypot((part.x1 - part.x0) / nx, (part.z1 - part.z0) / nz) + 1e-6;
            shrunk.clear();
            for (const PlanRect& o : occluders_) {
                const PlanRect s = o.expanded(-radius);
                if (!s.empty()) shrunk.push_back(s);
            }
            for (int i = 0; i < nx && !pending.empty(); ++i)
                for (int j = 0; j < nz && !pending.empty(); ++j) {
                    const double px = part.x0 + (i + 0.5) * (part.x1 - part.x0) / nx;
                    const double pz = part.z0 + (j + 0.5) * (part.z1 - part.z0) / nz;
                    // No point near a viewpoint deep inside an occluder is free.
                    bool buried = false;
                    for (const PlanRect& s : shrunk) buried |= px > s.x0 && px < s.x1 && pz > s.z0 && pz < s.z1;
                    if (buried) continue;
                    bins.reset();
                    for (const PlanRect& s : shrunk) bins.addOccluder(px, pz, s);
                    bins.prepare();
                    for (size_t k = 0; k < pending.size();) {
                        bool visible = false;
                        for (const PlanRect& t : regions_[size_t(pending[k])])
                            if ((visible = mayBeSeen(px, pz, t, bins))) break;
                        if (visible) {
                            out.push_back(pending[k]);
                            pending[k] = pending.back();
                            pending.pop_back();
                        } else {
                            ++k;
                        }
                    }
                }
        }
    });
    for (int a = 0; a < count; ++a) {
        rows.set(a, a);
        for (int b : seen[size_t(a)]) rows.set(a, b), rows.set(b, a);
    }
    return rows;
}

}  // namespace level
