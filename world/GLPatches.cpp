/*
 * Turns a square grey image into a ground that repeats without end, drawn as patches held in
 * display lists. The constructor copies the samples and compiles one list per patch; draw then
 * places those lists around the camera, wrapping patch indices so that the map tiles. Height
 * queries read the same samples and split each cell along the same diagonal as the drawn
 * triangles, so the answers agree with the visible surface. heightAt leaves its point and slopes
 * behind for groundPlane, which therefore has to be called after it.
 */
#include "world/GLPatches.h"

#include <cmath>

#include "core/GLCamera.h"
#include "core/GLHeaders.h"
#include "core/GLRenderer.h"
#include "platform/Random.h"

namespace {

// About 1.1 x sqrt(2): the sphere around a patch's middle, at height 0.
constexpr float kPatchRadiusFactor = 1.5556349523278834f;

bool isGreySquare(const DRImage* i) { return i && i->data && i->grey && i->width == i->height && i->width > 0; }

// The largest count not above the wanted one that divides the map width, so that each patch spans
// whole cells: 10 wanted on a width of 64 steps down to 8. The loop ends at 1 at the latest.
int usablePatchCount(int wanted, int w) {
    if (w <= 0) return 0;
    int n = wanted < 1 ? 1 : wanted > w ? w : wanted;
    while (w % n != 0) --n;
    return n;
}

// A texture offset of up to 0.3 sample cells either way.
float jitter() { return float(pf::rand()) / float(pf::RANDOM_MAX) * 0.6f - 0.3f; }

// C++ remainders take the sign of the dividend: -1 % 8 is -1, which becomes 7, the last patch of
// the neighbouring tile.
int nonNegativeRemainder(int a, int n) {
    const int r = a % n;
    return r < 0 ? r + n : r;
}

}  // namespace

GLPatches::GLPatches(const DRImage* heightImage, const DRImage* colourImage, GLBasicMaterial* m, float s, float scale,
                     int wanted, int textureRepeat, int detailRepeat)
    : GLTerrain(false, false, false), GLBasicMaterialOwner(m), GLDisplayLists(0), size(s), heightScale(scale) {
    inverseSize = 1 / s;
    if (!isGreySquare(heightImage)) return;
    const int w = heightImage->width;
    mapWidth = w;
    patchCount = usablePatchCount(wanted, w);
    // A copy, so height queries don't depend on the image staying alive.
    samples.assign(heightImage->data, heightImage->data + size_t(w) * size_t(w));
    cellSize = s / float(w);
    if (!(s > 0)) return;
    const DRImage* c = colourImage;
    // Colours are used only from a three-byte image of the same size as the height map; otherwise
    // the vertices are white.
    const bool coloured = c && c->data && !c->grey && !c->hasAlpha && c->width == w && c->height == w;
    const int n = patchCount;
    // Without lists base stays 0 and draw does nothing, but heightAt still works from the samples.
    if (reserve(n * n) == 0) return;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) compilePatch(i, j, coloured ? c->data : nullptr, textureRepeat, detailRepeat);
}

