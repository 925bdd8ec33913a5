/*
 * Turns a square of grey samples into ground that can be drawn and queried. The samples are
 * compiled into display lists at four step widths, and draw picks one by distance, while height
 * queries read the image directly. A height query leaves its slopes and point in the object, and
 * the plane queries build on them, so the order of calls matters. Changing the image or the extent
 * affects queries at once but the drawn ground only after buildLists.
 */
#include "world/GLHeightField.h"

#include <cmath>

#include "core/GLCamera.h"
#include "core/GLHeaders.h"
#include "core/GLRenderer.h"

GLHeightField::GLHeightField(DRImage* image, GLBasicMaterial* m, float sx, float sz, float scale, float offset,
                             int detail)
    : GLBasicMaterialOwner(m), GLDisplayLists(0), heightImage(image), detailRepeat(detail) {
    setExtent(sx, sz, scale, offset);
    buildLists();
}

GLHeightField::~GLHeightField() { delete heightImage; }

int GLHeightField::side() const {
    const DRImage* i = heightImage;
    if (!i || !i->data || !i->grey || i->width != i->height || i->width < 1) return 0;
    return i->width;
}

// A size of 0 makes its inverse infinite; heightAt then gets an infinite or NaN coordinate, fails
// its range test and returns 0. An unusable image gives a cell size of 0 instead of a division by
// zero.
void GLHeightField::setExtent(float sx, float sz, float scale, float offset) {
    sizeX = sx, sizeZ = sz, heightScale = scale, verticalOffset = offset;
    boundingRadius = 0.5f * std::sqrt(sx * sx + sz * sz + scale * scale);
    inverseSizeX = 1 / sx, inverseSizeZ = 1 / sz;
    const int w = side();
    cellSize = w > 0 ? sx / float(w) : 0;
}

void GLHeightField::setImage(DRImage* image) {
    // Setting the image already held must stop here, or the delete below would free the image that
    // is then kept.
    if (image == heightImage) return;
    delete heightImage;
    heightImage = image;
    const int w = side();
    cellSize = w > 0 ? sizeX / float(w) : 0;
}

// Leaves the slopes across the cell for groundPlane. They are cleared first, so a point off the
// field yields a flat plane and not the slopes of an earlier query.
float GLHeightField::heightAt(float x, float z) {
    slopeX = slopeZ = 0;
    const int w = side();
    const float u = x * inverseSizeX + 0.5f, v = z * inverseSizeZ + 0.5f;
    // Written so that NaN fails too: its truncation could index anywhere.
    if (w == 0 || !(u >= 0 && u < 1 && v >= 0 && v < 1)) return 0;
    const float fx = float(w) * u, fz = float(w) * v;
    const int ix = int(fx), iz = int(fz);
    // The interpolation also reads the next row and column, which the last ones lack.
    if (ix >= w - 1 || iz >= w - 1) return 0;
    const float a = fx - float(ix), b = fz - float(iz);
    const float k = heightScale / 255;
    const float h00 = sample(iz, ix) * k, h10 = sample(iz, ix + 1) * k;
    const float h01 = sample(iz + 1, ix) * k, h11 = sample(iz + 1, ix + 1) * k;
    // The cell is two triangles split along the diagonal from h10 to h01, and the one beyond it is
    // measured back from h11. With h10 = 2, h01 = 4, h11 = 10 and a = b = 0.75, the slopes are 6
    // and 8 and the height is 10 - 1.5 - 2 = 6.5.
    if (a + b >= 1) {
        slopeX = h11 - h01, slopeZ = h11 - h10;
        return (a - 1) * slopeX + (b - 1) * slopeZ + h11;
    }
    slopeX = h10 - h00, slopeZ = h01 - h00;
    return slopeX * a + slopeZ * b + h00;
}

float GLHeightField::groundHeight(float x, float z) {
    keptPoint.x = x, keptPoint.z = z;
    float lx = x - m[12], lz = z - m[14];
    if (!worldAligned) {
        const float dx = lx, dz = lz;
        // The dot products with the field's x and z axes undo its rotation. Only the horizontal
        // offset enters, so this suits a field turned about the vertical.
        lx = dx * m[0] + dz * m[2];
        lz = dx * m[8] + dz * m[10];
    }
    keptPoint.y = heightAt(lx, lz) - std::fabs(verticalOffset);
    return keptPoint.y;
}

