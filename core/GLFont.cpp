#include "core/GLFont.h"

#include <array>
#include <cmath>
#include <deque>
#include <vector>

#include "core/GLHeaders.h"
#include "core/GLTexture.h"
#include "core/GLWin.h"
#include "platform/SystemFont.h"

namespace {

constexpr int kCodes = 256;
// glBitmap wants rows to copy even for a glyph with no ink.
const GLubyte kNoInk[4] = {0, 0, 0, 0};

// Opens the face and closes it when the glyphs are built.
class SystemFace {
public:
    SystemFace(const char* face, int height, int width, int weight, bool italic)
        : font_(pf::openSystemFont(face, height, width, weight, italic)) {}
    ~SystemFace() { pf::closeSystemFont(font_); }
    SystemFace(const SystemFace&) = delete;
    SystemFace& operator=(const SystemFace&) = delete;
    pf::SystemFont get() const { return font_; }

private:
    pf::SystemFont font_;
};

// Triangles of one glyph's face from the GLU tessellator, in em units.
class GlyphTessellator {
public:
    GlyphTessellator() : tess_(gluNewTess()) {
        if (!tess_) return;
        gluTessProperty(tess_, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
        gluTessNormal(tess_, 0, 0, 1);
        gluTessCallback(tess_, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&begin));
        gluTessCallback(tess_, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&vertex));
        // An edge-flag callback makes the tessellator hand out separate triangles only.
        gluTessCallback(tess_, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&edgeFlag));
        gluTessCallback(tess_, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&combine));
        gluTessCallback(tess_, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&error));
    }
    ~GlyphTessellator() {
        if (tess_) gluDeleteTess(tess_);
    }
    GlyphTessellator(const GlyphTessellator&) = delete;
    GlyphTessellator& operator=(const GlyphTessellator&) = delete;

    // x, y of each corner, three corners a triangle; empty when the outline could not be filled.
    const std::vector<double>& fill(const std::vector<std::vector<float>>& contours) {
        triangles_.clear();
        points_.clear();
        failed_ = false;
        if (!tess_ || contours.empty()) return triangles_;
        gluTessBeginPolygon(tess_, this);
        for (const std::vector<float>& c : contours) {
            gluTessBeginContour(tess_);
            for (size_t i = 0; i + 1 < c.size(); i += 2) {
                points_.push_back({double(c[i]), double(c[i + 1]), 0.0});
                gluTessVertex(tess_, points_.back().data(), points_.back().data());
            }
            gluTessEndContour(tess_);
        }
        gluTessEndPolygon(tess_);
        if (failed_ || triangles_.size() % 6 != 0) triangles_.clear();
        return triangles_;
    }

private:
    static void begin(GLenum, void*) {}
    static void edgeFlag(GLboolean, void*) {}
    static void vertex(void* data, void* self) {
        auto* t = static_cast<GlyphTessellator*>(self);
        const auto* p = static_cast<const double*>(data);
        t->triangles_.push_back(p[0]);
        t->triangles_.push_back(p[1]);
    }
    static void combine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* self) {
        auto* t = static_cast<GlyphTessellator*>(self);
        t->points_.push_back({coords[0], coords[1], coords[2]});
        *out = t->points_.back().data();
    }
    static void error(GLenum, void* self) { static_cast<GlyphTessellator*>(self)->failed_ = true; }

    GLUtesselator* tess_;
    std::deque<std::array<double, 3>> points_;  // a deque keeps the addresses handed to GLU
    std::vector<double> triangles_;
    bool failed_ = false;
};

double signedArea(const std::vector<float>& c) {
    double a = 0;
    for (size_t i = 0; i + 1 < c.size(); i += 2) {
        size_t j = (i + 2) % c.size();
        a += double(c[i]) * c[j + 1] - double(c[j]) * c[i + 1];
    }
    return a / 2;
}

