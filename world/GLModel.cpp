/*
 * Draws and animates a keyframed model whose packed frames live in a shared bone. A draw takes the
 * current frame, the next one and a fraction between them: both are decoded and blended into a
 * scratch buffer on the processor or, once buildVertexBuffer has succeeded, blended by a vertex
 * program from a buffer that holds all frames. Models without a scratch of their own share one, so
 * decoded data lasts until the next decode and is reused just within the passes of one draw. Tags
 * place attached objects, and drawing, tag search and shadows follow them downwards.
 */
#include "world/GLModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/GLCamera.h"
#include "core/GLDrawRun.h"
#include "core/GLFrame.h"
#include "core/GLHeaders.h"
#include "core/GLProgram.h"
#include "core/GLRenderer.h"
#include "core/GLVertexBuffer.h"
#include "world/GLAnimationSteps.h"
#include "world/GLBone.h"

namespace {

// The decoded layout has the normal in floats 0 to 2 and the position in 3 to 5. The buffer layout
// has two texture coordinates and a normal first, so its position starts at 5 x 4 = 20 bytes of
// 32.
constexpr int kDecodedFloats = 6;       // normal, position
constexpr int kBufferVertexBytes = 32;  // GL_T2F_N3F_V3F
constexpr int kBufferPositionOffset = 20;

bool validAnimation(const GLBone* bone, int index) {
    return bone && bone->animations && index >= 0 && index < bone->animationCount;
}

struct Quaternion {
    float w, x, y, z;
};

// The rotation whose matrix has the tag's axes as columns (R[row][col] = axis[col][row]).
Quaternion rotationOf(const GLTag& tag) {
    auto r = [&](int row, int col) { return tag.axis[col][row]; };
    Quaternion q;
    const float trace = r(0, 0) + r(1, 1) + r(2, 2);
    if (trace > 0) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {0.25f * s, (r(2, 1) - r(1, 2)) / s, (r(0, 2) - r(2, 0)) / s, (r(1, 0) - r(0, 1)) / s};
    } else if (r(0, 0) > r(1, 1) && r(0, 0) > r(2, 2)) {
        const float s = std::sqrt(1.0f + r(0, 0) - r(1, 1) - r(2, 2)) * 2.0f;
        q = {(r(2, 1) - r(1, 2)) / s, 0.25f * s, (r(0, 1) + r(1, 0)) / s, (r(0, 2) + r(2, 0)) / s};
    } else if (r(1, 1) > r(2, 2)) {
        const float s = std::sqrt(1.0f + r(1, 1) - r(0, 0) - r(2, 2)) * 2.0f;
        q = {(r(0, 2) - r(2, 0)) / s, (r(0, 1) + r(1, 0)) / s, 0.25f * s, (r(1, 2) + r(2, 1)) / s};
    } else {
        const float s = std::sqrt(1.0f + r(2, 2) - r(0, 0) - r(1, 1)) * 2.0f;
        q = {(r(1, 0) - r(0, 1)) / s, (r(0, 2) + r(2, 0)) / s, (r(1, 2) + r(2, 1)) / s, 0.25f * s};
    }
    return q;
}

// Not normalised again: near-equal rotations blend linearly.
Quaternion slerp(const Quaternion& q0, Quaternion q1, float t) {
    if (q0.w == q1.w && q0.x == q1.x && q0.y == q1.y && q0.z == q1.z) return q0;
    float d = q0.w * q1.w + q0.x * q1.x + q0.y * q1.y + q0.z * q1.z;
    // q and -q are the same rotation; turning one round makes the blend take the shorter way.
    if (d < 0) {
        q1 = {-q1.w, -q1.x, -q1.y, -q1.z};
        d = -d;
    }
    float w0 = 1.0f - t, w1 = t;
    // Here d is at most 0.9, so the sine is well above zero; a d rounded slightly over 1 takes the
    // linear weights and never reaches acos. At d = 0 and t = 0.5 both weights are about 0.707.
    // The linear blend is at its shortest, about 0.975, halfway at d = 0.9.
    if (!(1.0f - d < 0.1f)) {
        const float theta = std::acos(d), sine = std::sin(theta);
        w0 = std::sin((1.0f - t) * theta) / sine;
        w1 = std::sin(t * theta) / sine;
    }
    return {w0 * q0.w + w1 * q1.w, w0 * q0.x + w1 * q1.x, w0 * q0.y + w1 * q1.y, w0 * q0.z + w1 * q1.z};
}

