/*
 * Turns 16-bit triangle indices into strips that reuse recently seen vertices, and writes them out
 * as groups of indices. buildStrips copies the settings, lets a StripGenerator do the geometry and
 * then lays out its ordered strips and loose faces. The generator links faces through shared
 * edges, runs trial strips from several starting faces and commits the best trial, over and over
 * until each face has a strip. The committed strips are cut to the cache size, short pieces are
 * broken up, and both pieces and loose faces are ordered against a simulated vertex cache. Marks
 * on the faces tell trial use from committed use, so trials need no undoing.
 */
#include "core/StripGenerator.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_set>

namespace {

struct StripSettings {
    uint32_t cacheSize = 16;
    bool stitch = true;
    uint32_t minStripSize = 0;
    bool listsOnly = false;
    bool restart = false;
    uint32_t restartIndex = 0;
};
StripSettings gStripSettings;

constexpr int kSamplesPerPass = 10;

bool isDegenerate(int32_t a, int32_t b, int32_t c) { return a == b || b == c || a == c; }

// The same key for every rotation of a triangle: its smallest corner first.
uint64_t triangleKey(int32_t a, int32_t b, int32_t c) {
    // Rotating keeps the winding: (5, 2, 9) becomes (2, 9, 5), while the opposite winding (5, 9,
    // 2) becomes (2, 5, 9), another key. With three different corners one rotation is enough, so
    // the recursion ends there. Corners that repeat may leave the rotations with different keys.
    if (b < a && b < c) return triangleKey(b, c, a);
    if (c < a && c < b) return triangleKey(c, a, b);
    // Each corner gets a 20-bit field, so keys are unique only for indices below 1048576. The
    // 16-bit input of buildStrips stays well inside that.
    return uint64_t(uint32_t(a)) << 40 | uint64_t(uint32_t(b)) << 20 | uint64_t(uint32_t(c));
}

// True when the face runs from a straight to b.
bool isForwardEdge(const StripFace* f, int32_t a, int32_t b) {
    // The corner order is cyclic: face (0, 1, 2) runs forward from 2 to 0 but not from 0 to 2.
    for (int k = 0; k < 3; ++k)
        if (f->v[k] == a && f->v[(k + 1) % 3] == b) return true;
    return false;
}

bool hasVertex(const StripFace* f, int32_t v) { return f->v[0] == v || f->v[1] == v || f->v[2] == v; }

int32_t thirdVertex(const StripFace* f, int32_t a, int32_t b) {
    for (int32_t v : f->v)
        if (v != a && v != b) return v;
    // Reached only when each corner equals a or b, as in a degenerate face.
    return f->v[2];
}

bool sharesEdge(const StripFace* f, const StripFace* g) {
    // Counts corners of f, not of g, so a fake g such as (s, t, s) cannot count its repeated
    // corner twice.
    int shared = 0;
    for (int32_t v : f->v)
        if (hasVertex(g, v)) ++shared;
    return shared >= 2;
}

// A first-in first-out vertex cache, newest entry first.
class VertexCache {
public:
    // A slot holding -1 is empty. There must be at least one slot, since add reads the last one
    // and writes the first; the generator keeps its cache size at 1 or more.
    VertexCache(int32_t slots, int32_t vertices) : slots_(size_t(slots), -1), present_(size_t(vertices), 0) {}

    bool has(int32_t v) const { return present_[size_t(v)] != 0; }
    int hits(const StripFace* f) const { return int(has(f->v[0])) + int(has(f->v[1])) + int(has(f->v[2])); }

