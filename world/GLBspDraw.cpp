// The level's drawing: the leaves the camera's cluster sees inside the frustum,
// nearest first, each face once, with its texture on unit 0 and its lightmap
// on unit 1 where texture combining is there; the light grid that lights the
// objects; the ground under a point for the shadows.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/GLCamera.h"
#include "core/GLObject.h"
#include "core/GLRenderer.h"
#include "core/GLTexture.h"
#include "world/GLBone.h"
#include "world/GLBsp.h"
#include "world/GLBspBezierPatch.h"
#include "world/GLBspBuffers.h"

namespace {

// Texture combining drives a second unit: it needs the multitexture entry points.
bool combines() {
    return gHasTextureEnvCombine && gHasMultitexture && ext::glActiveTextureARB && ext::glClientActiveTextureARB;
}

// Sorts the entries in the given slots (ascending), largest key first, in
// those slots; the others keep their places. Ties keep their order, as an
// exchange sort would leave them, but in n log n even after a fast turn. The
// scratch is the level's, kept between frames: the sort allocates nothing.
template <typename T, typename Key>
void sortSlotsFarthestFirst(T* entries, const std::vector<int32_t>& slots, Key key,
                            std::vector<GLBspSortEntry>& items) {
    items.clear();
    for (int32_t i : slots) {
        const float k = key(entries[i]);
        items.push_back({std::isnan(k) ? -INFINITY : k, i, uint32_t(entries[i])});
    }
    auto before = [](const GLBspSortEntry& a, const GLBspSortEntry& b) {
        return a.key > b.key || (a.key == b.key && a.slot < b.slot);
    };
    // Last frame's order is mostly this one's: an insertion sort finishes it
    // in about n steps, unless a fast turn moved too much, when the sort does.
    size_t moves = 0;
    const size_t budget = 8 * items.size() + 64;
    for (size_t i = 1; i < items.size() && moves <= budget; ++i)
        for (size_t j = i; j > 0 && before(items[j], items[j - 1]) && moves <= budget; --j, ++moves)
            std::swap(items[j], items[j - 1]);
    if (moves > budget) std::sort(items.begin(), items.end(), before);
    for (size_t next = 0; next < items.size(); ++next) entries[slots[next]] = T(items[next].value);
}

// The same over the marked entries of a run.
template <typename T, typename Marked, typename Key>
void sortMarkedFarthestFirst(T* entries, int32_t count, Marked marked, Key key, std::vector<GLBspSortEntry>& items,
                             std::vector<int32_t>& slots) {
    slots.clear();
    for (int32_t i = 0; i < count; ++i)
        if (marked(entries[i])) slots.push_back(i);
    sortSlotsFarthestFirst(entries, slots, key, items);
}

// The face a leaf list names, or null for a number past the faces or an empty slot.
GLBspFace* faceOf(const GLBsp& level, uint32_t number) {
    return number < uint32_t(level.faces.count) ? level.faces.data[number] : nullptr;
}

// What a pass remembers between faces, so that equal neighbours bind nothing.
// With the level's buffers (and the driver's buffer objects) faces are queued
// by range and drawn when the texture state changes or the pass ends; without
// them each face is drawn from client memory at once. A reordering pass (the
// one-pass frame from the buffers) only notes each face's state and batch and
// draws the batches at its end.
class FacePass {
public:
    FacePass(GLBsp& level, bool combine, bool reorder = false)
        : level_(level),
          combine_(combine),
          buffers_(gHasVertexBufferObject ? level.buffers : nullptr),
          reorder_(reorder && buffers_) {
        if (buffers_) buffers_->bind(combine_);
        if (!reorder_) return;
        float modelview[16], projection[16];
        GLint viewport[4] = {0, 0, 0, 0};
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                double sum = 0;
                for (int k = 0; k < 4; ++k) sum += double(projection[k * 4 + r]) * double(modelview[c * 4 + k]);
                clip_[c * 4 + r] = sum;
            }
        width_ = viewport[2], height_ = viewport[3];
        buffers_->batches().begin(width_, height_);
        // A perspective view through a rigid modelview: its eye and its focal
        // length in pixels, for baseLevelOnly.
        const bool perspective = projection[1] == 0 && projection[3] == 0 && projection[4] == 0 && projection[7] == 0 &&
                                 projection[11] == -1 && projection[15] == 0;
        bool rigid = true;
        for (int c = 0; c < 3; ++c)
            for (int d = 0; d < 3; ++d) {
                double dot = 0;
                for (int k = 0; k < 3; ++k) dot += double(modelview[c * 4 + k]) * double(modelview[d * 4 + k]);
                rigid = rigid && std::fabs(dot - (c == d ? 1 : 0)) < 1e-4;
            }
        if (perspective && rigid && width_ > 0 && height_ > 0) {
            focal_ =
                std::min(std::fabs(double(projection[0])) * width_, std::fabs(double(projection[5])) * height_) / 2;
            // The eye: -R^t t for the rotation R and the translation t; the
            // depth along the view of a point is -(row 2 of R . p + t.z).
            for (int a = 0; a < 3; ++a) {
                viewer_[a] = -(double(modelview[a * 4]) * modelview[12] + double(modelview[a * 4 + 1]) * modelview[13] +
                               double(modelview[a * 4 + 2]) * modelview[14]);
                depthRow_[a] = -double(modelview[a * 4 + 2]);
            }
            depthRow_[3] = -double(modelview[14]);
            // A point in the view at that depth is at most this many times as far.
            const double sx = (1 + std::fabs(double(projection[8]))) / std::fabs(double(projection[0]));
            const double sy = (1 + std::fabs(double(projection[9]))) / std::fabs(double(projection[5]));
            cornerReach_ = std::sqrt(1 + sx * sx + sy * sy);
        }
        // Another order keeps the picture only under a depth test that lets
        // the nearer face show, whichever came first.
        glGetIntegerv(GL_DEPTH_FUNC, &depthFunc_);
        setFunc_ = depthFunc_;
        nearFirst_ = glIsEnabled(GL_DEPTH_TEST) && (depthFunc_ == GL_LESS || depthFunc_ == GL_LEQUAL);
        // Culling of the front faces, anticlockwise ones, as the level pass sets it.
        GLint mode = 0, front = 0;
        glGetIntegerv(GL_CULL_FACE_MODE, &mode);
        glGetIntegerv(GL_FRONT_FACE, &front);
        culls_ = glIsEnabled(GL_CULL_FACE) && mode == GL_FRONT && front == GL_CCW;
    }