// Fills a column-major matrix except elements 12 to 14, the translation, which the caller must
// set.
void rotationMatrix(const Quaternion& q, float* m) {
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    m[0] = 1 - 2 * (y * y + z * z), m[1] = 2 * (x * y + z * w), m[2] = 2 * (x * z - y * w);
    m[4] = 2 * (x * y - z * w), m[5] = 1 - 2 * (x * x + z * z), m[6] = 2 * (y * z + x * w);
    m[8] = 2 * (x * z + y * w), m[9] = 2 * (y * z - x * w), m[10] = 1 - 2 * (x * x + y * y);
    m[3] = m[7] = m[11] = 0;
    m[15] = 1;
}

// While a buffer is bound, GL reads the pointer argument as a byte offset into it.
const void* bufferOffset(uint64_t bytes) { return reinterpret_cast<const void*>(uintptr_t(bytes)); }

void releaseFrameBlendProgram() {
    // The global is cleared when the last reference goes, so the next buildVertexBuffer makes a
    // new program instead of using a dead one.
    if (gFrameBlendProgram && gFrameBlendProgram->release()) gFrameBlendProgram = nullptr;
}

// An upper limit of 0 means no limits at all, and a lower limit of 0 stands for -upper. The part
// of the turn that did not fit is returned: 50 + 20 with upper 60 stops at 60 and returns 10; -20
// - 25 with lower -30 stops at -30 and returns -15. When the angle already rests on its limit,
// changed stays false.
float clampTurn(float& angle, float delta, float upper, float lower, bool& changed) {
    float a = angle + delta, cut = 0.0f;
    if (upper != 0.0f) {
        if (a > upper) {
            cut = a - upper;
            a = upper;
        } else if (lower == 0.0f) {
            if (a < -upper) {
                cut = a + upper;
                a = -upper;
            }
        } else if (a < lower) {
            cut = a - lower;
            a = lower;
        }
    }
    changed = a != angle;
    angle = a;
    return cut;
}

}  // namespace

bool tagNamesMatch(const char* a, const char* b) {
    if (!a || !b) return false;
    // The first four characters are ignored when both names have that many, so "tag_head" matches
    // any other four characters followed by "head". But "tag_weapon" does not match "weapon",
    // because "weapon" is then compared with "on".
    if (std::strlen(a) >= 4 && std::strlen(b) >= 4) return std::strcmp(a + 4, b + 4) == 0;
    return std::strcmp(a, b) == 0;
}

// ---- life ------------------------------------------------------------------------

GLModel::GLModel(bool own) {
    // The normal table has to exist before decodeFrames or buildVertexBuffer looks anything up in
    // it.
    ensureNormalTable();
    if (own)
        createOwnScratch();
    else
        acquireSharedScratch();
}

GLModel::GLModel(const GLModel& o) : GLObject(), GLBasicMaterialOwner(o.material) {
    ensureNormalTable();
    if (o.ownScratch)
        createOwnScratch();
    else
        acquireSharedScratch();
    copyAnimation(o);
    // The bone is shared by reference, not duplicated.
    dmHold(bone, o.bone);
    if (bone && o.attachments && bone->tagCount > 0) {
        attachments = new GLObject*[bone->tagCount];
        // The pointers are copied, so both models hang the same objects on their tags.
        std::memcpy(attachments, o.attachments, sizeof(GLObject*) * size_t(bone->tagCount));
    }
    translucent = o.translucent;
    boundingRadius = o.boundingRadius;
    scale = o.scale;
}

GLModel::~GLModel() {
    releaseVertexBuffer();
    releaseScratch();
    dmRelease(bone);
    // Frees the array alone: the attached objects are not owned and stay alive.
    delete[] attachments;
}

void GLModel::createOwnScratch() {
    if (!ownScratch) ownScratch = (new DMCache(1024))->acquire();
}

// Each model without its own scratch holds one reference to the shared one, which is made for the
// first of them.
void GLModel::acquireSharedScratch() {
    if (!gModelScratch) gModelScratch = new DMCache(1024);
    gModelScratch->acquire();
}

DMCache* GLModel::scratch() const { return ownScratch ? ownScratch : gModelScratch; }

void GLModel::releaseScratch() {
    if (ownScratch) {
        dmRelease(ownScratch);
    } else if (gModelScratch && gModelScratch->release()) {
        gModelScratch = nullptr;
    }
}