    // Adds v when it is not present; false when it was. dropped is the
    // vertex that fell out, or -1.
    bool add(int32_t v, int32_t& dropped) {
        dropped = -1;
        // A hit leaves the order alone, so a vertex used again does not stay longer.
        if (has(v)) return false;
        dropped = slots_.back();
        if (dropped >= 0) --present_[size_t(dropped)];
        // Shifts the entries one place towards the old end. This overwrites the last slot, which
        // is why dropped was read before.
        std::memmove(slots_.data() + 1, slots_.data(), (slots_.size() - 1) * sizeof(int32_t));
        slots_[0] = v;
        ++present_[size_t(v)];
        return true;
    }
    // Adds the face's vertices; change(v, +1 or -1) for each that enters or drops out.
    template <typename Change>
    void addFace(const StripFace* f, Change change) {
        for (int32_t v : f->v) {
            int32_t dropped;
            if (!add(v, dropped)) continue;
            // The vertex that drops out is reported before the one that enters. In a cache of
            // fewer than three slots, a face can push out its own earlier corners.
            if (dropped >= 0) change(dropped, -1);
            change(v, +1);
        }
    }

private:
    std::vector<int32_t> slots_;
    std::vector<uint16_t> present_;
};

StripGroup* newGroups(int count) { return count > 0 ? new StripGroup[size_t(count)] : nullptr; }

void fillGroup(StripGroup& g, int32_t kind, const std::vector<uint16_t>& indices, size_t from, size_t count) {
    g.kind = kind;
    g.indexCount = uint32_t(count);
    // At least one element is allocated, so even an empty group owns an array that
    // deleteStripGroups can free.
    g.indices = new uint16_t[count > 0 ? count : 1];
    if (count > 0) std::memcpy(g.indices, indices.data() + from, count * sizeof(uint16_t));
}

// The input triangles by a key that every rotation shares and a change of
// winding does not: bins of a hundred would make the look-ups quadratic.
class TriangleBins {
public:
    explicit TriangleBins(const std::vector<int32_t>& triangles) {
        keys_.reserve(triangles.size() / 3);
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
            keys_.insert(triangleKey(triangles[t], triangles[t + 1], triangles[t + 2]));
    }
    bool contains(int32_t a, int32_t b, int32_t c) const {
        // Degenerate triangles pass without a look-up, because turns, winding shifts and joins
        // between strips put them into the output on purpose.
        return isDegenerate(a, b, c) || keys_.count(triangleKey(a, b, c)) != 0;
    }

private:
    std::unordered_set<uint64_t> keys_;
};

// For each vertex, the items (pieces or faces) that use it, once per use.
class VertexUses {
public:
    template <typename Each>
    VertexUses(size_t vertices, size_t items, Each forEachVertex) : first_(vertices + 1, 0) {
        // Counts go one place to the right, so that the running sum turns them into start offsets:
        // counts 2, 0, 3 give 0, 2, 2, 5. forEachVertex runs twice and must report the same
        // vertices both times, or the second pass would write outside its ranges.
        for (size_t i = 0; i < items; ++i) forEachVertex(i, [&](int32_t v) { ++first_[size_t(v) + 1]; });
        for (size_t v = 0; v < vertices; ++v) first_[v + 1] += first_[v];
        uses_.resize(first_.back());
        // Write positions, advanced while filling; first_ itself must keep the starts for begin
        // and end.
        std::vector<uint32_t> at(first_.begin(), first_.end() - 1);
        for (size_t i = 0; i < items; ++i) forEachVertex(i, [&](int32_t v) { uses_[at[size_t(v)]++] = uint32_t(i); });
    }
    const uint32_t* begin(int32_t v) const { return uses_.data() + first_[size_t(v)]; }
    const uint32_t* end(int32_t v) const { return uses_.data() + first_[size_t(v) + 1]; }

private:
    std::vector<uint32_t> first_, uses_;
};

bool validStrip(const TriangleBins& bins, const uint16_t* s, uint32_t n) {
    for (uint32_t i = 0; i + 2 < n; ++i) {
        // In a strip the winding flips with each triangle, so odd ones have their last two corners
        // swapped back: 0, 1, 2, 3 means (0, 1, 2) and (1, 3, 2). Fewer than three indices hold no
        // triangle and pass.
        const bool swap = i & 1;
        if (!bins.contains(s[i], swap ? s[i + 2] : s[i + 1], swap ? s[i + 1] : s[i + 2])) return false;
    }
    return true;
}

bool validGroups(const std::vector<int32_t>& triangles, const StripGroup* groups, int count) {
    TriangleBins bins(triangles);
    for (int g = 0; g < count; ++g) {
        const StripGroup& group = groups[g];
        if (group.kind == StripGroup::LIST) {
            for (uint32_t i = 0; i + 2 < group.indexCount; i += 3)
                if (!bins.contains(group.indices[i], group.indices[i + 1], group.indices[i + 2])) return false;
        } else if (group.kind == StripGroup::STRIP) {
            // A restart index begins a new strip, with the winding count reset.
            uint32_t begin = 0;
            // Runs one step past the last index, so that the final strip is closed like the
            // others. The end test comes first and keeps that step from reading the array. A
            // restart index at the very end leaves an empty run, which passes.
            for (uint32_t i = 0; i <= group.indexCount; ++i) {
                const bool cut = i == group.indexCount ||
                                 (gStripSettings.restart && group.indices[i] == uint16_t(gStripSettings.restartIndex));
                if (!cut) continue;
                if (!validStrip(bins, group.indices + begin, i - begin)) return false;
                begin = i + 1;
            }
        }
    }
    return true;
}

}  // namespace

void setStripCacheSize(uint32_t n) { gStripSettings.cacheSize = n; }
void setStitchStrips(bool on) { gStripSettings.stitch = on; }
void setMinStripSize(uint32_t n) { gStripSettings.minStripSize = n; }
void setStripListsOnly(bool on) { gStripSettings.listsOnly = on; }
void enableStripRestart(uint32_t index) {
    // Restart takes precedence over stitching: buildStrips does not join strips while it is on.
    // The index is kept in 32 bits but written in 16, so 0xFFFFFFFF comes out as 0xFFFF.
    gStripSettings.restart = true;
    gStripSettings.restartIndex = index;
}
void disableStripRestart() { gStripSettings.restart = false; }

void deleteStripGroups(StripGroup* groups, int groupCount) {
    // A null table is accepted. Otherwise groupCount must be the number of groups the table was
    // made with, since each one's array is freed here.
    for (int g = 0; groups && g < groupCount; ++g) delete[] groups[g].indices;
    delete[] groups;
}

// ---- StripGenerator --------------------------------------------------------------------

StripGenerator::~StripGenerator() = default;