// The normal of a cell of size c whose height changes by (sx, sz) across it.
static M3tVectorf slopeNormal(float c, float sx, float sz) { return M3tVectorf(-c * sx, c * c, -c * sz).normalized(); }

// Needs a groundHeight call first: it reads the slopes and keptPoint left there. The value
// returned is d in the plane equation n.p = d.
float GLHeightField::groundPlane(M3tVectorf& normal) {
    normal = slopeNormal(cellSize, slopeX, slopeZ);
    return normal.dot(keptPoint);
}

// The light's direction is ignored. groundHeight must run before groundPlane, which takes its
// slopes, and this overwrites the point kept from an earlier ground query.
float GLHeightField::shadowPlane(M3tVectorf& point, const M3tVectorf&, M3tVectorf& normal) {
    point.y = groundHeight(point.x, point.z);
    groundPlane(normal);
    return normal.dot(point);
}

bool GLHeightField::containsPoint(float x, float y, float z) {
    const M3tVectorf d = M3tVectorf(x, y, z) - position();
    return d.dot(d) <= boundingRadius * boundingRadius;
}

// Must precede the vertex it belongs to. The choice of path is compiled into the lists, and the
// second unit gets its coordinates whether or not draw later uses a detail texture.
void GLHeightField::emitTexCoord(float s, float t) const {
    if (gHasMultitexture && ext::glMultiTexCoord2fARB) {
        ext::glMultiTexCoord2fARB(GL_TEXTURE0_ARB, s, t);
        ext::glMultiTexCoord2fARB(GL_TEXTURE1_ARB, s * float(detailRepeat), t * float(detailRepeat));
    } else {
        glTexCoord2f(s, t);
    }
}

// Draws every s-th sample as quad strips, one per row of cells. Both loops stop short of w - s so
// that r + s and c + s stay inside the image: with w = 9 and s = 2, the last start is 6 and the
// last sample read is 8.
void GLHeightField::compileLevel(int s) {
    const int w = side();
    const float inv = 1.0f / float(w), cellX = sizeX / float(w), cellZ = sizeZ / float(w), k = heightScale / 255;
    for (int r = 0; r < w - s; r += s) {
        bool open = false;
        for (int c = 0; c < w - s; c += s) {
            const float h0 = sample(r, c) * k, h1 = sample(r + s, c) * k;
            // A strip cannot skip a cell, so it ends here and a new one begins at the next pair
            // above the cut-off. The test is strict: with a cut-off of 0, samples of 0 end the
            // strip too.
            if (!(h0 > verticalOffset && h1 > verticalOffset)) {
                if (open) glEnd();
                open = false;
                continue;
            }
            if (!open) glBegin(GL_QUAD_STRIP);
            open = true;
            const M3tVectorf along(0, h1 - h0, float(s) * cellZ),
                across(float(s) * cellX, sample(r, c + s) * k - h0, 0);
            // In this order the cross product has a positive y, so the normal points up.
            const M3tVectorf n = along.cross(across).normalized();
            glNormal3f(n.x, n.y, n.z);
            const float x = float(c) * cellX - sizeX / 2, z = float(r) * cellZ - sizeZ / 2;
            emitTexCoord(float(c) * inv, float(r) * inv);
            glVertex3f(x, h0, z);
            emitTexCoord(float(c) * inv, float(r + s) * inv);
            glVertex3f(x, h1, z + float(s) * cellZ);
        }
        if (open) glEnd();
    }
}