// A model with a vertex buffer also holds one reference to the blend program; the two are taken
// together in buildVertexBuffer and given back together here.
void GLModel::releaseVertexBuffer() {
    if (!vertexBuffer) return;
    dmRelease(vertexBuffer);
    releaseFrameBlendProgram();
}

void GLModel::setBone(GLBone* newBone) {
    // Sized first: when that fails the model keeps what it had.
    GLObject** fresh = newBone && newBone->tagCount > 0 ? new GLObject*[newBone->tagCount]() : nullptr;
    // The buffer holds the frames of the old bone, so it must not survive the change. It has to be
    // built again for the new one.
    releaseVertexBuffer();
    dmHold(bone, newBone);
    // Attachments are dropped with the old tags, since their indices mean nothing in another bone.
    delete[] attachments;
    attachments = fresh;
    // What the private scratch holds was decoded from the old bone, and a shadow must not use it.
    ownScratchFilled = 0;
    if (bone && bone->frameCount == 1) currentFrame = nextFrame = 0;
}

// A radius already set is returned unchanged. Otherwise the largest distance on each axis is found
// over all frames, and the radius reaches the corner of that box. It can be too large but not too
// small: extents of 3, 4 and 0 after scaling give 5, even if no vertex lies there.
float GLModel::computeRadius() {
    if (boundingRadius != 0.0f || !bone) return boundingRadius;
    int mx = 0, my = 0, mz = 0;
    for (int s = 0; s < bone->surfaceCount; ++s) {
        const GLBoneSurface& surface = bone->surfaces[s];
        const int64_t n = int64_t(bone->frameCount) * surface.vertexCount;
        for (int64_t v = 0; v < n; ++v) {
            const GLPackedVertex& p = surface.frameVertices[v];
            mx = std::max(mx, std::abs(int(p.x)));
            my = std::max(my, std::abs(int(p.y)));
            mz = std::max(mz, std::abs(int(p.z)));
        }
    }
    const float x = float(mx) * scale, y = float(my) * scale, z = float(mz) * scale;
    boundingRadius = std::sqrt(x * x + y * y + z * z);
    return boundingRadius;
}

// Frame numbers go through here before they index anything, so the fields themselves may hold a
// number outside the bone.
int GLModel::shownFrame(int frame) const { return frameInside(frame, bone ? bone->frameCount : 0); }

// ---- animation ---------------------------------------------------------------------

void GLModel::startAnimation(int index, bool reversed) {
    // A bad index is ignored, and an animation already running goes on.
    if (!validAnimation(bone, index)) return;
    GLAnimationSteps(bone->animations[index], bone->frameCount, reversed).start(*this, index, reversed);
}

void GLModel::advanceAnimation() {
    if (animation < 0) return;
    if (!validAnimation(bone, animation)) {
        animation = -1;  // the table was replaced by a shorter one
        return;
    }
    GLAnimationSteps(bone->animations[animation], bone->frameCount, reverse != 0).advance(*this);
}

// ---- tags --------------------------------------------------------------------------

int GLModel::tagIndex(const char* tagName) const {
    // The first matching tag wins when several names are equal after their first four characters.
    for (int i = 0; bone && i < bone->tagCount; ++i)
        if (tagNamesMatch(bone->tagNames[i], tagName)) return i;
    return -1;
}

// Stores a plain pointer: the object has to outlive the attachment or be detached by attaching
// null. An unknown tag name does nothing.
void GLModel::attach(const char* tagName, GLObject* object) {
    const int i = tagIndex(tagName);
    if (i >= 0 && attachments) attachments[i] = object;
}

void GLModel::tagTransform(int i, M3tMatrixf& out) const {
    // Identity is the answer for a missing bone or a bad index, so callers can multiply by the
    // result without a test.
    out = M3tMatrixf();
    if (!bone || i < 0 || i >= bone->tagCount || bone->frameCount <= 0) return;
    const int a = shownFrame(currentFrame), b = shownFrame(nextFrame);
    const GLTag& from = bone->tag(a, i);
    // With one frame to show, the tag's own matrix is used and the detour through quaternions is
    // saved.
    if (a == b) {
        from.toMatrix(out);
        return;
    }
    const GLTag& to = bone->tag(b, i);
    rotationMatrix(slerp(rotationOf(from), rotationOf(to), fraction), out.m);
    // Origins blend in a straight line: from 8 to 16 at fraction 0.25 gives 10.
    for (int k = 0; k < 3; ++k) out.m[12 + k] = from.origin[k] + (to.origin[k] - from.origin[k]) * fraction;
}