StripFace* StripGenerator::newFace(int32_t a, int32_t b, int32_t c) {
    StripFace* f;
    if (!freeFaces_.empty()) {
        // A reused face is reset completely, as its old strip marks and fake flag would otherwise
        // carry over.
        f = freeFaces_.back();
        freeFaces_.pop_back();
        *f = StripFace();
    } else {
        // Growing a deque at its end leaves existing elements where they are, so the face pointers
        // held by edges and strips stay valid.
        facePool_.emplace_back();
        f = &facePool_.back();
    }
    f->v[0] = a, f->v[1] = b, f->v[2] = c;
    return f;
}

void StripGenerator::freeFace(StripFace* f) { freeFaces_.push_back(f); }

int32_t StripGenerator::findEdge(int32_t a, int32_t b) const {
    // Each edge sits in two linked lists, one for each end, so a step follows nextA or nextB
    // depending on which end is a. The direction of the edge does not matter, and -1 ends the
    // list. Vertex a must be within the range given to buildFacesAndEdges.
    for (int32_t e = vertexEdges_[size_t(a)]; e >= 0;) {
        const StripEdge& edge = edges_[size_t(e)];
        if ((edge.a == a && edge.b == b) || (edge.a == b && edge.b == a)) return e;
        e = edge.a == a ? edge.nextA : edge.nextB;
    }
    return -1;
}

StripFace* StripGenerator::otherFace(int32_t a, int32_t b, const StripFace* face) const {
    const int32_t e = findEdge(a, b);
    if (e < 0) return nullptr;
    const StripEdge& edge = edges_[size_t(e)];
    // Null here means that face lies on an open border.
    if (edge.first == face) return edge.second;
    // A third face on a crowded edge sees the edge's first face across it.
    return edge.first;
}

void StripGenerator::buildFacesAndEdges(const std::vector<int32_t>& triangles, int32_t highestIndex) {
    std::unordered_set<uint64_t> listed;
    // highestIndex must be at least as large as each index used. It is -1 for empty input, which
    // gives no lists at all.
    vertexEdges_.assign(size_t(highestIndex + 1), -1);
    // Stamps start at 0 and buildFromStart raises stamp_ before marking, so no vertex counts as
    // used at first.
    usedStamp_.assign(size_t(highestIndex + 1), 0);
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const int32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        if (isDegenerate(a, b, c)) continue;
        StripFace* face = newFace(a, b, c);
        const int32_t ends[3][2] = {{a, b}, {b, c}, {c, a}};
        int32_t linked[3], linkedCount = 0;
        for (int k = 0; k < 3; ++k) {
            const int32_t x = ends[k][0], y = ends[k][1];
            int32_t e = findEdge(x, y);
            if (e < 0) {
                StripEdge edge;
                edge.first = face;
                edge.a = x, edge.b = y;
                // The old list heads are saved in the new edge before both are replaced by it; the
                // other way round would cut off the rest of the lists.
                edge.nextA = vertexEdges_[size_t(x)];
                edge.nextB = vertexEdges_[size_t(y)];
                e = int32_t(edges_.size());
                edges_.push_back(edge);
                vertexEdges_[size_t(x)] = vertexEdges_[size_t(y)] = e;
            } else if (!edges_[size_t(e)].second) {
                edges_[size_t(e)].second = face;
                linked[linkedCount++] = e;
            }
        }
        // A repeat is looked up among all faces listed, not only along the edges:
        // an edge already shared by two faces links no further ones.
        const bool repeated = !listed.insert(triangleKey(a, b, c)).second;
        if (repeated) {
            // The first listing already made all three edges, so a repeat can only have filled
            // empty second places. These are cleared before the face returns to the pool, or the
            // edges would lead to a face outside faces_.
            for (int k = 0; k < linkedCount; ++k) edges_[size_t(linked[k])].second = nullptr;
            freeFace(face);
        } else {
            faces_.push_back(face);
        }
    }
}

StripFace* StripGenerator::findBoundaryFace() const {
    StripFace* best = nullptr;
    int most = 0;
    for (StripFace* f : faces_) {
        int open = 0;
        for (int k = 0; k < 3; ++k)
            if (!otherFace(f->v[k], f->v[(k + 1) % 3], f)) ++open;
        // Only a higher count replaces the best, so the first of equals wins. A mesh without open
        // edges gives null, and pickStartFace then falls back on its position in the list.
        if (open > most) most = open, best = f;
    }
    return best;
}

StripFace* StripGenerator::pickStartFace() {
    StripFace* found = nullptr;
    // Used for the first pick of a run only. Nothing is committed yet, so the border face needs no
    // test for being free.
    if (firstStart_) {
        firstStart_ = false;
        found = findBoundaryFace();
    }
    // No faces at all (empty or all degenerate input): there is nothing to start from.
    if (!found && !faces_.empty()) {
        const size_t n = faces_.size();
        // The conversion to float can round a large count up, so the position is clamped to the
        // last face.
        const size_t start = std::min(size_t(float(n - 1) * meshJump_), n - 1);
        size_t i = firstFreeFrom(start);
        // The search only goes forwards, so it starts over from 0 before giving up. Nothing found
        // then means that each face is in a committed strip.
        if (i == n) i = firstFreeFrom(0);
        if (i < n) found = faces_[i];
    }
    meshJump_ += 0.1f;
    // Picks move through the list by a tenth of its length. The next round begins at 0.05 and so
    // lands between the positions of the one before.
    if (meshJump_ > 1.0f) meshJump_ = 0.05f;
    return found;
}