// Front (z = 0, facing +z) and back (z = -depth, facing -z) from the
// tessellated triangles, each turned to face its way whatever order GLU gave.
void emitFaces(const std::vector<double>& t, float depth) {
    if (t.empty()) return;
    glBegin(GL_TRIANGLES);
    for (int side = 0; side < 2; ++side) {
        const float z = side == 0 ? 0.0f : -depth;
        glNormal3f(0, 0, side == 0 ? 1.0f : -1.0f);
        for (size_t i = 0; i + 5 < t.size(); i += 6) {
            const double area = (t[i + 2] - t[i]) * (t[i + 5] - t[i + 1]) - (t[i + 4] - t[i]) * (t[i + 3] - t[i + 1]);
            // Counter-clockwise seen from +z for the front, clockwise for the back.
            const bool swap = (area < 0) == (side == 0);
            const size_t order[3] = {i, swap ? i + 4 : i + 2, swap ? i + 2 : i + 4};
            for (size_t k : order) glVertex3f(float(t[k]), float(t[k + 1]), z);
        }
    }
    glEnd();
}

// One quad per outline edge from z = 0 to z = -depth, facing away from the ink.
// solidOnLeft: the outer contours run counter-clockwise.
void emitSides(const std::vector<std::vector<float>>& contours, float depth, bool solidOnLeft) {
    if (depth == 0) return;
    const bool flip = solidOnLeft != (depth > 0);
    glBegin(GL_QUADS);
    for (const std::vector<float>& c : contours) {
        const size_t n = c.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            size_t a = i, b = (i + 1) % n;
            if (flip) std::swap(a, b);
            const float x0 = c[2 * a], y0 = c[2 * a + 1], x1 = c[2 * b], y1 = c[2 * b + 1];
            const float dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
            if (len == 0) continue;
            // With a positive depth the right of the edge a -> b is outside.
            const float s = depth > 0 ? 1.0f : -1.0f;
            glNormal3f(s * dy / len, -s * dx / len, 0);
            glVertex3f(x0, y0, 0);
            glVertex3f(x0, y0, -depth);
            glVertex3f(x1, y1, -depth);
            glVertex3f(x1, y1, 0);
        }
    }
    glEnd();
}

}  // namespace

// ---- GLFont ---------------------------------------------------------------------

GLFont::GLFont(int h, int w, int s) : height(h), width(w), spacing(s != 0 ? s : (w != 0 ? w : (h >> 1))) {
    listBase = glGenLists(kCodes);
}

GLFont::~GLFont() {
    if (listBase) glDeleteLists(listBase, kCodes);
}

void GLFont::callLists(const char* text, int length) {
    if (!text || length <= 0 || !listBase) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const int first = firstCode();
    if (first <= 0) {
        drawRun(bytes, length);
        return;
    }
    unsigned char run[256];
    int n = 0;
    for (int i = 0; i < length; ++i) {
        if (bytes[i] < first) continue;
        run[n++] = bytes[i];
        if (n == int(sizeof run)) {
            drawRun(run, n);
            n = 0;
        }
    }
    if (n) drawRun(run, n);
}

void GLFont::drawRun(const unsigned char* codes, int n) { glCallLists(n, GL_UNSIGNED_BYTE, codes); }

// ---- GLTexturedFont -------------------------------------------------------------

namespace {

constexpr float kCell = 1.0f / 16;

// Cell c of the grid, its corners as its glyph list and drawRun give them.
void glyphQuad(int cell, int width, int height, float penX) {
    const float s0 = float(cell % 16) * kCell, t1 = 1.0f - float(cell / 16) * kCell, t0 = t1 - kCell;
    glTexCoord2f(s0, t0);
    glVertex2f(penX, 0);
    glTexCoord2f(s0 + kCell, t0);
    glVertex2f(penX + float(width - 1), 0);
    glTexCoord2f(s0 + kCell, t1);
    glVertex2f(penX + float(width - 1), float(height - 1));
    glTexCoord2f(s0, t1);
    glVertex2f(penX, float(height - 1));
}

}  // namespace