// On entry the matrix places the parent, on success it places the tag, and on failure it is as it
// was on entry. The search goes depth first in tag order: an object on tag 0 is searched through
// before the name of tag 1 is looked at.
bool GLModel::findTag(const char* tagName, M3tMatrixf& matrix) {
    if (!tagName) return false;
    const M3tMatrixf entry(matrix);
    if (turned()) matrix.setProduct(*this, matrix);
    for (int i = 0; bone && i < bone->tagCount; ++i) {
        const bool match = tagNamesMatch(bone->tagNames[i], tagName);
        GLObject* object = attachments ? attachments[i] : nullptr;
        if (!match && !object) continue;
        M3tMatrixf tag;
        tagTransform(i, tag);
        const M3tMatrixf saved(matrix);
        matrix.setProduct(tag, matrix);
        // The order protects a match on an empty tag: object may be null then and is not touched.
        if (match || object->findTag(tagName, matrix)) return true;
        // Takes this tag's step back before the next one is tried.
        matrix = saved;
    }
    matrix = entry;
    return false;
}

// ---- drawing -------------------------------------------------------------------------

void GLModel::draw(GLCamera* camera) {
    pushPlacing();
    drawSurfaces(camera);
    glPopMatrix();
}

void GLModel::drawAttached(GLCamera* camera) {
    glPushMatrix();
    // Just the turn is applied, since the parent has already put the tag's matrix on the stack.
    if (turned()) glMultMatrixf(m);
    drawSurfaces(camera);
    for (int i = 0; bone && attachments && i < bone->tagCount; ++i) {
        if (!attachments[i]) continue;
        // Whatever else hangs here draws as outside a run.
        const GLDrawRun::Outside outside(camera, !dynamic_cast<GLModel*>(attachments[i]));
        M3tMatrixf tag;
        tagTransform(i, tag);
        glPushMatrix();
        glMultMatrixf(tag.m);
        // An attached model repeats this for its own tags, so chains of any depth are drawn. The
        // push and pop around it keep one tag's matrix from reaching the next.
        attachments[i]->drawAttached(camera);
        glPopMatrix();
    }
    glPopMatrix();
}

void GLModel::drawSurfaces(GLCamera* camera) {
    GLDrawRun* run = camera ? camera->drawRun : nullptr;
    // The short way needs arrays from the processor and a single opaque pass; a vertex buffer or
    // translucency changes state that the run does not manage here.
    if (run && !vertexBuffer && !translucent && GLDrawRun::binds(material)) {
        // One pass of a plain material: the same pixels as drawSurfacePasses gives.
        run->turnCullFace();
        run->bindMaterial(*material);
        // Set just for this call, so that drawArrays knows the run manages the client arrays. It
        // must be null again before a draw outside the run.
        run_ = run;
        drawInterpolated(false);
        run_ = nullptr;
        return;
    }
    // The passes below set GL state directly, so the run has to step aside first.
    if (run) run->suspend();
    drawSurfacePasses(material, translucent != 0, [this](bool reuse) { drawInterpolated(reuse); });
}

