// The opaque faces of a one-pass frame gathered into batches, one texture
// state each, to be drawn batch by batch once the walk is done. Under a depth
// test that lets the nearer face show, the order of opaque faces changes
// nothing but where two faces meet at exactly one depth: there a face joins the
// latest batch of its state unless one of its tie group went into a later one
// (byState). Without such a test a face joins the latest batch of its state
// only when no face of a later batch may touch its pixels (add with a
// rectangle): faces that share no pixel give the same picture in either order,
// and faces that may share one keep theirs.
//
// The faces come held in the order they are to be drawn (nearest first, so
// that the depth test turns away the hidden fragments of farther faces before
// they are shaded), each with its place in the level's own walk. Under the
// depth test the order changes nothing but where two faces meet at exactly
// the same depth, where the later one shows; faces nearly in one plane can
// meet so over whole areas, so the faces of such a group keep the walk's
// order among themselves, taking the places the held order gave the group.
//
// "May touch" is decided on a coarse grid of screen tiles: each face's screen
// rectangle (its bounds projected this frame, widened by a pixel; the whole
// view for a face reaching behind the near plane) and, per tile, the latest
// batch that touched it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/GLHeaders.h"

class GLTexture;

class GLBspBatches {
public:
    // What unit 0 shows (null: untextured) in which mode, and unit 1's lightmap
    // (null: the grey one, named by lightmapName).
    struct State {
        GLTexture* shown = nullptr;
        bool replace = false;
        GLTexture* lightmap = nullptr;
        GLuint lightmapName = 0;
        bool lessDepth = false;  // GL_LESS in place of GL_LEQUAL: the face loses ties to those before it
        bool operator==(const State& o) const {
            return shown == o.shown && replace == o.replace && lightmapName == o.lightmapName &&
                   lessDepth == o.lessDepth;
        }
    };
    // A run of the element buffer.
    struct Run {
        uint32_t first = 0, count = 0;
        int32_t next = -1;  // the batch's next run, -1 at its end
    };
    struct Batch {
        State state;
        int32_t head = -1, tail = -1;
    };
    // Pixels a face may touch: x0 <= x < x1, y0 <= y < y1 in the viewport;
    // empty when x0 >= x1 or y0 >= y1.
    struct Rect {
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool empty(int32_t width, int32_t height) const {
            return x0 >= x1 || y0 >= y1 || x1 <= 0 || y1 <= 0 || x0 >= width || y0 >= height;
        }
    };
    static constexpr int32_t kTile = 16;  // pixels a side

    // A new frame over a viewport of that size: no batches, every tile untouched, nothing held.
    void begin(int32_t width, int32_t height);
    // A face to draw, after those held before it.
    struct Held {
        State state;
        uint32_t first, count;  // its run
        Rect rect;              // the pixels it may touch
        int32_t face;           // its number
        int32_t walk;           // its place in the walk
        int32_t group;          // faces that may tie over areas share one; -1 for none
        // The lightmap that places the face in byState (0: the state's), so
        // that whether a copy of its base level is drawn changes no face's place.
        GLuint orderLightmap;
    };
    void hold(const Held& face) { held_.push_back(face); }
    // The held faces in the order to draw them: as held, but for each
    // group's faces, which take the group's places in the walk's order.
    // Valid, and the caller's to rearrange, until the next begin.
    std::vector<Held>& ordered();
    // The face's run under that state, touching that rectangle; returns its batch.
    int32_t add(const State& state, uint32_t first, uint32_t count, const Rect& rect);
    // The face's run under that state in the latest batch of the state when
    // that batch is not before `after` (-1: any), else in a new one; returns its batch.
    int32_t add(const State& state, uint32_t first, uint32_t count, int32_t after);

    // A face of ordered() (by its number there) and the batch of its state it
    // falls in when the faces are gathered by state alone.
    struct Placed {
        uint32_t held;
        int32_t batch;
    };
    // The faces of ordered() (which must have been called this frame) in the
    // order of drawing them gathered by state, each state's depth test left
    // aside and its lightmap by orderLightmap: every face in the latest batch of its state, so that the faces of
    // a state keep their order, but after the batch of the last face of its
    // tie group before it, so that a group keeps the walk's order. Batches come
    // in the order they were opened. Leaves no batch; the list is valid until
    // the next call.
    const std::vector<Placed>& byState();

    int32_t batchCount() const { return int32_t(batches_.size()); }
    const Batch& batch(int32_t i) const { return batches_[size_t(i)]; }
    const Run& run(int32_t i) const { return runs_[size_t(i)]; }

    // The rectangle of a box (min x, y, z, max x, y, z) under the clip matrix
    // (projection times modelview, column-major) in a viewport of that size;
    // empty for a box wholly outside the view, which the driver would clip away.
    static Rect project(const double clip[16], const float box[6], int32_t width, int32_t height);

private:
    int32_t batchFor(const State& state, int32_t after);
    void append(int32_t batch, uint32_t first, uint32_t count);
    void clearBatches();
    int32_t latestOf(const State& state) const;
    void remember(const State& state, int32_t batch);
    void place(const State& state, int32_t batch);

    int32_t width_ = 0, height_ = 0, columns_ = 0, rows_ = 0;
    // All kept between frames, so that a frame allocates nothing once warm.
    std::vector<int32_t> tiles_;  // the latest batch that touched each tile, -1 for none
    std::vector<Batch> batches_;
    std::vector<Run> runs_;
    std::vector<int32_t> slots_;  // open addressing: batch numbers by state, -1 empty
    std::vector<Held> held_, ordered_;
    std::vector<uint32_t> places_, members_;  // held_ numbers
    std::vector<Placed> placed_, sorted_;
    std::vector<uint32_t> starts_;     // byState: where each batch begins in sorted_
    std::vector<int32_t> groupBatch_;  // by group: the batch of its last face placed, -1 for none
};