// Faces once in a strip stay there, so the walk to the next free face jumps
// over the runs it has crossed before: walking them one by one at every pick
// grows with the square of the faces.
size_t StripGenerator::firstFreeFrom(size_t i) {
    const size_t n = faces_.size();
    // skip_[k] == k means that face k is not known to be taken. The extra entry n stands for the
    // end and points to itself, so the walk stops there.
    if (skip_.size() != n + 1) {
        skip_.resize(n + 1);
        for (size_t k = 0; k <= n; ++k) skip_[k] = uint32_t(k);
    }
    size_t found = i;
    // Only stripId counts here, not the marks of an experiment, which come and go. With faces 1 to
    // 3 committed, a search from 1 links 1 to 2, 2 to 3 and 3 to 4, and stops at 4 if that is
    // free.
    while (found < n && (skip_[found] != found || faces_[found]->stripId >= 0)) {
        if (skip_[found] == found) skip_[found] = uint32_t(found + 1);
        found = skip_[found];
    }
    // Points each entry just crossed straight at the result: in that example 1, 2 and 3 now all
    // lead to 4, and the next search takes one step.
    while (i != found) {
        const size_t next = skip_[i];
        skip_[i] = uint32_t(found);
        i = next;
    }
    return found;
}

bool StripGenerator::isTaken(const StripFace* f, const StripRecord& s) const {
    // A committed face is closed to all strips, a face on trial only to its own experiment.
    // Experiment ids are not reused within a run, so marks left by earlier experiments match
    // nothing and need no clearing.
    return f->stripId >= 0 || (s.experimentId >= 0 && f->experimentId == s.experimentId);
}

bool StripGenerator::isInStrip(const StripFace* f, const StripRecord& s) const {
    return s.experimentId >= 0 ? f->testStripId == s.stripId : f->stripId == s.stripId;
}

void StripGenerator::take(StripFace* f, const StripRecord& s) const {
    // With an experiment id the marks are provisional; without one the face is committed for good.
    // coverWithStrips uses both forms on the same strip.
    if (s.experimentId >= 0) {
        f->experimentId = s.experimentId;
        f->testStripId = s.stripId;
    } else {
        f->experimentId = -1;
        f->stripId = s.stripId;
    }
}

// The untaken face across (s, t) from a face of the strip. Only a face that
// runs along the edge the other way continues the strip's winding: one wound
// against its neighbour would come out back to front.
StripFace* StripGenerator::nextFace(int32_t s, int32_t t, const StripFace* from, const StripRecord& strip) const {
    StripFace* f = otherFace(s, t, from);
    if (!f || isTaken(f, strip)) return nullptr;
    if (isForwardEdge(from, s, t) == isForwardEdge(f, s, t)) return nullptr;
    return f;
}

bool StripGenerator::addsNewVertex(const StripFace* f) const {
    for (int32_t v : f->v)
        if (usedStamp_[size_t(v)] != stamp_) return true;
    return false;
}

void StripGenerator::markUsed(const StripFace* f) {
    for (int32_t v : f->v) usedStamp_[size_t(v)] = stamp_;
}

void StripGenerator::grow(StripRecord& strip, std::vector<int32_t>& stream, std::vector<StripFace*>& grown,
                          StripFace* start, bool backward) {
    const StripFace* current = start;
    for (;;) {
        // The last two indices of the stream are the edge the strip leaves through. Each index
        // added stands for one more face, so stream and grown must be extended together.
        const int32_t s = stream[stream.size() - 2], t = stream.back();
        StripFace* next = nextFace(s, t, current, strip);
        // Growing backwards stops at a face whose corners this strip already uses; growing
        // forwards does not ask. Both directions share the same stamps.
        if (!next || (backward && !addsNewVertex(next))) break;
        const int32_t u = thirdVertex(next, s, t);
        // Adding u alone would make (t, u) the next exit. When only (s, u) leads on, s is repeated
        // first: 0, 1, 2 with u = 3 becomes 0, 1, 2, 1, 3, which adds the fake face (1, 2, 1) and
        // the real face (2, 1, 3) and leaves through (1, 3).
        if (!nextFace(t, u, next, strip) && nextFace(s, u, next, strip)) {
            // Turn: a degenerate face swaps the strip's last two indices.
            StripFace* fake = newFace(s, t, s);
            fake->fake = true;
            take(fake, strip);
            grown.push_back(fake);
            stream.push_back(s);
            ++strip.degenerate;
        }
        take(next, strip);
        grown.push_back(next);
        stream.push_back(u);
        markUsed(next);
        current = next;
    }
}