// Works through a callback so that it does not depend on how the geometry is stored. The callback
// is given false on the first pass and true on later ones, when the vertices just decoded can be
// drawn again.
void drawSurfacePasses(GLBasicMaterial* material, bool translucent,
                       const std::function<void(bool reuse)>& drawInterpolated) {
    GLint cull = GL_BACK;
    glGetIntegerv(GL_CULL_FACE_MODE, &cull);
    // The models are wound the other way round.
    glCullFace(cull == GL_BACK ? GL_FRONT : GL_BACK);
    GLMaterial* rich = dynamic_cast<GLMaterial*>(material);
    // With a reflection the surface is drawn once as usual, and the reflection is then added on
    // top of it. The translucent flag has no effect in this branch.
    if (rich && rich->environmentTexture && rich->reflectivity > 0) {
        rich->bind();
        drawInterpolated(false);
        rich->unbind();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        if (!rich->secondTexture) {
            rich->beginReflection();
            drawInterpolated(true);
            // With two texture units, the second texture dims the reflection within the same added
            // pass.
            rich->endReflection();
        } else if (gHasTextureEnvAdd && gHasMultitexture && ext::glActiveTextureARB) {
            rich->beginReflection();
            ext::glActiveTextureARB(GL_TEXTURE1_ARB);
            glEnable(GL_TEXTURE_2D);
            rich->secondTexture->bind();
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            ext::glActiveTextureARB(GL_TEXTURE0_ARB);
            drawInterpolated(true);
            ext::glActiveTextureARB(GL_TEXTURE1_ARB);
            glDisable(GL_TEXTURE_2D);
            ext::glActiveTextureARB(GL_TEXTURE0_ARB);
            rich->endReflection();
        } else {
            rich->beginReflection();
            drawInterpolated(true);
            rich->endReflection();
            // Without them, a further pass multiplies what is already on screen by the second
            // texture.
            glBlendFunc(GL_DST_COLOR, GL_ZERO);
            rich->secondTexture->bind();
            drawInterpolated(true);
        }
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_BLEND);
    } else {
        if (translucent) {
            // Both sides are shown, and depth is not written, so that something drawn later behind
            // this surface is not hidden by it.
            glDisable(GL_CULL_FACE);
            glDepthMask(GL_FALSE);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        material->bind();
        drawInterpolated(false);
        material->unbind();
        if (translucent) {
            glEnable(GL_CULL_FACE);
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
    }
    glCullFace(cull == GL_BACK ? GL_BACK : GL_FRONT);
}

// The result points into the scratch and lasts until the next decode there, which may be another
// model's. Null means nothing can be drawn: no bone, no vertices or too many bytes.
float* GLModel::decodeFrames(int a, int b, float t, bool positionsOnly) {
    if (!bone || bone->frameCount <= 0) return nullptr;
    const int64_t vertices = bone->verticesPerFrame();
    const uint64_t bytes = uint64_t(vertices) * kDecodedFloats * sizeof(float);
    DMCache* cache = scratch();
    if (vertices <= 0 || bytes > UINT32_MAX || !cache) return nullptr;
    // The scratch grows and is not shrunk here. 1000 vertices need 24000 bytes, and data is read
    // after the resize because the block may have moved.
    if (cache->size < bytes) cache->resize(uint32_t(bytes), false);
    float* out = reinterpret_cast<float*>(cache->data);
    a = shownFrame(a);
    b = shownFrame(b);
    const bool blend = a != b;
    float* o = out;
    for (int s = 0; s < bone->surfaceCount; ++s) {
        const GLBoneSurface& surface = bone->surfaces[s];
        const int n = surface.vertexCount;
        // Frames follow one another within a surface, so frame 3 of a surface with 100 vertices
        // starts at element 300.
        const GLPackedVertex* va = surface.frameVertices + int64_t(a) * n;
        const GLPackedVertex* vb = surface.frameVertices + int64_t(b) * n;
        for (int v = 0; v < n; ++v, o += kDecodedFloats) {
            const float pa[3] = {va[v].x * scale, va[v].y * scale, va[v].z * scale};
            if (!blend) {
                o[3] = pa[0], o[4] = pa[1], o[5] = pa[2];
            } else {
                const float pb[3] = {vb[v].x * scale, vb[v].y * scale, vb[v].z * scale};
                for (int k = 0; k < 3; ++k) o[3 + k] = pa[k] + (pb[k] - pa[k]) * t;
            }
            // The normal slots then keep whatever was there before, which is why such a decode
            // does not count as filled below.
            if (positionsOnly) continue;
            // The two bytes of a packed normal form one table index: 1 and 2 give 258.
            const float* na = gNormalTable[va[v].normal[0] * 256 + va[v].normal[1]];
            if (!blend) {
                o[0] = na[0], o[1] = na[1], o[2] = na[2];
            } else {
                const float* nb = gNormalTable[vb[v].normal[0] * 256 + vb[v].normal[1]];
                // Blended normals are not brought back to unit length.
                for (int k = 0; k < 3; ++k) o[k] = na[k] + (nb[k] - na[k]) * t;
            }
        }
    }
    // Marks a complete decode in the private scratch; the shadow may then use those positions
    // without decoding again.
    if (cache == ownScratch) ownScratchFilled = !positionsOnly;
    return out;
}

void GLModel::drawArrays(const float* vertices, bool withTexCoords) {
    if (!vertices || !bone) return;
    const bool secondUnit = withTexCoords && gHasMultitexture && ext::glClientActiveTextureARB;
    // Shadows pass no texture coordinates and so never take the way through the run.
    if (run_ && withTexCoords) {
        drawArraysInRun(vertices, secondUnit);
        return;
    }
    int64_t first = 0;
    for (int s = 0; s < bone->surfaceCount; ++s) {
        const GLBoneSurface& surface = bone->surfaces[s];
        const float* v = vertices + first * kDecodedFloats;
        // Advanced before the skip, so a surface without triangles still moves the start of the
        // next one. After 100 vertices the next surface begins at float 600.
        first += surface.vertexCount;
        if (surface.vertexCount <= 0 || surface.triangleCount <= 0) continue;
        // The second unit gets the same coordinates as the first. Unit 0 is made active again at
        // once, because the calls that follow are meant for it.
        if (secondUnit) {
            ext::glClientActiveTextureARB(GL_TEXTURE1_ARB);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 0, surface.texCoords);
            ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
        }
        if (withTexCoords) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 0, surface.texCoords);
            glEnableClientState(GL_NORMAL_ARRAY);
            glNormalPointer(GL_FLOAT, kDecodedFloats * sizeof(float), v);
        }
        glEnableClientState(GL_VERTEX_ARRAY);
        // Normals and positions share a stride of 24 bytes, and the position starts three floats
        // in.
        glVertexPointer(3, GL_FLOAT, kDecodedFloats * sizeof(float), v + 3);
        glDrawElements(GL_TRIANGLES, 3 * surface.triangleCount, GL_UNSIGNED_INT, surface.triangles);
        glDisableClientState(GL_VERTEX_ARRAY);
        if (withTexCoords) {
            glDisableClientState(GL_NORMAL_ARRAY);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        if (secondUnit) {
            ext::glClientActiveTextureARB(GL_TEXTURE1_ARB);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
        }
    }
}