    // The face of that number, once a frame: the drawn-faces set marks it.
    void drawUnmarked(uint32_t number) {
        GLBspFace* face = faceOf(level_, number);
        if (!face || level_.drawnFaces.test(int32_t(number))) return;
        level_.drawnFaces.set(int32_t(number));
        drawFace(int32_t(number), *face);
    }

    bool reorders() const { return reorder_; }
    // A reordering pass that may draw in another order than the walk's.
    bool nearFirst() const { return nearFirst_; }
    // The eye, for a reordering pass: from then on the faces culling would take are not sent.
    void setEye(const M3tVectorf& eye) {
        eye_ = eye;
        eyeSet_ = true;
    }

    // Draws what is queued and leaves no buffer bound.
    void finish() {
        if (!buffers_) return;
        if (reorder_) drawBatches();
        flush();
        GLBspBuffers::unbind();
    }

private:
    // Binds the face's texture and lightmap, then draws it unless it is a bare face kept hidden.
    void drawFace(int32_t number, const GLBspFace& face) {
        bind(face);
        // Billboards and unknown kinds are bound and marked, never drawn.
        if (face.type != GLBspFace::POLYGON && face.type != GLBspFace::MESH && face.type != GLBspFace::PATCH) return;
        if (face.lightmap < 0 && !texture_ && !bareShown(face.type)) return;
        if (reorder_) {
            if (number >= buffers_->faceCount()) return;
            const GLBspBuffers::Range& r = buffers_->range(number);
            if (r.count == 0) return;
            // A plane turned to the eye: culling would take all its triangles.
            const GLBspBuffers::Plane& plane = buffers_->plane(number);
            if (culls_ && eyeSet_ && plane.planar &&
                M3tVectorf(plane.normal[0], plane.normal[1], plane.normal[2]).dot(eye_) - plane.dist > kCulledPast)
                return;
            const GLBspBatches::Rect rect = GLBspBatches::project(clip_, buffers_->bounds(number), width_, height_);
            // Wholly outside the view it would give no pixel.
            if (rect.empty(width_, height_)) return;
            // Where only the base level of the lightmap is sampled, its copy gives the same pixels for less.
            // The face's place follows the copy it may take, in use or not.
            GLBspBatches::State state = boundState_;
            float side = 0;
            const GLuint base =
                state.lightmap ? buffers_->baseLevelOf(face.lightmap, state.lightmapName, side, true) : 0;
            const GLuint order = base && baseLevelOnly(number, plane, side) ? base : state.lightmapName;
            if (buffers_->baseLevels) state.lightmapName = order;
            buffers_->batches().hold({state, r.first, r.count, rect, number, buffers_->walkPlaces()[size_t(number)],
                                      buffers_->tieGroup(number), order});
        } else if (buffers_) {
            if (number < buffers_->faceCount()) buffers_->queue(buffers_->range(number));
        } else if (face.type == GLBspFace::PATCH) {
            drawPatch(static_cast<const GLBspPatch&>(face));
        } else {
            drawTriangles(static_cast<const GLBspPolygon&>(face));
        }
    }

    // Whether the view samples the face's lightmap at its base level only:
    // wherever the face shows, and at the pixels past its edges that the
    // rasteriser takes with them for the level of detail, one pixel further
    // moves the lightmap coordinates at most kBaseTexels texels. That keeps
    // the level of detail at or under a half for any measure GL allows (at
    // most the sum of the four partial derivatives). On a plane at distance h
    // from the eye a step of one pixel moves the point seen at distance D by
    // at most D / f (1 + D / h), f the focal length in pixels; D is bounded by
    // the face's farthest corner or the view's reach at its depth, two pixels
    // further, and h by the face's plane less what its triangles may lie off
    // and tilt from it.
    bool baseLevelOnly(int32_t number, const GLBspBuffers::Plane& plane, float side) const {
        const GLBspBuffers::LightmapSpread& spread = buffers_->lightmapSpread(number);
        const double perUnit = double(spread.perUnit) * side;
        if (!(focal_ > 0) || !plane.planar || !(perUnit >= 0) || !std::isfinite(perUnit)) return false;
        // Coordinates that do not move have no level of detail above the base.
        if (perUnit == 0) return true;
        const float* box = buffers_->bounds(number);
        double far2 = 0, deepest = depthRow_[3];
        for (int a = 0; a < 3; ++a) {
            const double d = std::max(std::fabs(box[a] - viewer_[a]), std::fabs(box[3 + a] - viewer_[a]));
            far2 += d * d;
            deepest += std::max(depthRow_[a] * box[a], depthRow_[a] * box[3 + a]);
        }
        // Its farthest corner, or as far as the view reaches at its greatest depth.
        const double corner = std::sqrt(far2);
        const double far = std::min(corner, std::max(0.0, deepest) * cornerReach_) + 2 * kBaseTexels / perUnit;
        double height = -plane.dist;
        for (int a = 0; a < 3; ++a) height += double(plane.normal[a]) * viewer_[a];
        height = std::fabs(height) - GLBspBuffers::kOffPlane - double(spread.tilt) * corner;
        return height > 0 && perUnit * far / focal_ * (1 + far / height) <= kBaseTexels;
    }

