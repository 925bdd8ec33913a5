/*
 * Draws flat textured quads with fixed-function OpenGL, one by one or as sorted batches. A single
 * sprite pushes a matrix, sets its drawing state, computes four corners of texture and position,
 * then undoes the state. Animated kinds wrap that in begin and end, which shift the texture matrix
 * to the cell for gElapsedTime. The batches give their entries distance keys in each draw, sort
 * them and draw in that order. Afterwards state goes to fixed values, not to what was found:
 * culling and depth writes on, blending and alpha test off.
 */
#include "world/GLSprite.h"

#include <cmath>
#include <utility>

#include "core/GLCamera.h"
#include "core/GLFrame.h"
#include "core/GLHeaders.h"
#include "core/GLRenderer.h"
#include "platform/Random.h"

namespace {

// Alpha blending and testing, without depth writes, for translucent objects.
void beginTranslucent(bool on) {
    if (!on) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_ALPHA_TEST);
    glDepthMask(GL_FALSE);
}

void endTranslucent(bool on) {
    if (!on) return;
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDepthMask(GL_TRUE);
}

// glInterleavedArrays enables client arrays and leaves them enabled, so they are switched off here
// before other code draws with its own.
void disableArrays() {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void setCorner(float* c, float s, float t, const M3tVectorf& p) {
    c[0] = s, c[1] = t, c[2] = p.x, c[3] = p.y, c[4] = p.z;
}

// Stays in 0 to just under 1 for negative values too: -0.25 gives 0.75. A tiny negative such as
// -1e-9 rounds to exactly 1 in float, which becomes 0.
float fraction(float v) {
    const float f = v - std::floor(v);
    return f < 1 ? f : 0;
}

// The matrix is column-major, so axis c starts at element 4 * c. Callers span camera-facing quads
// with axes 0 and 1 and use 2 as the viewing direction.
M3tVectorf column(const GLCamera* camera, int c) {
    return M3tVectorf(camera->m[4 * c], camera->m[4 * c + 1], camera->m[4 * c + 2]);
}

}  // namespace

// ---- animation ------------------------------------------------------------------

GLSpriteAnimation::GLSpriteAnimation(float period, int n)
    : rate(period > 0 ? 1 / period : 0), gridSize(n < 1 ? 1 : n), cellSize(1.0f / float(gridSize)) {}

// With a grid of 2 and a period of 4, a clock of 3 gives the fraction 0.75, so k = 3: column 1,
// row 1, a shift of (0.5, 0.5). A rate of 0 still pushes a matrix, so end is due then too.
bool GLSpriteAnimation::begin() {
    if (!playing) return false;
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    const int64_t n = gridSize, cells = n * n;
    int64_t k = int64_t(double(fraction(gElapsedTime * rate)) * double(cells));
    if (k >= cells) k = cells - 1;
    glTranslatef(float(k % n) * cellSize, float(k / n) * cellSize, 0);
    // The draw methods push and move whichever matrix is current, so modelview must be selected
    // again.
    glMatrixMode(GL_MODELVIEW);
    return true;
}