void GLModel::drawArraysInRun(const float* vertices, bool secondUnit) {
    // The run switches the arrays on, so the loop sets pointers and leaves the switches alone;
    // this is the difference from drawArrays.
    run_->useArrays(secondUnit);
    int64_t first = 0;
    for (int s = 0; s < bone->surfaceCount; ++s) {
        const GLBoneSurface& surface = bone->surfaces[s];
        const float* v = vertices + first * kDecodedFloats;
        first += surface.vertexCount;
        if (surface.vertexCount <= 0 || surface.triangleCount <= 0) continue;
        if (secondUnit) {
            ext::glClientActiveTextureARB(GL_TEXTURE1_ARB);
            glTexCoordPointer(2, GL_FLOAT, 0, surface.texCoords);
            ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
        }
        glTexCoordPointer(2, GL_FLOAT, 0, surface.texCoords);
        glNormalPointer(GL_FLOAT, kDecodedFloats * sizeof(float), v);
        glVertexPointer(3, GL_FLOAT, kDecodedFloats * sizeof(float), v + 3);
        glDrawElements(GL_TRIANGLES, 3 * surface.triangleCount, GL_UNSIGNED_INT, surface.triangles);
    }
}

// A negative blendTo draws one frame with fixed functions. Otherwise the positions of the second
// frame enter the vertex program as its colour array, while normals and texture coordinates come
// from the first frame alone.
void GLModel::drawVertexBuffer(int frame, int blendTo) {
    const bool blend = blendTo >= 0 && gFrameBlendProgram;
    if (blend) {
        glEnable(GL_VERTEX_PROGRAM_ARB);
        ext::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, gFrameBlendProgram->name);
        ext::glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, fraction, fraction, fraction, 1.0f);
        // The program cannot see these switches: without them a blended frame
        // would be lit otherwise than the unblended frames around it.
        GLfloat colour[4] = {1, 1, 1, 1};
        glGetFloatv(GL_CURRENT_COLOR, colour);
        // The switches are sent inverted: 1 means that the light, or lighting as a whole, is off.
        ext::glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 1, glIsEnabled(GL_LIGHT0) ? 0.0f : 1.0f,
                                          glIsEnabled(GL_LIGHTING) ? 0.0f : 1.0f, 0.0f, 0.0f);
        ext::glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 2, colour[0], colour[1], colour[2], colour[3]);
    }
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, vertexBuffer->name);
    uint64_t block = 0;
    for (int s = 0; s < bone->surfaceCount; ++s) {
        const GLBoneSurface& surface = bone->surfaces[s];
        // One frame of one surface. With 100 vertices and 10 frames a slice is 3200 bytes, frame 3
        // starts at 9600 and the next surface at 32000.
        const uint64_t slice = uint64_t(surface.vertexCount) * kBufferVertexBytes;
        if (surface.vertexCount > 0 && surface.triangleCount > 0) {
            glInterleavedArrays(GL_T2F_N3F_V3F, 0, bufferOffset(block + uint64_t(frame) * slice));
            if (blend) {
                // After the interleaved arrays, which switch the colour array off.
                glEnableClientState(GL_COLOR_ARRAY);
                glColorPointer(3, GL_FLOAT, kBufferVertexBytes,
                               bufferOffset(block + uint64_t(blendTo) * slice + kBufferPositionOffset));
            }
            glDrawElements(GL_TRIANGLES, 3 * surface.triangleCount, GL_UNSIGNED_INT, surface.triangles);
        }
        block += uint64_t(bone->frameCount) * slice;
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    // Left bound, the buffer would make later draws from plain memory read their pointers as
    // offsets.
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    if (blend) {
        ext::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
        glDisable(GL_VERTEX_PROGRAM_ARB);
    }
}

