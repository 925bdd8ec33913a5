/*
 * Gathers faces of equal state into batches to cut state changes, while keeping the order of faces
 * that may overlap. After begin, a face added with a screen rectangle may join an earlier batch
 * only if nothing later was drawn on its tiles. The other path works on the held faces: ordered
 * arranges them and byState, which reads that result, sorts them by batch. Both paths share the
 * batch list and its hash table, and byState empties these before and after its work.
 */
#include "world/GLBspBatches.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Lookups compare whole states after hashing, so a collision costs extra probes but never mixes
// two states.
size_t hashOf(const GLBspBatches::State& s) {
    size_t h = std::hash<const void*>()(s.shown);
    h ^= size_t(s.lightmapName) * 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h ^ size_t(s.replace) ^ (size_t(s.lessDepth) << 1);
}

}  // namespace

void GLBspBatches::begin(int32_t width, int32_t height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    // Rounded up, so that a partly filled last tile is counted: with tiles of 32, a width of 100
    // would give 4 columns.
    columns_ = (width_ + kTile - 1) / kTile;
    rows_ = (height_ + kTile - 1) / kTile;
    tiles_.assign(size_t(columns_) * size_t(rows_), -1);
    held_.clear();
    clearBatches();
}

// The hash table keeps its size for reuse. The tiles are left alone and would still name dropped
// batches, so begin must come before rectangles are added again.
void GLBspBatches::clearBatches() {
    batches_.clear();
    runs_.clear();
    std::fill(slots_.begin(), slots_.end(), -1);
}

const std::vector<GLBspBatches::Placed>& GLBspBatches::byState() {
    clearBatches();
    placed_.clear();
    for (size_t i = 0; i < ordered_.size(); ++i) {
        const Held& h = ordered_[i];
        State state = h.state;
        // Faces that differ only in lessDepth share a batch here.
        state.lessDepth = false;
        if (h.orderLightmap) state.lightmapName = h.orderLightmap;
        // A group's faces must not move to a batch before that of the group's previous face. For
        // one group with states A, B, A the batches are 0, 1 and 2: the last face cannot return to
        // batch 0.
        int32_t after = -1;
        if (h.group >= 0) {
            if (size_t(h.group) >= groupBatch_.size()) groupBatch_.resize(size_t(h.group) + 1, -1);
            after = groupBatch_[size_t(h.group)];
        }
        const int32_t b = batchFor(state, after);
        if (h.group >= 0) groupBatch_[size_t(h.group)] = b;
        placed_.push_back({uint32_t(i), b});
    }
    // Only the entries used are reset, which leaves the whole table at -1 for the next call
    // without clearing it all.
    for (const Held& h : ordered_)
        if (h.group >= 0) groupBatch_[size_t(h.group)] = -1;
    // By batch, each batch's faces in the order they came: a counting sort.
    std::vector<uint32_t>& starts = starts_;
    starts.assign(batches_.size() + 1, 0);
    for (const Placed& p : placed_) ++starts[size_t(p.batch) + 1];
    // Turns counts into start positions. Faces in batches 0, 1, 0 give starts 0, 2, 3, and so land
    // at positions 0, 2 and 1.
    for (size_t b = 0; b < batches_.size(); ++b) starts[b + 1] += starts[b];
    sorted_.resize(placed_.size());
    for (const Placed& p : placed_) sorted_[starts[size_t(p.batch)]++] = p;
    clearBatches();
    return sorted_;
}

std::vector<GLBspBatches::Held>& GLBspBatches::ordered() {
    places_.clear();
    for (size_t i = 0; i < held_.size(); ++i)
        if (held_[i].group >= 0) places_.push_back(uint32_t(i));
    // Each group's places in the held order, and its faces in the walk's; both
    // sorted by group first, so that the groups line up.
    members_ = places_;
    std::sort(places_.begin(), places_.end(), [this](uint32_t a, uint32_t b) {
        return held_[a].group < held_[b].group || (held_[a].group == held_[b].group && a < b);
    });
    std::sort(members_.begin(), members_.end(), [this](uint32_t a, uint32_t b) {
        const Held &x = held_[a], &y = held_[b];
        if (x.group != y.group) return x.group < y.group;
        return x.walk < y.walk || (x.walk == y.walk && a < b);
    });
    // Copied first because the swaps read from held_. If a group holds places 1 and 4 with walks 9
    // and 5, place 1 receives the face from 4 and place 4 the one from 1; ungrouped faces stay
    // put.
    ordered_ = held_;
    for (size_t k = 0; k < places_.size(); ++k) ordered_[places_[k]] = held_[members_[k]];
    return ordered_;
}

int32_t GLBspBatches::latestOf(const State& state) const {
    if (slots_.empty()) return -1;
    // The mask works only for sizes that are powers of two, which remember ensures by starting at
    // 64 and doubling.
    const size_t mask = slots_.size() - 1;
    for (size_t i = hashOf(state) & mask;; i = (i + 1) & mask) {
        const int32_t b = slots_[i];
        if (b < 0) return -1;
        if (batches_[size_t(b)].state == state) return b;
    }
}

// An equal state's slot is overwritten, so a lookup finds the newest batch of that state and the
// older one is no longer joined.
void GLBspBatches::place(const State& state, int32_t batch) {
    const size_t mask = slots_.size() - 1;
    size_t i = hashOf(state) & mask;
    while (slots_[i] >= 0 && !(batches_[size_t(slots_[i])].state == state)) i = (i + 1) & mask;
    slots_[i] = batch;
}