    bool bareShown(int32_t type) const {
        if (type == GLBspFace::POLYGON) return level_.showBarePolygons;
        if (type == GLBspFace::MESH) return level_.showBareMeshes;
        return level_.showBarePatches;
    }

    void flush() {
        if (buffers_ && buffers_->queued()) level_.drawCalls += buffers_->flush();
    }

    void bind(const GLBspFace& face) {
        const bool textureChange = !bound_ || face.texture != textureIndex_;
        const bool lightmapChange = combine_ && (!bound_ || face.lightmap != lightmapIndex_);
        GLTexture* t = textureChange ? level_.textures.at(face.texture) : texture_;
        // What unit 0 shows (null: untextured) and unit 1's lightmap; the fallback keeps the mode it finds.
        GLTexture* shown = t ? t : level_.fallbackTexture;
        const bool replace = t && combine_ ? true : boundState_.replace;
        GLTexture* lightmap = face.lightmap >= 0 ? level_.lightmaps.at(face.lightmap) : nullptr;
        const GLuint lightmapName = lightmap ? lightmap->name : level_.greyTexture;
        // Queued faces are drawn before the state changes under them. A new
        // index naming what is bound already changes nothing, so the batch goes on.
        bool bindTexture = textureChange, bindLightmap = lightmapChange;
        if (buffers_ && bound_) {
            bindTexture = textureChange && (shown != boundState_.shown || replace != boundState_.replace);
            bindLightmap = lightmapChange && lightmapName != boundState_.lightmapName;
        }
        if (!reorder_) {
            if (bindTexture || bindLightmap) flush();
            if (bindTexture) bindUnit0(t);
            if (bindLightmap) bindLightmapUnit(lightmap, lightmapName, true);
        }
        if (bindTexture) {
            boundState_.shown = shown;
            boundState_.replace = replace;
            if (shown) lastBound_ = shown;
        }
        if (textureChange) {
            textureIndex_ = face.texture;
            texture_ = t;
        }
        if (bindLightmap) {
            boundState_.lightmap = lightmap;
            boundState_.lightmapName = lightmapName;
        }
        if (lightmapChange) lightmapIndex_ = face.lightmap;
        bound_ = true;
    }

    // Unit 0: the picture (in GL_REPLACE where combined), else the fallback in
    // the mode it finds, else untextured.
    void bindUnit0(GLTexture* t) {
        if (combine_) ext::glActiveTextureARB(GL_TEXTURE0_ARB);
        if (t) {
            glEnable(GL_TEXTURE_2D);
            t->bind();
            if (combine_) glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        } else if (level_.fallbackTexture) {
            glEnable(GL_TEXTURE_2D);
            level_.fallbackTexture->bind();
        } else {
            glDisable(GL_TEXTURE_2D);
        }
    }