void GLModel::drawFrame(bool reuse) {
    if (!bone) return;
    const int f = shownFrame(currentFrame);
    if (vertexBuffer) {
        drawVertexBuffer(f, -1);
        return;
    }
    DMCache* cache = scratch();
    // The size test shows that the data would fit, not whose it is. The caller may pass reuse just
    // after a decode of this model at the same frames.
    const bool held = reuse && cache && cache->size >= uint64_t(bone->verticesPerFrame()) * kDecodedFloats * 4;
    drawArrays(held ? reinterpret_cast<float*>(cache->data) : decodeFrames(f, f, 0.0f, false), true);
}

void GLModel::drawInterpolated(bool reuse) {
    if (!bone) return;
    const int a = shownFrame(currentFrame), b = shownFrame(nextFrame);
    // Frames that turn out equal need no blending, whatever the fraction is.
    if (a == b) {
        drawFrame(reuse);
        return;
    }
    if (vertexBuffer) {
        drawVertexBuffer(a, b);
        return;
    }
    DMCache* cache = scratch();
    const bool held = reuse && cache && cache->size >= uint64_t(bone->verticesPerFrame()) * kDecodedFloats * 4;
    drawArrays(held ? reinterpret_cast<float*>(cache->data) : decodeFrames(a, b, fraction, false), true);
}

void GLModel::buildVertexBuffer() {
    if (vertexBuffer || !bone || !gHasVertexBufferObject || !gHasVertexProgram) return;
    const uint64_t vertices = uint64_t(bone->verticesPerFrame()) * uint64_t(bone->frameCount);
    const uint64_t bytes = vertices * kBufferVertexBytes;
    // The size is passed on as an int, so a larger model keeps being decoded for each draw.
    if (vertices == 0 || bytes > uint64_t(INT32_MAX)) return;  // stays on the processor

    if (!gFrameBlendProgram) gFrameBlendProgram = new GLVertexProgram(gFrameBlendProgramText);
    // The reference is taken before the program is tested, so that the failure path can release it
    // and also remove a program nobody else uses.
    gFrameBlendProgram->acquire();
    float* data = gFrameBlendProgram->name ? new (std::nothrow) float[vertices * 8] : nullptr;
    if (!data) {  // a program that does not compile cannot blend: draw on the processor
        releaseFrameBlendProgram();
        return;
    }
    // Written surface by surface, and frame by frame within each, which is the order
    // drawVertexBuffer computes its offsets for. Texture coordinates are repeated for each frame
    // because one layout serves all of them. Positions are stored with the scale of this moment.
    float* o = data;
    for (int s = 0; s < bone->surfaceCount; ++s) {
        const GLBoneSurface& surface = bone->surfaces[s];
        const GLPackedVertex* p = surface.frameVertices;
        for (int f = 0; f < bone->frameCount; ++f)
            for (int v = 0; v < surface.vertexCount; ++v, ++p, o += 8) {
                const float* n = gNormalTable[p->normal[0] * 256 + p->normal[1]];
                o[0] = surface.texCoords[2 * v], o[1] = surface.texCoords[2 * v + 1];
                o[2] = n[0], o[3] = n[1], o[4] = n[2];
                o[5] = p->x * scale, o[6] = p->y * scale, o[7] = p->z * scale;
            }
    }
    GLVertexBuffer* buffer = new GLVertexBuffer(int(bytes), data);
    delete[] data;
    // Without a buffer name, both the object and the program reference are given back and the
    // model goes on drawing from memory.
    if (!buffer->name) {
        buffer->destroy();
        releaseFrameBlendProgram();
        return;
    }
    dmHold(vertexBuffer, buffer);
}