GLTexturedFont::GLTexturedFont(int h, int w, int s, GLTexture* t) : GLFont(h, w, s) {
    if (t) texture = t->acquire();
    if (!listBase) return;
    for (int i = 0; i < kCodes; ++i) {
        glNewList(listBase + GLuint(i), GL_COMPILE);
        glBegin(GL_QUADS);
        glyphQuad(i, width, height, 0);
        glEnd();
        glTranslatef(float(spacing), 0, 0);
        glEndList();
    }
}

void GLTexturedFont::drawRun(const unsigned char* codes, int n) {
    // Codes past the grid's last cell wrap into the font's lists as bind's base does.
    glBegin(GL_QUADS);
    for (int i = 0; i < n; ++i) glyphQuad(uint8_t(codes[i] - firstCharacter), width, height, float(i * spacing));
    glEnd();
    // The pen steps glyph by glyph as the lists step it, so that a turned or scaled
    // matrix ends on the very same figures.
    for (int i = 0; i < n; ++i) glTranslatef(float(spacing), 0, 0);
}

GLTexturedFont::~GLTexturedFont() { dmRelease(texture); }

// Code c draws cell c - 32; the unsigned wrap of a base below 32 comes back
// within the font's lists for every code that callLists lets through.
void GLTexturedFont::bind() { glListBase(listBase - GLuint(firstCharacter)); }

void GLTexturedFont::place(float x, float y, float z) {
    glLoadIdentity();
    glTranslatef(x, y, z);
}

// ---- GLBitmapFont ---------------------------------------------------------------

GLBitmapFont::GLBitmapFont(pf::DeviceContext, const char* face, int h, int w, int weight, bool italic)
    : GLFont(h, w, 0) {
    SystemFace font(face, h, w, weight, italic);
    if (!font.get() || !listBase) return;
    // The glyph rows are packed as GL unpacks by default; compiling copies them.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    pf::GlyphBitmap glyph;
    for (int code = 0; code < kCodes; ++code) {
        glNewList(listBase + GLuint(code), GL_COMPILE);
        // A glyph the face cannot load leaves its list empty: it draws and advances nothing.
        if (pf::glyphBitmap(font.get(), code, glyph))
            glBitmap(glyph.width, glyph.height, float(glyph.xorig), float(glyph.yorig), float(glyph.advance), 0,
                     glyph.rows.empty() ? kNoInk : glyph.rows.data());
        glEndList();
    }
    glPopClientAttrib();
    loaded = 1;
}

void GLBitmapFont::bind() { glListBase(listBase); }

void GLBitmapFont::place(float x, float y, float z) { glRasterPos3f(x, y, z); }

// ---- GLOutlineFont --------------------------------------------------------------

GLOutlineFont::GLOutlineFont(pf::DeviceContext, const char* face, int h, int w, float extrusion, int weight,
                             bool italic)
    : GLFont(h, w, 0) {
    SystemFace font(face, h, w, weight, italic);
    if (!font.get() || !listBase) return;
    GlyphTessellator tessellator;
    pf::GlyphOutline glyph;
    for (int code = 0; code < kCodes; ++code) {
        const bool ok = pf::glyphOutline(font.get(), code, 0.0f, glyph);
        glNewList(listBase + GLuint(code), GL_COMPILE);
        if (ok) {
            double area = 0;
            for (const std::vector<float>& c : glyph.contours) area += signedArea(c);
            emitFaces(tessellator.fill(glyph.contours), extrusion);
            emitSides(glyph.contours, extrusion, area >= 0);
            glTranslatef(glyph.advanceX, glyph.advanceY, 0);
            metrics[code] = {glyph.blackBoxX, glyph.blackBoxY, glyph.originX,
                             glyph.originY,   glyph.advanceX,  glyph.advanceY};
        }
        glEndList();
    }
    loaded = 1;
}

void GLOutlineFont::bind() { glListBase(listBase); }

void GLOutlineFont::place(float x, float y, float z) { glTranslatef(x, y, z); }

// ---- the window's default font --------------------------------------------------

GLFont* createDefaultFont(pf::DeviceContext dc) {
    auto* font = new GLBitmapFont(dc, "Arial", 16, 0, 700, false);
    if (font->loaded) return font;
    font->destroy();
    return nullptr;
}