void StripGenerator::buildFromStart(StripRecord& strip) {
    StripFace* f = strip.startFace;
    const StripEdge& edge = edges_[size_t(strip.startEdge)];
    const int32_t i0 = strip.direction ? edge.a : edge.b, i1 = strip.direction ? edge.b : edge.a;
    const int32_t i2 = thirdVertex(f, i0, i1);
    take(f, strip);
    // Empties the set of used vertices in one step, without touching usedStamp_.
    ++stamp_;
    markUsed(f);

    // Scratch kept from strip to strip: a pass makes sixty experiments.
    std::vector<int32_t>& forward = forward_;
    std::vector<int32_t>& backward = backward_;
    std::vector<StripFace*>& ahead = ahead_;
    std::vector<StripFace*>& behind = behind_;
    forward.assign({i0, i1, i2});
    // The same face read in reverse, so that grow leaves through the edge (i1, i0) on the other
    // side.
    backward.assign({i2, i1, i0});
    ahead.clear();
    behind.clear();
    grow(strip, forward, ahead, f, false);
    grow(strip, backward, behind, f, true);

    strip.faces.assign(behind.rbegin(), behind.rend());
    strip.faces.push_back(f);
    strip.faces.insert(strip.faces.end(), ahead.begin(), ahead.end());
    // The backward half is turned round, and the three indices both halves share are taken once.
    // Backward 2, 1, 0, 5, 6 and forward 0, 1, 2, 3 give 6, 5, 0, 1, 2, 3, which is four faces in
    // the same order as strip.faces.
    strip.stream.assign(backward.rbegin(), backward.rend());
    strip.stream.insert(strip.stream.end(), forward.begin() + 3, forward.end());
}

bool StripGenerator::findContinuation(const StripRecord& last, Start& start) const {
    const StripEdge& startEdge = edges_[size_t(last.startEdge)];
    // The vertex the last strip's start edge ran towards; the search goes through the edges around
    // it.
    const int32_t v = last.direction ? startEdge.b : startEdge.a;
    for (int32_t e = vertexEdges_[size_t(v)]; e >= 0;) {
        const StripEdge& edge = edges_[size_t(e)];
        StripFace* face = nullptr;
        // Wants an edge with faces on both sides, one outside the last strip and the other still
        // free. The free one starts the next strip.
        if (edge.first && !isInStrip(edge.first, last) && edge.second && !isTaken(edge.second, last))
            face = edge.second;
        else if (edge.second && !isInStrip(edge.second, last) && edge.first && !isTaken(edge.first, last))
            face = edge.first;
        if (face) {
            bool shares = false;
            for (const StripFace* g : last.faces)
                if (sharesEdge(face, g)) shares = true;
            start.face = face;
            start.edge = e;
            // When the new face touches the last strip along an edge, its strip starts out from v;
            // otherwise it runs towards v. Both cases hold whichever end of the edge v is.
            start.direction = shares ? edge.a == v : edge.b == v;
            return true;
        }
        e = edge.a == v ? edge.nextA : edge.nextB;
    }
    return false;
}

void StripGenerator::runExperiment(Experiment& strips, StripFace* face, int32_t edge, bool direction) {
    const int32_t experiment = nextExperimentId_++;
    Start start{face, edge, direction};
    do {
        std::unique_ptr<StripRecord> strip;
        if (spareRecords_.empty()) {
            strip = std::make_unique<StripRecord>();
        } else {
            // A dropped experiment's record, its arrays' room kept.
            strip = std::move(spareRecords_.back());
            spareRecords_.pop_back();
            strip->faces.clear();
            strip->stream.clear();
            strip->visited = false;
            // grow only adds to this count, so a value left over would make realFaces too small.
            // The fields not reset here are overwritten below.
            strip->degenerate = 0;
        }
        strip->startFace = start.face;
        strip->startEdge = start.edge;
        strip->direction = start.direction;
        strip->stripId = nextStripId_++;
        strip->experimentId = experiment;
        buildFromStart(*strip);
        strips.push_back(std::move(strip));
    } while (findContinuation(*strips.back(), start));
}

void StripGenerator::coverWithStrips() {
    std::vector<Experiment> experiments;
    for (bool more = true; more;) {
        size_t made = 0;
        std::vector<StripFace*> picked;
        for (int sample = 0; sample < kSamplesPerPass; ++sample) {
            StripFace* f = pickStartFace();
            if (!f) {
                more = false;
                break;
            }
            // Experiments commit nothing, so two samples of one pass can reach the same free face;
            // trying it again would only repeat its six experiments.
            if (std::find(picked.begin(), picked.end(), f) != picked.end()) continue;
            picked.push_back(f);
            for (int k = 0; k < 3; ++k) {
                const int32_t edge = findEdge(f->v[k], f->v[(k + 1) % 3]);
                for (bool direction : {true, false}) {
                    if (made == experiments.size()) experiments.emplace_back();
                    // Left from an earlier pass, this list holds only pointers that were moved
                    // away, but its length would count in the average below.
                    experiments[made].clear();
                    runExperiment(experiments[made++], f, edge, direction);
                }
            }
        }
        if (made == 0) break;

        size_t best = 0;
        double bestValue = 0.0;
        for (size_t e = 0; e < made; ++e) {
            double faces = 0.0;
            for (const auto& s : experiments[e]) faces += s->realFaces();
            // The mean number of real faces per strip decides, not the total: 9 faces in one strip
            // beat 12 faces in three. Each strip has at least one real face, so the value is above
            // 0 and a best is found.
            const double value = faces / double(experiments[e].size());
            if (value > bestValue) bestValue = value, best = e;
        }
        for (size_t e = 0; e < made; ++e) {
            for (auto& s : experiments[e]) {
                if (e != best) {
                    // Only the fake faces belong to this experiment alone. The real ones are
                    // shared by all experiments and stay in use.
                    for (StripFace* f : s->faces)
                        if (f->fake) freeFace(f);
                    spareRecords_.push_back(std::move(s));
                    continue;
                }
                // Must come before take, which would otherwise only renew the trial marks and
                // leave the faces free, so that the outer loop would not end.
                s->experimentId = -1;
                for (StripFace* f : s->faces) take(f, *s);
                strips_.push_back(std::move(s));
            }
        }
    }
}