void GLModel::drawShadowGeometry() {
    if (!bone) return;
    glCullFace(GL_FRONT);
    const int a = shownFrame(currentFrame), b = shownFrame(nextFrame);
    // The buffer serves an unblended frame here, using its positions alone. Between two frames the
    // positions are decoded instead of bringing in the vertex program.
    if (a == b && vertexBuffer) {
        ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, vertexBuffer->name);
        glEnableClientState(GL_VERTEX_ARRAY);
        uint64_t block = 0;
        for (int s = 0; s < bone->surfaceCount; ++s) {
            const GLBoneSurface& surface = bone->surfaces[s];
            const uint64_t slice = uint64_t(surface.vertexCount) * kBufferVertexBytes;
            if (surface.vertexCount > 0 && surface.triangleCount > 0) {
                glVertexPointer(3, GL_FLOAT, kBufferVertexBytes,
                                bufferOffset(block + uint64_t(a) * slice + kBufferPositionOffset));
                glDrawElements(GL_TRIANGLES, 3 * surface.triangleCount, GL_UNSIGNED_INT, surface.triangles);
            }
            block += uint64_t(bone->frameCount) * slice;
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    } else {
        // A model with a scratch of its own shadows what its last draw left there.
        const bool held = ownScratch && ownScratchFilled &&
                          ownScratch->size >= uint64_t(bone->verticesPerFrame()) * kDecodedFloats * 4;
        // A fresh decode here leaves out the normals, which a shadow does not need.
        drawArrays(held ? reinterpret_cast<float*>(ownScratch->data) : decodeFrames(a, b, fraction, true), false);
    }
    glCullFace(GL_BACK);
}

void GLModel::drawShadowAttached(int mode, const M3tVectorf& light, GLShadowedDelegate* receiver,
                                 const M3tMatrixf* parent) {
    glPushMatrix();
    if (turned()) glMultMatrixf(m);
    drawShadow(mode, light, receiver, parent);
    glPopMatrix();
    const M3tMatrixf placed = worldMatrix(parent);
    for (int i = 0; bone && attachments && i < bone->tagCount; ++i) {
        if (!attachments[i]) continue;
        M3tMatrixf tag, below;
        tagTransform(i, tag);
        // This product is handed down as the parent, so objects hanging further below are placed
        // through the whole chain.
        below.setProduct(tag, placed);
        glPushMatrix();
        glMultMatrixf(tag.m);
        attachments[i]->drawShadowAttached(mode, light, receiver, &below);
        glPopMatrix();
    }
}

// ---- turning ---------------------------------------------------------------------------

float GLModel::turnY(float delta, float upper, float lower) {
    bool changed = false;
    const float cut = clampTurn(turnAboutY, delta, upper, lower, changed);
    if (changed) updateTurnMatrix();
    return cut;
}

float GLModel::turnZ(float delta, float upper, float lower) {
    bool changed = false;
    const float cut = clampTurn(turnAboutZ, delta, upper, lower, changed);
    if (changed) updateTurnMatrix();
    return cut;
}

// Builds the matrix anew from the two stored angles, so rounding does not pile up over many small
// turns. It replaces the whole matrix and leaves no translation in it.
void GLModel::updateTurnMatrix() {
    M3tMatrixf turn;
    turn.setProduct(M3tRotationY<float>(turnAboutY), M3tRotationZ<float>(turnAboutZ));
    turn.m[12] = turn.m[13] = turn.m[14] = 0.0f;
    copyFrom(turn);
}

// Packed vertices stay as they are and take the new scale when next decoded. Tag origins are
// stored already scaled, so they are multiplied in the bone, and the radius is multiplied because
// computeRadius keeps one that is set.
void GLModel::rescale(float factor) {
    scale *= factor;
    boundingRadius *= factor;
    for (int i = 0; bone && i < bone->tagTransformCount; ++i)
        for (float& c : bone->tagTransforms[i].origin) c *= factor;
}