void GLSpriteAnimation::end() {
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// ---- single sprites -------------------------------------------------------------

GLSprite::GLSprite(float width, float height, GLBasicMaterial* material, float as0, float at0, float as1, float at1)
    : GLBasicMaterialOwner(material), s0(as0), t0(at0), s1(as1), t1(at1) {
    setSize(width, height);
}

GLSprite::GLSprite(GLBasicMaterial* material) : GLBasicMaterialOwner(material) {}

// Hides the GLSpriteRect version, which would leave boundingRadius stale. The radius is half the
// diagonal: 6 by 8 gives halves 3 and 4, radius 5.
void GLSprite::setSize(float width, float height) {
    GLSpriteRect::setSize(width, height);
    boundingRadius = std::sqrt(halfWidth * halfWidth + halfHeight * halfHeight);
}

void GLSprite::beginQuads() {
    glDisable(GL_CULL_FACE);
    beginTranslucent(translucent);
    material->bind();
}

void GLSprite::endQuads() {
    disableArrays();
    material->unbind();
    endTranslucent(translucent);
    glEnable(GL_CULL_FACE);
}

// The format has no normals or colours, so the current normal and colour apply to all four
// corners.
void GLSprite::drawQuad(const float corners[4][5]) {
    glInterleavedArrays(GL_T2F_V3F, 0, corners);
    glDrawArrays(GL_QUADS, 0, 4);
}

// Takes only the translation from m, so the object's rotation cannot tilt corners built from
// camera axes. The caller must pop the matrix.
void GLSprite::pushAtPosition() const {
    glPushMatrix();
    glTranslatef(m[12], m[13], m[14]);
}

void GLSprite::frontCorners(GLCamera* camera, float c[4][5]) const {
    const M3tVectorf r = column(camera, 0) * halfWidth, u = column(camera, 1) * halfHeight;
    setCorner(c[0], s1, t0, r * -1 - u);
    setCorner(c[1], s1, t1, u - r);
    setCorner(c[2], s0, t1, r + u);
    setCorner(c[3], s0, t0, r - u);
}

// r is the heading turned by a quarter in the x-z plane and u is vertical, so the quad stays
// upright however the camera pitches. A heading of (0, -1) gives r = (halfWidth, 0, 0).
void GLSprite::billboardCorners(GLCamera* camera, float c[4][5]) const {
    const float hx = camera->heading[0], hz = camera->heading[1];
    const M3tVectorf r = M3tVectorf(-hz, 0, hx) * halfWidth, u(0, halfHeight, 0);
    setCorner(c[0], s0, t0, r * -1 - u);
    setCorner(c[1], s0, t1, u - r);
    setCorner(c[2], s1, t1, r + u);
    setCorner(c[3], s1, t0, r - u);
}

void GLSprite::draw(GLCamera*) {
    glPushMatrix();
    glMultMatrixf(m);
    // The plane can be seen from behind, where two-sided lighting uses the reversed normal.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glNormal3f(0, 0, -1);
    beginQuads();
    float c[4][5];
    setCorner(c[0], s1, t0, M3tVectorf(-halfWidth, -halfHeight, 0));
    setCorner(c[1], s1, t1, M3tVectorf(-halfWidth, halfHeight, 0));
    setCorner(c[2], s0, t1, M3tVectorf(halfWidth, halfHeight, 0));
    setCorner(c[3], s0, t0, M3tVectorf(halfWidth, -halfHeight, 0));
    drawQuad(c);
    endQuads();
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    glPopMatrix();
}

GLAnimatedSprite::GLAnimatedSprite(float width, float height, float period, int n, GLBasicMaterial* material)
    : GLSprite(width, height, material, 0, 0, 1, 1), GLSpriteAnimation(period, n) {
    // cellSize exists only once the GLSpriteAnimation base is built, which comes after GLSprite,
    // so the rectangle is cut down to cell 0 here instead of in the initialiser.
    s1 = t1 = cellSize;
}

GLAnimatedSprite::GLAnimatedSprite(float period, int n, GLBasicMaterial* material)
    : GLSprite(material), GLSpriteAnimation(period, n) {
    s1 = t1 = cellSize;
}

// Keeps begin's answer for the second test, so that the matrix push and pop stay paired.
void GLAnimatedSprite::draw(GLCamera* camera) {
    const bool moved = begin();
    GLSprite::draw(camera);
    if (moved) end();
}

void GLFrontSprite::draw(GLCamera* camera) {
    pushAtPosition();
    const M3tVectorf view = column(camera, 2);
    glNormal3f(-view.x, -view.y, -view.z);
    beginQuads();
    float c[4][5];
    frontCorners(camera, c);
    drawQuad(c);
    endQuads();
    glPopMatrix();
}

GLFrontAnimatedSprite::GLFrontAnimatedSprite(float width, float height, float period, int n, GLBasicMaterial* material)
    : GLFrontSprite(width, height, material, 0, 0, 1, 1), GLSpriteAnimation(period, n) {
    s1 = t1 = cellSize;
}

void GLFrontAnimatedSprite::draw(GLCamera* camera) {
    const bool moved = begin();
    GLFrontSprite::draw(camera);
    if (moved) end();
}

GLFrontProgrammedSprite::GLFrontProgrammedSprite(float width, float height, GLProgram* p, GLBasicMaterial* material)
    : GLFrontSprite(width, height, material, 0, 0, 1, 1) {
    if (p) program = p->acquire();
}

GLFrontProgrammedSprite::~GLFrontProgrammedSprite() { dmRelease(program); }

// Without a named program or the driver's support, the quad is drawn with the material alone.
// beginQuads is not used, so translucent sets no blending here. bound is kept so that the disable
// matches the enable.
void GLFrontProgrammedSprite::draw(GLCamera* camera) {
    const bool bound = program && program->name && gHasFragmentProgram && ext::glBindProgramARB;
    if (bound) {
        glEnable(program->target);
        ext::glBindProgramARB(program->target, program->name);
    }
    pushAtPosition();
    glDisable(GL_CULL_FACE);
    material->bind();
    float c[4][5];
    frontCorners(camera, c);
    drawQuad(c);
    disableArrays();
    material->unbind();
    glEnable(GL_CULL_FACE);
    glPopMatrix();
    if (bound) glDisable(program->target);
}

void GLBillboard::draw(GLCamera* camera) { drawBillboard(camera, -1); }

void GLBillboard::drawBillboard(GLCamera* camera, float alpha) {
    pushAtPosition();
    glNormal3f(-camera->heading[0], 0, -camera->heading[1]);
    beginQuads();
    // A lit material ignores alpha, so a lit fading billboard keeps its look up to fadeEnd and
    // then vanishes. The colour is set after the material is bound, to be current at the draw
    // call.
    if (alpha >= 0 && !material->lit) {
        const float* e = material->emission;
        glColor4f(e[0], e[1], e[2], alpha);
    }
    float c[4][5];
    billboardCorners(camera, c);
    drawQuad(c);
    endQuads();
    glPopMatrix();
}

// With a fade from 100 to 200, a distance of 150 gives 1 - 50 * 0.01 = 0.5, and 200 gives -1.
// Testing the end first makes equal start and end a hard cut, with the infinite inverseSpan left
// unused.
float GLFade::alphaAt(float d) const {
    if (d >= fadeEnd) return -1;
    return d > fadeStart ? 1 - (d - fadeStart) * inverseSpan : 1;
}

void GLFadingBillboard::draw(GLCamera* camera) {
    const float alpha = alphaAt(viewDistance);
    if (alpha >= 0) drawBillboard(camera, alpha);
}

GLAnimatedBillboard::GLAnimatedBillboard(float width, float height, float period, int n, GLBasicMaterial* material)
    : GLBillboard(width, height, material, 0, 0, 1, 1), GLSpriteAnimation(period, n) {
    s1 = t1 = cellSize;
}

void GLAnimatedBillboard::draw(GLCamera* camera) {
    const bool moved = begin();
    GLBillboard::draw(camera);
    if (moved) end();
}

void GLAxisAligned::draw(GLCamera* camera) { drawCrossed(camera, 1); }

// Only the position is applied, so the quads stay in the x-y and y-z planes whatever the object's
// rotation. Lit, both go out in one call and alpha is ignored; unlit, each has its own colour and
// call.
void GLAxisAligned::drawCrossed(GLCamera* camera, float alpha) {
    pushAtPosition();
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    beginQuads();
    const float hw = halfWidth, hh = halfHeight;
    const M3tVectorf across[4] = {{-hw, -hh, 0}, {-hw, hh, 0}, {hw, hh, 0}, {hw, -hh, 0}};
    const M3tVectorf along[4] = {{0, -hh, -hw}, {0, hh, -hw}, {0, hh, hw}, {0, -hh, hw}};
    const float st[4][2] = {{s0, t0}, {s0, t1}, {s1, t1}, {s1, t0}};
    if (material->lit) {
        float v[8][8];  // T2F_N3F_V3F
        for (int i = 0; i < 8; ++i) {
            const M3tVectorf& p = i < 4 ? across[i] : along[i - 4];
            const float n[3] = {i < 4 ? 0.0f : 1.0f, 0, i < 4 ? 1.0f : 0.0f};
            const float w[8] = {st[i % 4][0], st[i % 4][1], n[0], n[1], n[2], p.x, p.y, p.z};
            for (int k = 0; k < 8; ++k) v[i][k] = w[k];
        }
        glInterleavedArrays(GL_T2F_N3F_V3F, 0, v);
        glDrawArrays(GL_QUADS, 0, 8);
    } else {
        // Each quad fades as the camera looks along it.
        const float* e = material->emission;
        // The across quad is edge-on to a view along x, so it goes by the z part of the heading. A
        // heading of (0.6, 0.8) with alpha 0.5 gives across 0.4 and along 0.3.
        const float fades[2] = {std::fabs(camera->heading[1]), std::fabs(camera->heading[0])};
        for (int q = 0; q < 2; ++q) {
            float c[4][5];
            for (int i = 0; i < 4; ++i) setCorner(c[i], st[i][0], st[i][1], q == 0 ? across[i] : along[i]);
            glColor4f(e[0], e[1], e[2], fades[q] * alpha);
            drawQuad(c);
        }
    }
    endQuads();
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    glPopMatrix();
}

void GLFadingAxisAligned::draw(GLCamera* camera) {
    const float alpha = alphaAt(viewDistance);
    if (alpha >= 0) drawCrossed(camera, alpha);
}

// ---- batches --------------------------------------------------------------------

GLFrontSprites::GLFrontSprites(int growthStep, float width, float height, GLTexture* t, bool blend)
    : entries(growthStep), alphaBlend(blend) {
    setSize(width, height);
    dmHold(texture, t);
}

GLFrontSprites::~GLFrontSprites() { dmRelease(texture); }

// The distance to the centre plus half the diagonal holds however the camera turns the quad: a
// point at (3, 4, 0) with a 6 by 8 quad gives 5 + 5 = 10.
void GLFrontSprites::growRadius(const M3tVectorf& p) {
    // The farthest corner, not the centre: the quads must not vanish while in view.
    const float r = p.length() + std::sqrt(halfWidth * halfWidth + halfHeight * halfHeight);
    if (r > boundingRadius) boundingRadius = r;
}

void GLFrontSprites::add(float x, float y, float z) {
    entries.add(new GLFrontSpriteInfo(x, y, z));
    growRadius(M3tVectorf(x, y, z));
}

void GLFrontSprites::draw(GLCamera* camera) {
    glPushMatrix();
    glMultMatrixf(m);
    // Entries and size are public and may have changed since add, so the radius is raised again
    // where needed.
    for (int i = 0; i < entries.count; ++i) growRadius(*entries.data[i]);
    const M3tVectorf view = column(camera, 2), from = position() - camera->position();
    for (int i = 0; i < entries.count; ++i) {
        GLFrontSpriteInfo* e = entries.data[i];
        const M3tVectorf q = *e + from;
        // The squared distance sorts like the distance, without a root. Zero marks an entry that
        // the drawing loop skips.
        e->key = q.dot(view) > 0 ? q.dot(q) : 0;
    }
    entries.sortAll();

    glDisable(GL_CULL_FACE);
    if (translucent) {
        glEnable(GL_BLEND);
        if (alphaBlend) {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glEnable(GL_ALPHA_TEST);
        } else {
            glBlendFunc(GL_ONE, GL_ONE);
        }
        glDepthMask(GL_FALSE);
    }
    glDisable(GL_LIGHTING);
    glColor3f(color[0], color[1], color[2]);
    if (texture)
        texture->bind();
    else
        glDisable(GL_TEXTURE_2D);

    // Size and facing are shared, so one set of corners around the origin serves the whole batch
    // and only the translation changes. c must outlive the loop, as each glDrawArrays reads from
    // it.
    const M3tVectorf r = column(camera, 0) * halfWidth, u = column(camera, 1) * halfHeight;
    float c[4][5];
    setCorner(c[0], 1, 0, r * -1 - u);
    setCorner(c[1], 1, 1, u - r);
    setCorner(c[2], 0, 1, r + u);
    setCorner(c[3], 0, 0, r - u);
    glNormal3f(-view.x, -view.y, -view.z);
    glInterleavedArrays(GL_T2F_V3F, 0, c);
    for (int i = 0; i < entries.count; ++i) {
        const GLFrontSpriteInfo* e = entries.data[i];
        if (!(e->key > 0)) continue;  // behind the camera
        glPushMatrix();
        glTranslatef(e->x, e->y, e->z);
        glDrawArrays(GL_QUADS, 0, 4);
        glPopMatrix();
    }

    disableArrays();
    if (!texture) glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    endTranslucent(translucent);
    glEnable(GL_CULL_FACE);
    glPopMatrix();
}

GLBillboards::GLBillboards(int growthStep, int n, GLBasicMaterial* material)
    : entries(growthStep), gridSize(n < 1 ? 1 : n) {
    // draw falls back to entry 0 for an index out of range or an empty slot, without a null check,
    // so this entry has to exist from the start.
    GLBasicMaterial* first = material ? material : new GLBasicMaterial;
    first->addReference();
    materials.add(first);
}

// Size and position must be set before the radius is worked out. With halves 2 and 4 and a maximum
// sway of 0.5, w is 3 and the corner is 5 from the centre, so an entry 10 out needs 15. A larger
// sway set later does not widen the radius.
void GLBillboards::fill(GLBillboardInfo* e, float x, float y, float z, float width, float height, int image,
                        bool mirror, int materialIndex) {
    e->setSize(width, height);
    e->set(x, y, z);
    e->imageIndex = image;
    e->mirrored = mirror;
    e->materialIndex = materialIndex;
    entries.add(e);
    // The farthest corner, leaning with the sway at most.
    const float w = e->halfWidth * (1 + maxSway()), h = e->halfHeight;
    const float r = e->length() + std::sqrt(w * w + h * h);
    if (r > boundingRadius) boundingRadius = r;
}

void GLBillboards::add(float x, float y, float z, float width, float height, int image, bool mirror,
                       int materialIndex) {
    fill(new GLBillboardInfo, x, y, z, width, height, image, mirror, materialIndex);
}

void GLBillboards::draw(GLCamera* camera) {
    const M3tVectorf eye = camera->position();
    for (int i = 0; i < entries.count; ++i) {
        GLBillboardInfo* e = entries.data[i];
        const M3tVectorf d = transformPoint(*e) - eye;
        e->key = d.dot(d);
    }
    entries.sortAll();

    glPushMatrix();
    glMultMatrixf(m);
    const int64_t n = gridSize, cells = n * n;
    const float cell = 1.0f / float(gridSize);
    const float hx = camera->heading[0], hz = camera->heading[1];
    glDisable(GL_CULL_FACE);
    beginTranslucent(translucent);
    glNormal3f(-hx, 0, -hz);
    int boundIndex = -1;
    for (int i = 0; i < entries.count; ++i) {
        const GLBillboardInfo* e = entries.data[i];
        const int index =
            e->materialIndex >= 0 && e->materialIndex < materials.count && materials.data[e->materialIndex]
                ? e->materialIndex
                : 0;
        if (index != boundIndex) {
            if (boundIndex >= 0) materials.data[boundIndex]->unbind();
            materials.data[index]->bind();
            boundIndex = index;
        }
        const M3tVectorf r = M3tVectorf(hz, 0, -hx) * e->halfWidth, up(0, e->halfHeight, 0);
        // % keeps the sign of a negative index, hence the second step. In a 4 x 4 atlas -1 becomes
        // 15: row 3, column 3, with s from 0.75 to 1 and t from 0 to 0.25.
        const int64_t k = ((e->imageIndex % cells) + cells) % cells;
        const float t1 = 1 - float(k / n) * cell, t0 = t1 - cell;
        float sa = float(k % n) * cell, sb = sa + cell;
        if (e->mirrored) std::swap(sa, sb);
        const M3tVectorf lean = r * sway(*e), p = *e;
        float c[4][5];
        // Only the upper two corners get the lean, so the foot of the quad stays in place.
        setCorner(c[0], sa, t0, p - r - up);
        setCorner(c[1], sa, t1, p - r + up + lean);
        setCorner(c[2], sb, t1, p + r + up + lean);
        setCorner(c[3], sb, t0, p + r - up);
        glInterleavedArrays(GL_T2F_V3F, 0, c);
        glDrawArrays(GL_QUADS, 0, 4);
        disableArrays();
    }
    if (boundIndex >= 0) materials.data[boundIndex]->unbind();
    endTranslucent(translucent);
    glEnable(GL_CULL_FACE);
    glPopMatrix();
}

// A random phase keeps the trees from swaying in step. The entry must be a GLTreeInfo, because
// sway casts to that type without a check.
void GLTrees::add(float x, float y, float z, float width, float height, int image, bool mirror, int materialIndex) {
    auto* tree = new GLTreeInfo;
    tree->phase = float(double(pf::rand()) * swayPeriod / 32767.0);
    fill(tree, x, y, z, width, height, image, mirror, materialIndex);
}

// A period of 0 returns before the division. Otherwise f = 0.5 gives about 0.75 of the amplitude,
// 0.667 all of it, and 0.8335 about half on the way down. The factor 2.003003 is 0.667 / 0.333,
// which makes the two slopes meet.
float GLTrees::sway(const GLBillboardInfo& info) const {
    if (swayPeriod == 0) return 0;
    const float f = fraction((static_cast<const GLTreeInfo&>(info).phase + gElapsedTime) / swayPeriod);
    // Rises for two thirds of the period to the amplitude, falls in the last third.
    return swayAmplitude * (f > 0.667f ? (1 - f) * 2.003003f : f) * 1.4992504f;
}

float GLTrees::maxSway() const { return std::fabs(swayAmplitude); }