    // Unit 1: the lightmap (grey without one), modulating twice over; the
    // environment only where it may not be set yet.
    void bindLightmapUnit(GLTexture* lightmap, GLuint name, bool environment) {
        ext::glActiveTextureARB(GL_TEXTURE1_ARB);
        if (environment) {
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_MODULATE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_PREVIOUS_ARB);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_TEXTURE);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
            glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, 2.0f);
            glEnable(GL_TEXTURE_2D);
        }
        if (lightmap && lightmap->name == name)
            lightmap->bind();
        else
            glBindTexture(GL_TEXTURE_2D, name);
    }

    // Brings the GL state to that of a batch. Unit 0's mode only ever turns to
    // GL_REPLACE in a pass (and batches of the mode it found come first), so
    // setting it on the first textured batch that wants it is enough.
    void apply(const GLBspBatches::State& s) {
        const bool first = !applied_;
        if (first || s.shown != appliedState_.shown || s.replace != appliedState_.replace) {
            if (combine_) ext::glActiveTextureARB(GL_TEXTURE0_ARB);
            if (s.shown) {
                glEnable(GL_TEXTURE_2D);
                s.shown->bind();
                appliedBound_ = s.shown;
                if (combine_ && s.replace && !replaceSet_) {
                    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
                    replaceSet_ = true;
                }
            } else {
                glDisable(GL_TEXTURE_2D);
            }
        }
        if (combine_ && (first || s.lightmapName != appliedState_.lightmapName))
            bindLightmapUnit(s.lightmap, s.lightmapName, first);
        // The walk's own state (the last apply) keeps the test the pass found.
        if (nearFirst_ && &s != &boundState_) setDepthFunc(s.lessDepth ? GL_LESS : GL_LEQUAL);
        appliedState_ = s;
        applied_ = true;
    }

    // What a face's neighbours drawn before it (at[] below its place) ask of
    // it: the weight of those it must win ties against (earlier in the walk,
    // under GL_LEQUAL) and of those it must lose them to, and whether one of
    // its group is among them.
    struct Asked {
        int32_t wins = 0, losses = 0;
        bool grouped = false;
    };
    Asked asked(const GLBspBatches::Held& h, int32_t place) const {
        Asked a;
        const std::vector<int32_t>& at = buffers_->drawnAt();
        const std::vector<int32_t>& walk = buffers_->walkPlaces();
        int32_t count = 0;
        const GLBspBuffers::Neighbour* near = buffers_->neighbours(h.face, count);
        for (int32_t k = 0; k < count; ++k) {
            const int32_t other = near[k].face, before = at[size_t(other)];
            if (before < 0 || before >= place) continue;
            if ((walk[size_t(other)] < h.walk) == (depthFunc_ == GL_LEQUAL)) {
                a.wins += near[k].weight;
            } else {
                a.losses += near[k].weight;
            }
            a.grouped = a.grouped || (h.group >= 0 && buffers_->tieGroup(other) == h.group);
        }
        return a;
    }

    // The held faces into batches. A face drawn out of the walk's order may
    // meet a face drawn before it at one depth, where the walk's order would
    // show the one later in the walk: with GL_LEQUAL the one drawn later
    // shows, with GL_LESS the one drawn first. Each face takes the test that
    // gives its neighbours drawn before it the walk's answer, weighed by what
    // they share (GL_LESS found: the roles turn).
    void batchHeld() {
        GLBspBatches& batches = buffers_->batches();
        std::vector<GLBspBatches::Held>& faces = batches.ordered();
        if (nearFirst_) {
            batchByState(batches, faces);
            return;
        }
        for (const GLBspBatches::Held& h : faces) batches.add(h.state, h.first, h.count, h.rect);
    }

    // Under a depth test that lets the nearer face show the faces go into one
    // batch a state (byState). Each face's test is chosen for the order they
    // are then drawn in; within a batch the faces that win ties against those
    // before them come first and those that lose them after: between two such
    // faces the one that wins still wins, so the answers hold in that order too.
    void batchByState(GLBspBatches& batches, const std::vector<GLBspBatches::Held>& faces) {
        const std::vector<GLBspBatches::Placed>& placed = batches.byState();
        std::vector<int32_t>& at = buffers_->drawnAt();
        for (size_t k = 0; k < placed.size(); ++k) at[size_t(faces[placed[k].held].face)] = int32_t(k);
        std::vector<uint8_t>& lessDepth = buffers_->lessDepths();
        lessDepth.resize(placed.size());
        for (size_t k = 0; k < placed.size(); ++k) {
            const GLBspBatches::Held& h = faces[placed[k].held];
            // Faces of its group, which may meet it over areas, are drawn
            // before it only when they come before it in the walk, and decide.
            const Asked a = asked(h, int32_t(k));
            lessDepth[k] = a.grouped ? depthFunc_ == GL_LESS : a.losses > a.wins;
        }
        for (size_t start = 0; start < placed.size();) {
            size_t end = start;
            while (end < placed.size() && placed[end].batch == placed[start].batch) ++end;
            for (bool less : {false, true})
                for (size_t k = start; k < end; ++k) {
                    if (bool(lessDepth[k]) != less) continue;
                    const GLBspBatches::Held& h = faces[placed[k].held];
                    GLBspBatches::State state = h.state;
                    state.lessDepth = less;
                    batches.add(state, h.first, h.count, batches.batchCount() - 1);
                }
            start = end;
        }
        for (const GLBspBatches::Held& h : faces) at[size_t(h.face)] = -1;
    }

    void setDepthFunc(GLint f) {
        if (f != setFunc_) glDepthFunc(GLenum(f));
        setFunc_ = f;
    }

    // The batches in order, each under its state; then the state the walk
    // left, as the walk's order would leave it for what is drawn next.
    void drawBatches() {
        batchHeld();
        const GLBspBatches& batches = buffers_->batches();
        for (int32_t b = 0; b < batches.batchCount(); ++b) {
            const GLBspBatches::Batch& batch = batches.batch(b);
            apply(batch.state);
            for (int32_t r = batch.head; r >= 0; r = batches.run(r).next)
                buffers_->queue({batches.run(r).first, batches.run(r).count});
            flush();
        }
        if (nearFirst_) setDepthFunc(depthFunc_);
        if (!bound_) return;
        apply(boundState_);
        // Turned off, unit 0 still holds the last picture the walk bound.
        if (!boundState_.shown && lastBound_ && lastBound_ != appliedBound_) {
            if (combine_) ext::glActiveTextureARB(GL_TEXTURE0_ARB);
            lastBound_->bind();
        }
    }

    // Positions, texture and lightmap coordinates of 7-float vertices.
    void pointAt(const float* vertex) const {
        const GLsizei stride = 7 * sizeof(float);
        glVertexPointer(3, GL_FLOAT, stride, vertex);
        if (combine_) {
            ext::glClientActiveTextureARB(GL_TEXTURE1_ARB);
            glTexCoordPointer(2, GL_FLOAT, stride, vertex + 5);
            ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
        }
        glTexCoordPointer(2, GL_FLOAT, stride, vertex + 3);
    }

    void drawTriangles(const GLBspPolygon& p) {
        // The loader checked both ranges against the level's arrays.
        if (p.indexCount <= 0 || p.vertexCount <= 0) return;
        pointAt(level_.vertices[p.firstVertex].position);
        glDrawElements(GL_TRIANGLES, p.indexCount, GL_UNSIGNED_INT, &level_.indices[p.firstIndex]);
        ++level_.drawCalls;
    }

    void drawPatch(const GLBspPatch& patch) {
        for (int32_t i = 0; i < patch.pieceCount; ++i) {
            const GLBspBezierPatch& piece = patch.pieces[i];
            const int rows = piece.level;
            if (rows < 1 || !piece.vertices || !piece.indices) continue;
            pointAt(piece.vertices);
            if (gHasMultiDrawArrays && piece.rowCounts && piece.rowIndices) {
                ext::glMultiDrawElementsEXT(GL_TRIANGLE_STRIP, piece.rowCounts, GL_UNSIGNED_INT,
                                            reinterpret_cast<const void* const*>(piece.rowIndices), rows);
                ++level_.drawCalls;
            } else {
                for (int r = 0; r < rows; ++r)
                    glDrawElements(GL_TRIANGLE_STRIP, 2 * rows + 2, GL_UNSIGNED_INT,
                                   piece.indices + size_t(r) * size_t(rows + 1) * 2);
                level_.drawCalls += rows;
            }
        }
    }

    GLBsp& level_;
    const bool combine_;
    GLBspBuffers* const buffers_;
    const bool reorder_;
    bool bound_ = false;
    int32_t textureIndex_ = -1;
    int32_t lightmapIndex_ = -1;
    GLTexture* texture_ = nullptr;
    // What the walk has bound (a reordering pass: would have bound).
    GLBspBatches::State boundState_;
    GLTexture* lastBound_ = nullptr;  // the last picture bound on unit 0
    // A reordering pass: this frame's clip matrix and viewport size, and what it has bound.
    double clip_[16] = {};
    int32_t width_ = 0, height_ = 0;
    GLBspBatches::State appliedState_;
    GLTexture* appliedBound_ = nullptr;
    bool applied_ = false, replaceSet_ = false;
    GLint depthFunc_ = GL_LEQUAL, setFunc_ = GL_LEQUAL;  // found, and set now
    bool nearFirst_ = false, culls_ = false, eyeSet_ = false;
    double focal_ = 0, viewer_[3] = {0, 0, 0};  // 0: no base-level lightmaps
    double depthRow_[4] = {0, 0, 0, 0}, cornerReach_ = 0;
    // The most texels the lightmap coordinates may move from pixel to pixel
    // for its base level to be sure (the level of detail at most a half
    // however GL measures it: a step of sqrt 2 in the sum of four derivatives).
    static constexpr double kBaseTexels = 0.45;
    M3tVectorf eye_;
    // Culling takes a triangle whose front the eye sees; past this distance
    // from its plane no rounding turns any triangle of a planar face.
    static constexpr float kCulledPast = 0.5f;
};