void GLBspBatches::remember(const State& state, int32_t batch) {
    // At most half full, so that a probe always ends; placing the batches in
    // order leaves the latest of each state.
    if (batches_.size() * 2 > slots_.size()) {
        // The new batch is already in batches_, so the refill places it too. The 33rd batch makes
        // 66 exceed 64 and grows the table to 128.
        slots_.assign(std::max<size_t>(64, slots_.size() * 2), -1);
        for (size_t b = 0; b < batches_.size(); ++b) place(batches_[b].state, int32_t(b));
        return;
    }
    place(state, batch);
}

int32_t GLBspBatches::add(const State& state, uint32_t first, uint32_t count, const Rect& rect) {
    // The tiles under the rectangle's part in the viewport (none off it).
    const int32_t xs = std::max(rect.x0, 0), xe = std::min(rect.x1, width_);
    const int32_t ys = std::max(rect.y0, 0), ye = std::min(rect.y1, height_);
    const bool touches = xs < xe && ys < ye;
    const int32_t tx0 = xs / kTile, ty0 = ys / kTile;
    // x1 and y1 are exclusive, hence the minus 1. With no tile touched the ends are -1, both loops
    // are skipped and the face may join the latest batch of its state.
    const int32_t cx1 = touches ? (xe - 1) / kTile : -1, cy1 = touches ? (ye - 1) / kTile : -1;

    int32_t after = -1;  // the latest batch drawn over any of the face's tiles
    for (int32_t y = ty0; y <= cy1; ++y)
        for (int32_t x = tx0; x <= cx1; ++x) after = std::max(after, tiles_[size_t(y) * size_t(columns_) + size_t(x)]);

    const int32_t b = add(state, first, count, after);
    for (int32_t y = ty0; y <= cy1; ++y)
        for (int32_t x = tx0; x <= cx1; ++x) {
            int32_t& t = tiles_[size_t(y) * size_t(columns_) + size_t(x)];
            // b is never below after, so a tile's number only rises.
            t = std::max(t, b);
        }
    return b;
}

int32_t GLBspBatches::add(const State& state, uint32_t first, uint32_t count, int32_t after) {
    const int32_t b = batchFor(state, after);
    append(b, first, count);
    return b;
}

int32_t GLBspBatches::batchFor(const State& state, int32_t after) {
    int32_t b = latestOf(state);
    // A batch equal to after is fine, since faces within a batch keep the order they were added
    // in. Only an older one would draw the face too early.
    if (b < 0 || b < after) {
        b = int32_t(batches_.size());
        batches_.push_back({state, -1, -1});
        remember(state, b);
    }
    return b;
}

void GLBspBatches::append(int32_t b, uint32_t first, uint32_t count) {
    Batch& batch = batches_[size_t(b)];
    // A range that continues the batch's last run extends it: 100 with count 30, followed by 130
    // with count 12, becomes 100 with count 42. Otherwise a new run is linked at the tail, by
    // index because runs_ may move as it grows.
    if (batch.tail >= 0 && runs_[size_t(batch.tail)].first + runs_[size_t(batch.tail)].count == first) {
        runs_[size_t(batch.tail)].count += count;
        return;
    }
    const int32_t r = int32_t(runs_.size());
    runs_.push_back({first, count, -1});
    if (batch.tail >= 0)
        runs_[size_t(batch.tail)].next = r;
    else
        batch.head = r;
    batch.tail = r;
}

GLBspBatches::Rect GLBspBatches::project(const double clip[16], const float box[6], int32_t width, int32_t height) {
    const Rect whole{0, 0, width, height};
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    bool reachesNear = false;
    int outside[6] = {0, 0, 0, 0, 0, 0};  // corners past each clip plane
    for (int corner = 0; corner < 8; ++corner) {
        const double p[3] = {box[(corner & 1) ? 3 : 0], box[(corner & 2) ? 4 : 1], box[(corner & 4) ? 5 : 2]};
        double c[4];
        for (int r = 0; r < 4; ++r) c[r] = clip[r] * p[0] + clip[4 + r] * p[1] + clip[8 + r] * p[2] + clip[12 + r];
        // A corner that cannot be computed claims the whole viewport, which may cost a batch but
        // cannot break the order.
        if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2]) || !std::isfinite(c[3])) return whole;
        for (int a = 0; a < 3; ++a) outside[2 * a] += c[a]<-c[3], outside[2 * a + 1] += c[a]> c[3];
        // Behind the near plane the clipped face may reach anywhere.
        if (!(c[3] > 0) || c[2] < -c[3]) {
            reachesNear = true;
            continue;
        }
        // Maps -1 to 1 onto the viewport: x 1 with w 2 in a width of 800 gives 600.
        const double x = (c[0] / c[3] + 1) * 0.5 * width, y = (c[1] / c[3] + 1) * 0.5 * height;
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    // The box wholly past one plane is clipped away: no pixel.
    for (int plane = 0; plane < 6; ++plane)
        if (outside[plane] == 8) return Rect{};
    // Tested after the planes, so that a box wholly past one side is still dropped when some
    // corners lie behind the near plane.
    if (reachesNear) return whole;
    // A pixel past each side for rounding and the rasteriser's snapping.
    Rect r;
    // Clamped before the conversion, as a distant corner could exceed 32 bits. One limit per side
    // is enough, because a box not wholly past a plane has a corner within it. An extent of 10.4
    // to 20.2 gives 9 and 23, the latter exclusive.
    r.x0 = int32_t(std::max(std::floor(x0) - 1, -1.0));
    r.y0 = int32_t(std::max(std::floor(y0) - 1, -1.0));
    r.x1 = int32_t(std::min(std::ceil(x1) + 2, double(width) + 1));
    r.y1 = int32_t(std::min(std::ceil(y1) + 2, double(height) + 1));
    return r;
}