// Vertices are relative to the patch's own corner, so draw can place one list at many spots. The
// texture offsets are drawn once, at compile time, so the pattern doesn't shimmer from frame to
// frame.
void GLPatches::compilePatch(int i, int j, const uint8_t* colours, int textureRepeat, int detailRepeat) {
    const int w = mapWidth, n = patchCount, per = w / n;
    const float patch = size / float(n), k = heightScale / 255;
    const bool multi = gHasMultitexture && ext::glMultiTexCoord2fARB;
    // Offsets drawn for a strip's second row, kept for the next strip's first:
    // unit 0 s and t, unit 1 s and t.
    std::vector<float> kept(size_t(per + 1) * 4, 0.0f);

    auto vertex = [&](int r, int col, const float* offset) {
        const int row = j * per + r, column = i * per + col;
        // Only the sample lookup wraps. With a width of 64, the last patch's far edge is row 64
        // and takes its height from row 0, while its texture coordinate runs on to the full repeat
        // instead of jumping back to 0.
        const int sr = row % w, sc = column % w;  // the map wraps
        const float tex0 = float(textureRepeat) / float(w), tex1 = float(detailRepeat) / float(w);
        const float s0 = (float(column) + offset[0]) * tex0, t0 = (float(row) + offset[1]) * tex0;
        if (multi) {
            ext::glMultiTexCoord2fARB(GL_TEXTURE0_ARB, s0, t0);
            ext::glMultiTexCoord2fARB(GL_TEXTURE1_ARB, (float(column) + offset[2]) * tex1,
                                      (float(row) + offset[3]) * tex1);
        } else {
            glTexCoord2f(s0, t0);
        }
        if (colours) {
            const uint8_t* rgb = colours + (size_t(sr) * size_t(w) + size_t(sc)) * 3;
            glColor3ub(rgb[0], rgb[1], rgb[2]);
        } else {
            glColor3ub(255, 255, 255);
        }
        // Comes last, because glVertex takes the texture coordinates and colour current at that
        // moment.
        glVertex3f(float(column) * cellSize - float(i) * patch, sample(sr, sc) * k,
                   float(row) * cellSize - float(j) * patch);
    };
    auto interior = [&](int r, int col) { return r > 0 && r < per && col > 0 && col < per; };

    glNewList(base + uint32_t(n * j + i), GL_COMPILE);
    glNormal3f(0, 1, 0);
    const float exact[4] = {0, 0, 0, 0};
    for (int r = 0; r < per; ++r) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int col = 0; col <= per; ++col) {
            float* offset = &kept[size_t(col) * 4];
            // Reads the offsets kept from the previous strip before the code below overwrites them
            // for the next row. Swapping the two would give a shared vertex different texture
            // coordinates in its two strips.
            vertex(r, col, interior(r, col) ? offset : exact);
            // The border stays exact, so that neighbouring patches meet without seams.
            if (interior(r + 1, col)) {
                for (int q = 0; q < 4; ++q) offset[q] = jitter();
                vertex(r + 1, col, offset);
            } else {
                vertex(r + 1, col, exact);
            }
        }
        glEnd();
    }
    glEndList();
}

float GLPatches::heightAt(float x, float z) {
    keptPoint.x = x, keptPoint.z = z;
    // Cleared before the early return, so that groundPlane sees level ground when there is no map
    // or the position isn't finite.
    slopeX = slopeZ = 0;
    keptPoint.y = 0;
    const int w = mapWidth;
    // The map is centred on the origin: x = -size / 2 gives 0, the start of cell 0, matching the
    // half-size shift in draw.
    const float fu = x * inverseSize + 0.5f, fv = z * inverseSize + 0.5f;
    if (w == 0 || !std::isfinite(fu) || !std::isfinite(fv)) return 0;
    float a = 0, b = 0;
    const int ix = wrapCell(fu, w, a), iz = wrapCell(fv, w, b);
    const int ix1 = ix + 1 < w ? ix + 1 : 0, iz1 = iz + 1 < w ? iz + 1 : 0;
    const float k = heightScale / 255;
    const float h10 = sample(iz, ix1) * k;
    float h;
    // The strips cut each cell from (1, 0) to (0, 1), so a + b picks the triangle. With corners
    // h00 = 0, h10 = 4, h01 = 2, h11 = 10 and a = b = 0.75, the slopes are 8 and 6 and the height
    // is 10 - 2 - 1.5 = 6.5.
    if (a + b >= 1) {
        const float h11 = sample(iz1, ix1) * k;
        slopeX = h11 - sample(iz1, ix) * k, slopeZ = h11 - h10;
        h = (a - 1) * slopeX + (b - 1) * slopeZ + h11;
    } else {
        const float h00 = sample(iz, ix) * k;
        slopeX = h10 - h00, slopeZ = sample(iz1, ix) * k - h00;
        h = slopeX * a + slopeZ * b + h00;
    }
    keptPoint.y = h;
    return h;
}