void StripGenerator::splitStrips() {
    const int32_t t = workingCacheSize_;
    std::vector<std::unique_ptr<StripRecord>> pieces;
    for (auto& strip : strips_) {
        const int32_t n = strip->realFaces();
        if (n <= t) {
            pieces.push_back(std::move(strip));
            continue;
        }
        const std::vector<StripFace*>& faces = strip->faces;
        // Sizes count real faces. With t = 10, a strip of 25 is cut into 10, 10 and 5, but one of
        // 23 into 10 and 13. Since n is above t, there is at least one whole piece.
        const int32_t whole = n / t, rest = n % t;
        size_t k = 0;
        // A fake face at a cut only served to turn the uncut strip; the next piece begins afresh
        // on a real face and does not need it.
        auto skipFakes = [&] {
            while (k < faces.size() && faces[k]->fake) freeFace(faces[k++]);
        };
        auto cut = [&](size_t begin, size_t end) {
            auto piece = std::make_unique<StripRecord>();
            piece->startFace = faces[begin];
            piece->stripId = strip->stripId;
            piece->faces.assign(faces.begin() + long(begin), faces.begin() + long(end));
            // Face k uses indices k to k + 2, so a piece needs two more indices than faces.
            // Neighbouring pieces therefore repeat the indices at the cut.
            piece->stream.assign(strip->stream.begin() + long(begin), strip->stream.begin() + long(end) + 2);
            for (const StripFace* f : piece->faces) piece->degenerate += f->fake;
            pieces.push_back(std::move(piece));
        };
        for (int32_t p = 0; p < whole; ++p) {
            skipFakes();
            const size_t begin = k;
            if (p == whole - 1 && rest >= 1 && rest <= 3) {
                k = faces.size();  // a short remainder rides on the last piece
            } else {
                for (int32_t real = 0; real < t; ++k) real += !faces[k]->fake;
            }
            cut(begin, k);
        }
        skipFakes();
        if (rest >= 4) {
            cut(k, faces.size());
        }
    }
    strips_ = std::move(pieces);
}

void StripGenerator::dissolveShortStrips(std::vector<StripFace*>& looseFaces) {
    std::vector<StripFace*> loose;
    std::vector<std::unique_ptr<StripRecord>> kept;
    for (auto& piece : strips_) {
        // Fake faces count towards the size here. A minimum of 0 keeps each piece and leaves
        // nothing loose.
        if (piece->faces.size() >= minStripSize_) {
            kept.push_back(std::move(piece));
            continue;
        }
        for (StripFace* f : piece->faces) {
            if (f->fake)
                freeFace(f);
            else
                loose.push_back(f);
        }
    }
    strips_ = std::move(kept);

    // The face with the most vertices in the cache, the first of equals: the
    // faces wait by their count of hits, which only the vertices entering and
    // leaving the cache change.
    const size_t vertices = vertexEdges_.size();
    VertexCache cache(workingCacheSize_, int32_t(vertices));
    const VertexUses uses(vertices, loose.size(), [&](size_t i, auto use) {
        for (int32_t v : loose[i]->v) use(v);
    });
    // hits[i] names the set that face i waits in, from 0 to 3 corners in the cache. Both must
    // change together, or the erase below would miss the face.
    std::vector<uint8_t> hits(loose.size(), 0);
    std::vector<bool> done(loose.size(), false);
    std::set<uint32_t> waiting[4];
    for (size_t i = 0; i < loose.size(); ++i) waiting[0].insert(uint32_t(i));
    for (size_t n = 0; n < loose.size(); ++n) {
        int h = 3;
        while (waiting[h].empty()) --h;
        const uint32_t best = *waiting[h].begin();
        waiting[h].erase(waiting[h].begin());
        // Set before the cache changes, so that the callback does not put the face back among the
        // waiting.
        done[best] = true;
        cache.addFace(loose[best], [&](int32_t v, int delta) {
            for (const uint32_t* i = uses.begin(v); i != uses.end(v); ++i) {
                if (done[*i]) continue;
                waiting[hits[*i]].erase(*i);
                hits[*i] = uint8_t(hits[*i] + delta);
                waiting[hits[*i]].insert(*i);
            }
        });
        looseFaces.push_back(loose[best]);
    }
}

int32_t StripGenerator::neighbours(const StripFace* f) const {
    if (f->fake) return 0;
    int32_t n = 0;
    for (int k = 0; k < 3; ++k)
        if (otherFace(f->v[k], f->v[(k + 1) % 3], f)) ++n;
    return n;
}