M3tVectorf cameraPosition(const GLCamera* camera) { return M3tVectorf(camera->m[12], camera->m[13], camera->m[14]); }
M3tVectorf viewingAxis(const GLCamera* camera) { return M3tVectorf(camera->m[8], camera->m[9], camera->m[10]); }

// Arrays on, lighting off, white: the state every level pass draws in.
void beginFaces(bool combine) {
    glDisable(GL_LIGHTING);
    glEnableClientState(GL_VERTEX_ARRAY);
    if (combine) {
        ext::glClientActiveTextureARB(GL_TEXTURE1_ARB);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glColor3f(1, 1, 1);
}

// Back to the world pass's state; the cull-face choice is the caller's.
void endFaces(bool combine) {
    if (combine) {
        ext::glActiveTextureARB(GL_TEXTURE1_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, 1.0f);
        glDisable(GL_TEXTURE_2D);
        ext::glActiveTextureARB(GL_TEXTURE0_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        ext::glClientActiveTextureARB(GL_TEXTURE1_ARB);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
}

// The level's leaf and its face list, or null when the slot names no leaf.
const GLBspLeaf* leafOfSlot(const GLBsp& level, int32_t slot) {
    if (slot <= 0 || !level.leaves.inRange(int64_t(slot) - 1)) return nullptr;
    const GLBspLeaf& leaf = level.leaves[slot - 1];
    return level.leafFaces.holds(leaf.firstLeafFace, leaf.leafFaceCount) ? &leaf : nullptr;
}

// Each visible face's place in the walk of drawLevel, nearest leaf first by
// the leaves' depths: the order that decides between faces meeting at one
// depth when the faces are drawn in another. Leaves the drawn-faces marks clear.
void numberWalk(GLBsp& level) {
    std::vector<int32_t>& places = level.buffers->walkPlaces();
    int32_t next = 0;
    auto number = [&](int32_t s) {
        const GLBspLeaf* leaf = leafOfSlot(level, level.leafOrder[s]);
        if (!leaf) return;
        for (int32_t k = leaf->firstLeafFace + leaf->leafFaceCount - 1; k >= leaf->firstLeafFace; --k) {
            const uint32_t face = level.leafFaces[k];
            if (face >= places.size() || level.drawnFaces.test(int32_t(face))) continue;
            level.drawnFaces.set(int32_t(face));
            places[face] = next++;
        }
    };
    if (const std::vector<int32_t>* shown = level.shownSlots()) {
        for (auto s = shown->rbegin(); s != shown->rend(); ++s) number(*s);
    } else {
        for (int32_t s = level.leafOrder.count - 1; s >= 0; --s) number(s);
    }
    level.drawnFaces.clearAll();
}

// The state of the level's drawing, then the visibility walk.
void leafPass(GLBsp& level, GLCamera* camera, bool combine) {
    beginFaces(combine);
    level.drawnFaces.clearAll();
    level.drawCalls = 0;
    glCullFace(GL_FRONT);
    level.findVisibleLeaves(camera);
}

// A face's depth along the view: its first vertex, or a patch's first tessellated one.
bool faceDepth(const GLBsp& level, const GLBspFace& face, const M3tVectorf& eye, const M3tVectorf& axis, float& depth) {
    const float* p = nullptr;
    if (face.type == GLBspFace::POLYGON || face.type == GLBspFace::MESH) {
        const GLBspPolygon& polygon = static_cast<const GLBspPolygon&>(face);
        if (polygon.vertexCount > 0) p = level.vertices[polygon.firstVertex].position;
    } else if (face.type == GLBspFace::PATCH) {
        const GLBspPatch& patch = static_cast<const GLBspPatch&>(face);
        if (patch.pieceCount > 0 && patch.pieces[0].vertices) p = patch.pieces[0].vertices;
    }
    if (!p) return false;
    depth = (M3tVectorf(p[0], p[1], p[2]) - eye).dot(axis);
    return true;
}

// A light cell's direction towards the light: the unit-normal table's entry of
// its two angle bytes, from file axes into world axes.
M3tVectorf cellDirection(const GLBspLightCell& cell) {
    ensureNormalTable();
    const float* t = gNormalTable[cell.direction[0] * 256 + cell.direction[1]];
    return M3tVectorf(t[0], t[2], -t[1]);
}

}  // namespace

bool GLBsp::boxInFrustum(const GLFrustum& frustum, const float mins[3], const float maxs[3]) {
    for (int k = 0; k < 6; ++k) {
        const float* p = frustum.planes[k];
        // A leaf's stored bounds may run from larger to smaller along an axis.
        float c[3];
        for (int a = 0; a < 3; ++a) c[a] = (p[a] > 0) == (maxs[a] >= mins[a]) ? maxs[a] : mins[a];
        if (!(frustum.planeDistance(k, c[0], c[1], c[2]) > 0)) return false;
    }
    return true;
}

namespace {

// The view cache holds while each side plane's unit normal moves at most this
// far and its distances, from the eye the cache was found for, at most this
// many units; the slack covers the rounding of the frustum test.
constexpr float kTurnBound = 0.1f;
constexpr float kMoveBound = 32.0f;
constexpr double kCacheSlack = 1.0;
constexpr int kSidePlanes = 4;  // right, left, bottom, top: through the eye

// How far a side plane's distances may have changed since the cache's: at a
// point p, by at most turn |p - eye| + move.
void planeChange(const float* now, const float* then, const M3tVectorf& eye, double& turn, double& move) {
    const double at[3] = {eye.x, eye.y, eye.z};
    double d2 = 0, e = double(now[3]) - then[3];
    for (int a = 0; a < 3; ++a) {
        const double dn = double(now[a]) - then[a];
        d2 += dn * dn;
        e += dn * at[a];
    }
    turn = std::sqrt(d2), move = std::fabs(e);
}

}  // namespace

bool GLBsp::viewCacheHolds(const GLCamera& camera, int32_t viewer) const {
    const ViewCache& c = viewCache;
    if (!c.valid || c.cluster != viewer || c.leafSlot.size() != size_t(leaves.count)) return false;
    for (int k = 0; k < kSidePlanes; ++k) {
        double turn = 0, move = 0;
        planeChange(camera.planes[k], c.planes[k], c.eye, turn, move);
        if (!(turn <= kTurnBound) || !(move <= kMoveBound)) return false;
    }
    return true;
}

bool GLBsp::buildViewCache(const GLCamera& camera, int32_t viewer) {
    ViewCache& c = viewCache;
    c.valid = false;
    ++c.builds;
    // Every leaf's slot: the order must be a permutation of the leaves.
    c.leafSlot.assign(size_t(leaves.count), -1);
    for (int32_t s = 0; s < leafOrder.count; ++s) {
        const int32_t index = std::abs(leafOrder[s]) - 1;
        if (!leaves.inRange(index) || c.leafSlot[size_t(index)] >= 0) return false;
        c.leafSlot[size_t(index)] = s;
    }
    const M3tVectorf eye = cameraPosition(&camera);
    const double at[3] = {eye.x, eye.y, eye.z};
    c.candidates.clear();
    for (int32_t index = 0; index < leaves.count; ++index) {
        const GLBspLeaf& leaf = leaves[index];
        if (visBits && viewer >= 0 && !(leaf.cluster >= 0 && clusterVisible(viewer, leaf.cluster))) continue;
        if (leaf.mins[0] <= leaf.maxs[0] && leaf.mins[1] <= leaf.maxs[1] && leaf.mins[2] <= leaf.maxs[2]) continue;
        // The farthest corner from the eye, and per side plane the largest
        // distance of a corner: under every view the cache holds for, a leaf
        // further out than the bounds allow stays outside that plane.
        double far2 = 0;
        for (int a = 0; a < 3; ++a) {
            const double d = std::max(std::fabs(leaf.mins[a] - at[a]), std::fabs(leaf.maxs[a] - at[a]));
            far2 += d * d;
        }
        const double reach = double(kTurnBound) * std::sqrt(far2) + kMoveBound + kCacheSlack;
        bool candidate = true;
        for (int k = 0; k < kSidePlanes && candidate; ++k) {
            const float* p = camera.planes[k];
            double most = p[3];
            for (int a = 0; a < 3; ++a) most += std::max(double(p[a]) * leaf.mins[a], double(p[a]) * leaf.maxs[a]);
            candidate = most + reach > 0;
        }
        if (candidate) c.candidates.push_back(index);
    }
    for (int k = 0; k < kSidePlanes; ++k)
        for (int a = 0; a < 4; ++a) c.planes[k][a] = camera.planes[k][a];
    c.eye = eye;
    c.cluster = viewer;
    // Every slot as the full walk would leave it before this frame's marks.
    c.shown.clear();
    for (int32_t s = 0; s < leafOrder.count; ++s) {
        if (leafOrder[s] > 0) c.shown.push_back(s);
    }
    c.valid = true;
    return true;
}

void GLBsp::findVisibleLeaves(GLCamera* camera) {
    const M3tVectorf eye = cameraPosition(camera), axis = viewingAxis(camera);
    const int viewerLeaf = findLeaf(eye.x, eye.y, eye.z);
    camera->viewerCluster = viewerLeaf >= 0 ? leaves[viewerLeaf].cluster : -1;

    const int32_t viewer = camera->viewerCluster;
    const int32_t slots = std::min(leafOrder.count, leaves.count);
    // A leaf wholly behind an occluder gives no pixel: its faces go unsent.
    M3tVectorf occlusionEye;
    float clearance = 0;
    const bool occludes = hideBehindOccluders && occlusionView(*camera, occlusionEye, clearance);
    if (occludes && leafHiders.size() != size_t(leaves.count)) {
        leafInSightFrom.assign(size_t(leaves.count) * 3, NAN);
        leafHiders.assign(size_t(leaves.count), -1);
    }
    // A leaf without faces draws nothing either way. A leaf found in sight
    // is tested again once the eye has moved kRetestMove from where it was
    // found: an eye that stays still or creeps along walks no segment.
    auto hidden = [&](const GLBspLeaf& leaf, const float mins[3], const float maxs[3]) {
        if (!occludes || leaf.leafFaceCount <= 0) return false;
        const size_t index = size_t(&leaf - leaves.data);
        float* from = &leafInSightFrom[index * 3];
        const float dx = occlusionEye.x - from[0], dy = occlusionEye.y - from[1], dz = occlusionEye.z - from[2];
        if (dx * dx + dy * dy + dz * dz <= kRetestMove * kRetestMove) return false;
        float lo[3], hi[3];
        for (int a = 0; a < 3; ++a) lo[a] = std::min(mins[a], maxs[a]), hi[a] = std::max(mins[a], maxs[a]);
        int32_t& hider = leafHiders[index];
        if (boxHidden(occlusionEye, clearance, lo, hi, hider)) return true;
        from[0] = occlusionEye.x, from[1] = occlusionEye.y, from[2] = occlusionEye.z;
        return false;
    };
    const bool depths = leafDepth.count >= leaves.count;
    auto depthOf = [&](const GLBspLeaf& leaf) {
        const M3tVectorf centre((leaf.mins[0] + leaf.maxs[0]) * 0.5f, (leaf.mins[1] + leaf.maxs[1]) * 0.5f,
                                (leaf.mins[2] + leaf.maxs[2]) * 0.5f);
        return (centre - eye).dot(axis);
    };
    auto depthKey = [this](int32_t v) { return leafDepth[v - 1]; };

    // Through the view cache: only its leaves are tested, and only the slots
    // marked last frame and this one are touched.
    if (cacheVisibleSet && depths && leafOrder.count == leaves.count && !camera->orthographic &&
        (viewCacheHolds(*camera, viewer) || buildViewCache(*camera, viewer))) {
        ViewCache& c = viewCache;
        for (int32_t s : c.shown) leafOrder[s] = -std::abs(leafOrder[s]);
        c.shown.clear();
        for (int32_t index : c.candidates) {
            const GLBspLeaf& leaf = leaves[index];
            const float mins[3] = {float(leaf.mins[0]), float(leaf.mins[1]), float(leaf.mins[2])};
            const float maxs[3] = {float(leaf.maxs[0]), float(leaf.maxs[1]), float(leaf.maxs[2])};
            if (!boxInFrustum(*camera, mins, maxs) || hidden(leaf, mins, maxs)) continue;
            const int32_t s = c.leafSlot[size_t(index)];
            leafOrder[s] = index + 1;
            c.shown.push_back(s);
            leafDepth[index] = depthOf(leaf);
        }
        std::sort(c.shown.begin(), c.shown.end());
        sortSlotsFarthestFirst(leafOrder.data, c.shown, depthKey, sortScratch);
        for (int32_t s : c.shown) c.leafSlot[size_t(leafOrder[s] - 1)] = s;
        c.used = true;
        return;
    }
    viewCache.valid = viewCache.used = false;

    leafSeen.assign(size_t(leaves.count), 0);
    for (int32_t index = 0; index < leaves.count; ++index) {
        const GLBspLeaf& leaf = leaves[index];
        bool seen = !visBits || viewer < 0 || (leaf.cluster >= 0 && clusterVisible(viewer, leaf.cluster));
        // Only a leaf without height in the file is stored with mins <= maxs throughout.
        if (leaf.mins[0] <= leaf.maxs[0] && leaf.mins[1] <= leaf.maxs[1] && leaf.mins[2] <= leaf.maxs[2]) seen = false;
        if (seen) {
            const float mins[3] = {float(leaf.mins[0]), float(leaf.mins[1]), float(leaf.mins[2])};
            const float maxs[3] = {float(leaf.maxs[0]), float(leaf.maxs[1]), float(leaf.maxs[2])};
            seen = boxInFrustum(*camera, mins, maxs) && !hidden(leaf, mins, maxs);
        }
        leafSeen[size_t(index)] = seen;
        if (seen && depths) leafDepth[index] = depthOf(leaf);
    }
    for (int32_t s = 0; s < slots; ++s) {
        const int32_t value = std::abs(leafOrder[s]);
        const int32_t index = value - 1;
        leafOrder[s] = leaves.inRange(index) && leafSeen[size_t(index)] ? value : -value;
    }
    if (!depths) return;
    sortMarkedFarthestFirst(
        leafOrder.data, slots, [](int32_t v) { return v > 0; }, depthKey, sortScratch, sortSlots);
}

void GLBsp::orderVisibleLeaves(const M3tVectorf& eye) {
    treeOrder.clear();
    treeStack.clear();
    if (nodes.count == 0) return;
    if (nodeParents.size() != size_t(nodes.count) || leafParents.size() != size_t(leaves.count)) {
        nodeParents.assign(size_t(nodes.count), -1);
        leafParents.assign(size_t(leaves.count), -1);
        nodeMarks.assign(size_t(nodes.count), 0);
        leafMarks.assign(size_t(leaves.count), 0);
        treeFrame = 0;
        for (int32_t i = 0; i < nodes.count; ++i)
            for (int32_t c : nodes[i].children) (c >= 0 ? nodeParents[size_t(c)] : leafParents[size_t(-(c + 1))]) = i;
    }
    // The nodes above the visible leaves, marked for this frame, so that the
    // walk enters no other.
    if (++treeFrame == 0) {
        std::fill(nodeMarks.begin(), nodeMarks.end(), 0);
        std::fill(leafMarks.begin(), leafMarks.end(), 0);
        treeFrame = 1;
    }
    auto mark = [&](int32_t s) {
        if (leafOrder[s] <= 0 || !leaves.inRange(leafOrder[s] - 1)) return;
        leafMarks[size_t(leafOrder[s] - 1)] = treeFrame;
        for (int32_t n = leafParents[size_t(leafOrder[s] - 1)]; n >= 0 && nodeMarks[size_t(n)] != treeFrame;
             n = nodeParents[size_t(n)])
            nodeMarks[size_t(n)] = treeFrame;
    };
    if (const std::vector<int32_t>* shown = shownSlots()) {
        for (int32_t s : *shown) mark(s);
    } else {
        for (int32_t s = 0; s < leafOrder.count; ++s) mark(s);
    }
    // The loader checked that the nodes form a tree of bounded depth.
    if (nodeMarks[0] != treeFrame) return;
    treeStack.push_back(0);
    while (!treeStack.empty()) {
        const int32_t node = treeStack.back();
        treeStack.pop_back();
        if (node < 0) {
            treeOrder.push_back(-(node + 1));
            continue;
        }
        const GLBspNode& n = nodes[node];
        const GLBspPlane& plane = planes[n.plane];
        const bool front = plane.normal.dot(eye) - plane.dist >= 0;
        // Far child first on the stack, so that the near one comes off first.
        for (int32_t c : {n.children[front ? 1 : 0], n.children[front ? 0 : 1]})
            if (c >= 0 ? nodeMarks[size_t(c)] == treeFrame : leafMarks[size_t(-(c + 1))] == treeFrame)
                treeStack.push_back(c);
    }
}

void GLBsp::drawObject(GLCamera* camera, GLObject* object) {
    if (object) object->draw(camera);
}

void GLBsp::drawLevel(GLCamera* camera) {
    const bool combine = combines();
    leafPass(*this, camera, combine);
    // Without blending, opaque faces may go into earlier batches of their state.
    FacePass pass(*this, combine, true);
    auto drawLeaf = [&](int32_t slot) {
        const GLBspLeaf* leaf = leafOfSlot(*this, slot);
        if (!leaf) return;
        for (int32_t k = leaf->firstLeafFace + leaf->leafFaceCount - 1; k >= leaf->firstLeafFace; --k)
            pass.drawUnmarked(leafFaces[k]);
    };
    const M3tVectorf eye = cameraPosition(camera);
    if (pass.reorders()) {
        numberWalk(*this);
        pass.setEye(eye);
    }
    if (pass.reorders() && pass.nearFirst()) {
        // The faces in the tree's order from the eye.
        orderVisibleLeaves(eye);
        for (int32_t leaf : treeOrder) drawLeaf(leaf + 1);
    } else {
        for (int32_t s = leafOrder.count - 1; s >= 0; --s) drawLeaf(leafOrder[s]);
    }
    pass.finish();
    endFaces(combine);
    glCullFace(GL_BACK);
}

void GLBsp::drawOpaque(GLCamera* camera) {
    const bool combine = combines();
    leafPass(*this, camera, combine);
    const M3tVectorf eye = cameraPosition(camera), axis = viewingAxis(camera);
    auto translucent = [this](uint32_t number) {
        GLBspFace* face = faceOf(*this, number);
        return face && translucentTextures.test(face->texture);
    };
    FacePass pass(*this, combine);
    for (int32_t s = leafOrder.count - 1; s >= 0; --s) {
        const GLBspLeaf* leaf = leafOfSlot(*this, leafOrder[s]);
        if (!leaf) continue;
        uint32_t* list = leafFaces.data + leaf->firstLeafFace;
        for (int32_t k = 0; k < leaf->leafFaceCount; ++k) {
            if (!translucent(list[k])) continue;
            GLBspFace* face = faceOf(*this, list[k]);
            faceDepth(*this, *face, eye, axis, face->depth);
        }
        sortMarkedFarthestFirst(
            list, leaf->leafFaceCount, translucent, [this](uint32_t number) { return faceOf(*this, number)->depth; },
            sortScratch, sortSlots);
        // Translucent faces stay unmarked for the second pass.
        for (int32_t k = leaf->leafFaceCount - 1; k >= 0; --k)
            if (!translucent(list[k])) pass.drawUnmarked(list[k]);
    }
    pass.finish();
    endFaces(combine);
    glCullFace(GL_BACK);
}

void GLBsp::drawTranslucent(GLCamera*) {
    const bool combine = combines();
    beginFaces(combine);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    FacePass pass(*this, combine);
    for (int32_t s = 0; s < leafOrder.count; ++s) {
        const GLBspLeaf* leaf = leafOfSlot(*this, leafOrder[s]);
        if (!leaf) continue;
        for (int32_t k = leaf->firstLeafFace; k < leaf->firstLeafFace + leaf->leafFaceCount; ++k)
            pass.drawUnmarked(leafFaces[k]);
    }
    pass.finish();
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    endFaces(combine);
}

void GLBsp::setupLighting(GLCamera*) {
    glEnable(GL_LIGHT0);
    glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 180);
    glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 0);
}