// Adds the cells that the strips of compileLevel leave out because they straddle the cut-off. With
// a cut-off of 10, corners of 12, 12, 8 and 12 are drawn here; four corners of 12 belong to a
// strip, and four of 8 are drawn by neither.
void GLHeightField::compileCutCells(int s) {
    const int w = side();
    const float inv = 1.0f / float(w), cellX = sizeX / float(w), cellZ = sizeZ / float(w), k = heightScale / 255;
    const float off = verticalOffset;
    glBegin(GL_QUADS);
    for (int r = 0; r < w - s; r += s) {
        for (int c = 0; c < w - s; c += s) {
            const float h0 = sample(r, c) * k, h1 = sample(r + s, c) * k;
            const float h2 = sample(r + s, c + s) * k, h3 = sample(r, c + s) * k;
            const bool anyBelow = h1 < off || h2 < off || h3<off, anyAbove = h1> off || h2 > off || h3 > off;
            if (!((h0 > off && anyBelow) || (h0 < off && anyAbove))) continue;
            const M3tVectorf along(0, h1 - h0, float(s) * cellZ), across(float(s) * cellX, h3 - h0, 0);
            const M3tVectorf n = along.cross(across).normalized();
            glNormal3f(n.x, n.y, n.z);
            const float x0 = float(c) * cellX - sizeX / 2, z0 = float(r) * cellZ - sizeZ / 2;
            const float x1 = x0 + float(s) * cellX, z1 = z0 + float(s) * cellZ;
            const float s0 = float(c) * inv, t0 = float(r) * inv, s1 = float(c + s) * inv, t1 = float(r + s) * inv;
            emitTexCoord(s0, t0);
            glVertex3f(x0, h0, z0);
            emitTexCoord(s0, t1);
            glVertex3f(x0, h1, z1);
            emitTexCoord(s1, t1);
            glVertex3f(x1, h2, z1);
            emitTexCoord(s1, t0);
            glVertex3f(x1, h3, z0);
        }
    }
    glEnd();
}

// List base + level holds the strips and base + level + 4 the cut cells. draw calls the second set
// whenever verticalOffset is above 0, so the lists must be rebuilt after setExtent raises it from
// 0 or less. Without a usable image the lists are compiled empty, which avoids dividing by a side
// of 0.
void GLHeightField::buildLists() {
    const bool cut = verticalOffset > 0;
    if (reserve(cut ? 8 : 4) == 0) return;
    const bool filled = side() > 0;
    for (int level = 0; level < 4; ++level) {
        glNewList(base + uint32_t(level), GL_COMPILE);
        if (filled) compileLevel(1 << level);
        glEndList();
        if (!cut) continue;
        glNewList(base + uint32_t(level + 4), GL_COMPILE);
        if (filled) compileCutCells(1 << level);
        glEndList();
    }
}

void GLHeightField::draw(GLCamera* camera) {
    if (base == 0) return;
    glPushMatrix();
    glMultMatrixf(m);
    const bool blend = camera->terrainAfterObjects;
    if (blend) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 1);

    const M3tVectorf d = position() - camera->position();
    const float d2 = d.dot(d), r2 = boundingRadius * boundingRadius;
    // Squared distances save the root; the limits are 2, 4 and 6 radii. With a radius of 50, a
    // camera 250 away gets level 2, which uses every fourth sample.
    const uint32_t level = d2 < 4 * r2 ? 0 : d2 < 16 * r2 ? 1 : d2 < 36 * r2 ? 2 : 3;

    material->bind();
    GLMaterial* withSecond = dynamic_cast<GLMaterial*>(material);
    if (withSecond && !withSecond->secondTexture) withSecond = nullptr;
    const bool detail = withSecond && gHasTextureEnvAdd && gHasMultitexture && ext::glActiveTextureARB;
    if (detail) {
        ext::glActiveTextureARB(GL_TEXTURE1_ARB);
        glEnable(GL_TEXTURE_2D);
        withSecond->secondTexture->bind();
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
        // Signed adding sums both textures and subtracts one half, so a mid-grey detail texel
        // leaves the base colour as it is while lighter and darker ones shift it.
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_ADD_SIGNED_ARB);
        ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glCallList(base + level);
    if (verticalOffset > 0) {
        // In the mirrored pass only what lies above the water is reflected.
        const bool clipBelow = camera->mirroredPass;
        if (clipBelow) {
            // The plane is given in the field's frame, since the matrix already includes m: it
            // keeps y at or above the cut-off.
            const double plane[4] = {0, 1, 0, -verticalOffset};
            glClipPlane(GL_CLIP_PLANE0, plane);
            glEnable(GL_CLIP_PLANE0);
        }
        glCallList(base + level + 4);
        if (clipBelow) glDisable(GL_CLIP_PLANE0);
    }
    if (detail) {
        // The environment belongs to the active unit, so unit 1 is selected to reset it. Unit 0
        // must be active again before the material is unbound.
        ext::glActiveTextureARB(GL_TEXTURE1_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_TEXTURE_2D);
        ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    }
    material->unbind();
    glEnable(GL_LIGHTING);
    if (blend) glDisable(GL_BLEND);
    glPopMatrix();
}