std::vector<StripRecord*> StripGenerator::orderPieces() {
    std::vector<StripRecord*> ordered;
    if (strips_.empty()) return ordered;
    size_t firstIndex = 0;
    // Higher than any possible mean, as a face has at most three neighbours. Fake faces add none
    // and so lower the mean of their piece.
    double fewest = 10000.0;
    for (size_t i = 0; i < strips_.size(); ++i) {
        double sum = 0.0;
        for (const StripFace* f : strips_[i]->faces) sum += neighbours(f);
        const double perFace = sum / double(strips_[i]->faces.size());
        if (perFace < fewest) fewest = perFace, firstIndex = i;
    }
    const StripRecord* first = strips_[firstIndex].get();

    // The next piece has the most cache hits per face; of equals the last
    // whose first face winds as wanted, or else the first. The pieces wait
    // ordered by hits, one set for each winding, and only those using a
    // vertex that enters or leaves the cache move: comparing every piece at
    // every step grows with the square of the pieces.
    const size_t pieces = strips_.size(), vertices = vertexEdges_.size();
    const VertexUses uses(vertices, pieces, [&](size_t i, auto use) {
        for (const StripFace* f : strips_[i]->faces)
            for (int32_t v : f->v) use(v);
    });
    struct Waiting {
        double hits;
        uint32_t piece;
        // Most hits first, then the lower piece number, so begin() is the first of the best.
        bool operator<(const Waiting& o) const { return hits > o.hits || (hits == o.hits && piece < o.piece); }
    };
    std::vector<int64_t> sums(pieces, 0);
    std::vector<int64_t> changes(pieces, 0);
    std::vector<uint32_t> changed;
    std::vector<bool> forward(pieces), placed(pieces, false);
    std::set<Waiting> waiting[2];
    auto key = [&](uint32_t i) { return Waiting{double(sums[i]) / double(strips_[i]->faces.size()), i}; };
    for (size_t i = 0; i < pieces; ++i) {
        const StripRecord& piece = *strips_[i];
        forward[i] = isForwardEdge(piece.faces[0], piece.stream[0], piece.stream[1]);
        if (i != firstIndex) waiting[forward[i]].insert(key(uint32_t(i)));
    }

    VertexCache cache(workingCacheSize_, int32_t(vertices));
    auto place = [&](size_t index) {
        StripRecord* piece = strips_[index].get();
        piece->visited = true;
        placed[index] = true;
        ordered.push_back(piece);
        for (const StripFace* f : piece->faces)
            cache.addFace(f, [&](int32_t v, int delta) {
                for (const uint32_t* i = uses.begin(v); i != uses.end(v); ++i) {
                    if (placed[*i]) continue;
                    // Changes are gathered over the whole piece and applied once. If they cancel
                    // to 0 and begin again, the piece is listed twice; the first visit below
                    // applies the sum and clears it, and the second finds 0.
                    if (changes[*i] == 0) changed.push_back(*i);
                    changes[*i] += delta;
                }
            });
        for (uint32_t i : changed) {
            if (changes[i] != 0) {
                // The key is computed from sums, so the entry must be erased before the sum
                // changes; afterwards it could no longer be found.
                waiting[forward[i]].erase(key(i));
                sums[i] += changes[i];
                waiting[forward[i]].insert(key(i));
            }
            changes[i] = 0;
        }
        changed.clear();
    };
    place(firstIndex);
    // For a forward first strip this is the winding that joins without an extra index: 2 faces
    // write 4 indices and the join 2 more, so the next strip starts at an even place and should be
    // forward. With 3 faces it starts at an odd place.
    bool wanted = first->faces.size() % 2 == 0;
    while (!waiting[0].empty() || !waiting[1].empty()) {
        double best = -1.0;
        for (const auto& w : waiting)
            if (!w.empty()) best = std::max(best, w.begin()->hits);
        std::set<Waiting>& same = waiting[wanted];
        // Finds the place just after the last entry with the best hits, as no piece number is
        // higher than UINT32_MAX. If the wanted winding has no such entry, the best came from the
        // other set and its first entry is used.
        auto at = same.upper_bound(Waiting{best, UINT32_MAX});
        if (at == same.begin() || std::prev(at)->hits != best) {
            at = waiting[!wanted].begin();
        } else {
            --at;
        }
        const uint32_t choice = at->piece;
        waiting[forward[choice]].erase(at);
        place(choice);
        if (strips_[choice]->faces.size() % 2) wanted = !wanted;
    }
    return ordered;
}

void StripGenerator::generate(const std::vector<int32_t>& triangles, uint32_t cacheSize, uint32_t minStripSize,
                              int32_t highestIndex, std::vector<StripRecord*>& strips,
                              std::vector<StripFace*>& looseFaces) {
    // Works with six entries fewer than asked for, but at least 1: 16 gives 10, and 4 gives 1. The
    // upper limit keeps the value within int32_t and the simulated cache at a reasonable size.
    workingCacheSize_ = std::max<int32_t>(int32_t(std::min<uint32_t>(cacheSize, 1u << 20)) - 6, 1);
    minStripSize_ = minStripSize;
    meshJump_ = 0.0f;
    firstStart_ = true;
    // The steps depend on this order, and the lists they fill are only added to, so one generator
    // serves one call. The strips and faces handed back belong to the generator and are gone when
    // it is destroyed.
    buildFacesAndEdges(triangles, highestIndex);
    coverWithStrips();
    splitStrips();
    dissolveShortStrips(looseFaces);
    strips = orderPieces();
}