void GLBsp::lightAt(GLCamera* camera, float x, float y, float z) {
    const GLBspLightCell& cell = lookupLightCell(x, y, z);
    const M3tVectorf d = cellDirection(cell);
    const float ambient[4] = {cell.ambient[0] / 255.0f, cell.ambient[1] / 255.0f, cell.ambient[2] / 255.0f, 1};
    const float directed[4] = {cell.directed[0] / 255.0f, cell.directed[1] / 255.0f, cell.directed[2] / 255.0f, 1};
    const float position[4] = {d.x, d.y, d.z, 0};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, directed);
    glLightfv(GL_LIGHT0, GL_SPECULAR, directed);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    if (!camera) return;
    camera->mainLightSet = 1;
    camera->mainLightDirection[0] = d.x;
    camera->mainLightDirection[1] = d.y;
    camera->mainLightDirection[2] = d.z;
}

bool GLBsp::lightDirection(M3tVectorf& point) {
    point = cellDirection(lookupLightCell(point.x, point.y, point.z));
    return true;
}

float GLBsp::shadowPlane(M3tVectorf& point, const M3tVectorf& direction, M3tVectorf& normal) {
    // One unit under the light grid's floor (file z is up).
    const float floor = gridBounds.mins[2] - point.y - 1;
    M3tVectorf move = direction;
    if (direction.x == 0 && direction.z == 0)
        move.set(0, floor, 0);
    else if (direction.y > 0)
        move = direction * (floor / direction.y);
    M3tVectorf reached = point;
    moveRay(reached, move);
    point = reached;
    normal = trace.normal;
    return normal.dot(point);
}