int GLPatches::wrapCell(float u, int w, float& fraction) {
    // The fractional part in [0, 1), even where the subtraction rounds up to
    // 1 (as a fused multiply-add before it can make it).
    float f = u - std::floor(u);
    // For example, u = -1e-9 gives exactly 1 in float.
    if (f >= 1) f = 0;
    const float cells = float(w) * f;
    int cell = int(cells);
    fraction = cells - float(cell);
    // W f itself may round up to W.
    if (cell >= w) cell = 0, fraction = 0;
    return cell;
}

float GLPatches::groundPlane(M3tVectorf& normal) {
    const float c = cellSize;
    // The slopes are height differences per cell, not per unit of length, hence the cell size in
    // each term. A cell size of 2 with slopeX 2 and slopeZ 0 gives (-4, 4, 0), a 45-degree slope.
    normal = M3tVectorf(-c * slopeX, c * c, -c * slopeZ).normalized();
    return normal.dot(keptPoint);
}

float GLPatches::shadowPlane(M3tVectorf& point, const M3tVectorf&, M3tVectorf& normal) {
    point.y = heightAt(point.x, point.z);
    groundPlane(normal);
    return normal.dot(point);
}

// True only when the sphere lies wholly behind one plane; one that is outside near a corner of the
// view may still pass and be drawn.
bool GLPatches::patchClipped(GLCamera* camera, float x, float y, float z, float radius) {
    for (int k = 0; k < 6; ++k)
        if (camera->planeDistance(k, x, y, z) <= -radius) return true;
    return false;
}

void GLPatches::draw(GLCamera* camera) {
    if (base == 0 || patchCount < 1 || !(size > 0)) return;
    const int n = patchCount;
    const float patch = size / float(n), half = size / 2;
    const float cx = camera->m[12], cz = camera->m[14];
    // The camera's patch, rounded down: truncation is one patch off left of the map's middle.
    const double column = std::floor((double(cx) + half) / patch), row = std::floor((double(cz) + half) / patch);
    // Keeps the casts to int in range, and also stops a NaN position, for which both comparisons
    // are false.
    if (!(std::fabs(column) < 1e9 && std::fabs(row) < 1e9)) return;
    const int pc = int(column), pr = int(row);
    const double reach = double(camera->farDistance) / patch + 0.5;
    // The negated test sends NaN to 0 as well. A range of 0 still tries the camera's own patch.
    const int range = !(reach >= 0) ? 0 : reach > kMaxRange ? kMaxRange : int(reach);

    GLMaterial* withSecond = dynamic_cast<GLMaterial*>(material);
    if (withSecond && !withSecond->secondTexture) withSecond = nullptr;
    const bool combine = withSecond && gHasTextureEnvCombine && gHasMultitexture && ext::glActiveTextureARB;
    if (combine) {
        // This path binds the textures itself instead of calling material->bind, with lighting off
        // so that the vertex colours are used directly.
        glDisable(GL_LIGHTING);
        ext::glActiveTextureARB(GL_TEXTURE1_ARB);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
        withSecond->secondTexture->bind();
        ext::glActiveTextureARB(GL_TEXTURE0_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, 4);
        if (withSecond->texture) withSecond->texture->bind();
    } else {
        material->bind();
    }

    const float radius = patch / 2 * kPatchRadiusFactor;
    for (int j = pr - range; j <= pr + range; ++j) {
        for (int i = pc - range; i <= pc + range; ++i) {
            const float x = float(i) * patch - half, z = float(j) * patch - half;
            if (patchClipped(camera, x + patch / 2, 0, z + patch / 2, radius)) continue;
            glPushMatrix();
            glTranslatef(x, 0, z);
            // The same numbering as in compilePatch: row times n plus column.
            glCallList(base + uint32_t(n * nonNegativeRemainder(j, n) + nonNegativeRemainder(i, n)));
            glPopMatrix();
        }
    }

    if (combine) {
        // Returns both units to plain modulation and leaves unit 0 active, since later texture
        // calls act on whichever unit is current.
        ext::glActiveTextureARB(GL_TEXTURE1_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_TEXTURE_2D);
        ext::glActiveTextureARB(GL_TEXTURE0_ARB);
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, 1);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_LIGHTING);
    } else {
        material->unbind();
    }
}