// ---- writing ----------------------------------------------------------------------------

bool buildStrips(const uint16_t* indices, uint32_t indexCount, StripGroup*& groups, int& groupCount, bool validate) {
    groups = nullptr;
    groupCount = 0;
    const StripSettings settings = gStripSettings;
    // One or two indices left over at the end are dropped.
    std::vector<int32_t> triangles(indices, indices + (indexCount / 3) * 3);
    int32_t highest = -1;
    for (int32_t i : triangles) highest = std::max(highest, i);

    StripGenerator generator;
    std::vector<StripRecord*> strips;
    std::vector<StripFace*> loose;
    generator.generate(triangles, settings.cacheSize, settings.minStripSize, highest, strips, loose);
    if (strips.empty() && loose.empty()) return true;

    std::vector<uint16_t> out;
    auto writeFace = [&](const StripFace* f) {
        for (int32_t v : f->v) out.push_back(uint16_t(v));
    };
    if (settings.listsOnly) {
        // The faces keep the order found for the cache; fake ones are left out because a list
        // needs no turns.
        for (const StripRecord* s : strips)
            for (const StripFace* f : s->faces)
                if (!f->fake) writeFace(f);
        for (const StripFace* f : loose) writeFace(f);
        groupCount = 1;
        groups = newGroups(1);
        fillGroup(groups[0], StripGroup::LIST, out, 0, out.size());
    } else {
        const bool stitch = settings.stitch && !settings.restart;
        std::vector<size_t> lengths;
        for (size_t n = 0; n < strips.size(); ++n) {
            const StripRecord& s = *strips[n];
            const size_t begin = out.size();
            const int32_t p = s.stream[0];
            const bool forward = isForwardEdge(s.faces[0], p, s.stream[1]);
            if (n == 0 || !stitch) {
                // Repeating the first index moves the strip to an odd place, where the winding is
                // flipped. Face (0, 1, 2) with stream 1, 0, 2 is written 1, 1, 0, 2, and its
                // second triangle reads (1, 2, 0).
                if (!forward) out.push_back(uint16_t(p));
            } else {
                out.push_back(uint16_t(p));  // joins the previous strip by degenerate triangles
                // A forward strip must start at an even place, any other at an odd one. After 0,
                // 1, 2 and its repeated 2, the first p makes five indices, so a forward strip gets
                // p once more and starts at 6.
                if ((out.size() % 2 == 0) != forward) out.push_back(uint16_t(p));
            }
            for (int32_t v : s.stream) out.push_back(uint16_t(v));
            if (stitch) {
                // The other half of the join, left out after the last strip.
                if (n + 1 < strips.size()) out.push_back(out.back());
            } else if (settings.restart) {
                out.push_back(uint16_t(settings.restartIndex));
            } else {
                // Without stitching or restart, each strip becomes a group of its own; the length
                // includes an index repeated for the winding.
                lengths.push_back(out.size() - begin);
            }
        }
        // Stitched strips, or strips parted by restart indices, form one single group.
        if (lengths.empty() && !strips.empty()) lengths.push_back(out.size());
        const size_t stripEnd = out.size();
        for (const StripFace* f : loose) writeFace(f);

        groupCount = int(lengths.size()) + (loose.empty() ? 0 : 1);
        groups = newGroups(groupCount);
        size_t from = 0;
        for (size_t g = 0; g < lengths.size(); ++g) {
            fillGroup(groups[g], StripGroup::STRIP, out, from, lengths[g]);
            from += lengths[g];
        }
        // The loose faces follow the strips in out and take the last group.
        if (!loose.empty()) fillGroup(groups[groupCount - 1], StripGroup::LIST, out, stripEnd, out.size() - stripEnd);
    }
    if (validate && !validGroups(triangles, groups, groupCount)) {
        // On failure the caller gets a null table and a count of 0, with nothing to free.
        deleteStripGroups(groups, groupCount);
        groups = nullptr;
        groupCount = 0;
        return false;
    }
    return true;
}

bool remapStripIndices(const StripGroup* groups, int groupCount, uint32_t vertexCount, StripGroup*& out) {
    out = nullptr;
    // All indices are checked before anything is allocated, so a false result leaves no partial
    // copy behind.
    for (int g = 0; g < groupCount; ++g)
        for (uint32_t i = 0; i < groups[g].indexCount; ++i)
            if (groups[g].indices[i] >= vertexCount) return false;
    std::vector<int32_t> table(vertexCount, -1);
    int32_t next = 0;
    out = newGroups(groupCount);
    for (int g = 0; g < groupCount; ++g) {
        const StripGroup& from = groups[g];
        StripGroup& to = out[g];
        to.kind = from.kind;
        to.indexCount = from.indexCount;
        to.indices = new uint16_t[from.indexCount > 0 ? from.indexCount : 1];
        for (uint32_t i = 0; i < from.indexCount; ++i) {
            int32_t& number = table[from.indices[i]];
            // Numbering runs on across groups: 7, 3, 7 and then 9 become 0, 1, 0 and 2, so that
            // equal indices in different groups still mean the same vertex.
            if (number < 0) number = next++;
            to.indices[i] = uint16_t(number);
        }
    }
    return true;
}
