/*
 * Opens an installed font for a Windows face name and turns single character codes into one-bit
 * pixmaps or flattened outlines. openSystemFont builds a fontconfig pattern, walks the sorted
 * candidates until FreeType can open one, then sizes the face by Windows rules. The resulting
 * record owns the FreeType library and face until closeSystemFont deletes it. Both glyph calls go
 * through loadGlyph, which leaves its result in the face's single glyph slot, so a load replaces
 * the glyph before it and calls on one font must not overlap.
 */
#include "platform/SystemFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <strings.h>

namespace pf {

// What a SystemFont handle points to. openMatch fills in the face, file and synthetic style, and
// sizeFace then adds the scale and metrics; a record that fails either step is deleted and never
// reaches the caller.
struct SystemFontRecord {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::string file;
    bool embolden = false;  // fontconfig asks for synthetic bold: the family has no bold face
    bool transform = false;
    // FreeType's 16.16 fixed point: 0x10000 is 1, so this starts as the identity.
    FT_Matrix matrix{0x10000, 0, 0, 0x10000};  // synthetic slant
    float outlineScaleX = 1;                   // em units per font unit, x over y: the width's stretch
    SystemFontMetrics metrics;

    // The face goes first because FT_Done_FreeType also destroys the faces of its library, which
    // would leave FT_Done_Face with a dead pointer. The null checks let a half-opened record be
    // deleted.
    ~SystemFontRecord() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

namespace {

// Upper bound on the em in pixels, both ways; sizeFace refuses a larger font before FreeType is
// asked for it.
constexpr int kMaxPixels = 4096;
constexpr int kDefaultHeight = 16;
// Smallest tolerance glyphOutline passes on, in em units. Flattener::segments divides by the
// tolerance, so it must stay above zero.
constexpr float kMinDeviation = 1.0f / 512;
// Bounds the points one curve can add, however tight the tolerance or large the curve.
constexpr int kMaxCurveSegments = 64;

// Windows-1252 codes 128 to 159; 0 where the code page leaves the code undefined.
constexpr uint16_t kCodes128[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The Unicode character of a code, and whether it has ink at all.
struct Character {
    FT_ULong unicode;
    bool printable;
};

// Codes 0xA0 to 0xFF have the same value in Unicode, so only 0x80 to 0x9F need the table. For
// example 0x80 gives 0x20AC with ink, while 0x81 finds 0 in the table and comes back as 0x81
// without ink. The caller keeps the code within 0 to 255.
Character characterOf(int code) {
    if (code < 0x20 || code == 0x7F) return {FT_ULong(code), false};
    if (code >= 0x80 && code < 0xA0) {
        uint16_t u = kCodes128[code - 0x80];
        // Undefined codes convert to the C1 control of the same value.
        return u ? Character{u, true} : Character{FT_ULong(code), false};
    }
    return {FT_ULong(code), true};
}

// Font units of the Windows cell height: the OS/2 table's Windows ascent and descent.
void cellUnits(FT_Face face, long& ascent, long& descent) {
    // FreeType marks a face that lacks the table with version 0xFFFF, so a non-null pointer alone
    // is not enough.
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
    } else if (face->ascender - face->descender > 0) {
        ascent = face->ascender;
        // FreeType's descender is negative below the baseline; the sign is turned so that both
        // results count as distances and add up to the cell height.
        descent = -face->descender;
    } else {
        // Last resort, four fifths above the baseline: an em of 1000 units gives 800 and 200. The
        // sum stays positive, as sizeFace divides by it.
        ascent = face->units_per_EM * 4 / 5;
        descent = face->units_per_EM - ascent;
    }
}

// The unit in which a requested width is measured. Half an em stands in when the table gives no
// positive average.
long averageWidthUnits(FT_Face face) {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0) return os2->xAvgCharWidth;
    return face->units_per_EM / 2;
}

// Sizes the face as Windows sizes a font of this height and width.
bool sizeFace(SystemFontRecord& font, int height, int width) {
    FT_Face face = font.face;
    const double upem = face->units_per_EM;
    long ascent = 0, descent = 0;
    cellUnits(face, ascent, descent);
    if (height == 0) height = kDefaultHeight;
    // A positive height is the whole cell, a negative one the em itself. With 2048 units per em,
    // ascent 2048 and descent 512, height 16 gives 16 * 2048 / 2560 = 12.8 pixels per em, while
    // height -16 gives 16.
    double emPixels = height > 0 ? height * upem / double(ascent + descent) : -double(height);
    // A width is the wanted average character width; its sign is ignored. With 2048 units per em
    // and an average of 1024, width 8 gives 16 pixels per em across.
    double emPixelsX = width == 0 ? emPixels : std::abs(double(width)) * upem / double(averageWidthUnits(face));
    if (emPixels > kMaxPixels || emPixelsX > kMaxPixels) return false;
    // Sizes are in 64ths of a pixel, so 12.8 becomes 819, and the floor of 64 keeps at least one
    // pixel per em.
    FT_F26Dot6 h = std::max<FT_F26Dot6>(64, std::lround(emPixels * 64));
    FT_F26Dot6 w = std::max<FT_F26Dot6>(64, std::lround(emPixelsX * 64));
    // At 72 dpi a point is a pixel, so the sizes pass through unchanged.
    if (FT_Set_Char_Size(face, w, h, 72, 72) != 0) return false;
    // glyphOutline loads unscaled units and misses the stretch set above, so it is kept here: 16
    // across and 12.8 down give about 1.25.
    font.outlineScaleX = float(double(w) / double(h));
    font.metrics.emPixels = float(h / 64.0);
    // Uses the rounded size h, not emPixels, so the metrics agree with the rendered glyphs. In the
    // example for height 16, 2048 and 512 units become 13 and 3 pixels.
    font.metrics.ascent = int(std::lround(ascent * h / 64.0 / upem));
    font.metrics.descent = int(std::lround(descent * h / 64.0 / upem));
    return true;
}

// Compares without regard to case and returns null for a face that has no twin in the table.
const char* metricTwin(const char* face) {
    static const struct {
        const char* windows;
        const char* twin;
    } kTwins[] = {
        {"Arial", "Liberation Sans"}, {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"}};
    for (const auto& t : kTwins)
        if (strcasecmp(face, t.windows) == 0) return t.twin;
    return nullptr;
}

// Builds the query for FcFontSort; the caller destroys it. A null or empty face adds no family and
// leaves the choice to fontconfig's defaults.
FcPattern* requestPattern(const char* face, int height, int weight, bool italic) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return nullptr;
    if (face && *face) {
        // The faces the engine names are Windows ones. Ask for the installed
        // metric-compatible face first, so text measures the same whatever
        // other aliases fontconfig knows (some font packages claim "Arial" too).
        if (const char* twin = metricTwin(face))
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(twin));
        // Added after the twin because fontconfig takes the order of the families as the order of
        // preference.
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face));
    }
    // Zero or less means no preference and becomes regular, 400. fontconfig has its own weight
    // scale, hence the conversion from the 1 to 1000 scale.
    if (weight <= 0) weight = 400;
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::min(weight, 1000)));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, height == 0 ? kDefaultHeight : std::abs(double(height)));
    // A preference in the sort, not a filter: bitmap fonts can still be among the candidates,
    // which is why openMatch checks the face itself.
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The user's and system's rules run first; FcDefaultSubstitute then fills in what they left
    // unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

// Opens the face a prepared match names; false when FreeType cannot use it as
// a scalable font.
bool openMatch(SystemFontRecord& font, FcPattern* match) {
    // The string belongs to the pattern, which openSystemFont destroys right after this call, so
    // the record takes a copy below.
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch || !file) return false;
    // Position of the face within a collection file; it stays 0 when the match names none.
    int index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FT_Face face = nullptr;
    if (FT_New_Face(font.library, reinterpret_cast<const char*>(file), index, &face) != 0) return false;
    // Checked before the record takes the face, so a refused face is freed here and the next
    // candidate finds the record unchanged. The later code divides by units_per_EM.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        FT_Done_Face(face);
        return false;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    font.face = face;
    font.file = reinterpret_cast<const char*>(file);
    FcBool embolden = FcFalse;
    font.embolden = FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden) == FcResultMatch && embolden;
    FcMatrix* m = nullptr;
    if (FcPatternGetMatrix(match, FC_MATRIX, 0, &m) == FcResultMatch && m) {
        font.matrix = {FT_Fixed(m->xx * 0x10000), FT_Fixed(m->xy * 0x10000), FT_Fixed(m->yx * 0x10000),
                       FT_Fixed(m->yy * 0x10000)};
        // Remembers whether the matrix differs from the identity, so an upright face skips the
        // transform.
        font.transform = m->xx != 1 || m->xy != 0 || m->yx != 0 || m->yy != 1;
    }
    return true;
}

// Loads the glyph of a code with the synthetic slant and bold applied; strength
// is the bold's widening in the loaded units. False when the face cannot load it.
bool loadGlyph(const SystemFontRecord& font, int code, FT_Int32 flags, FT_Pos strength, bool& printable) {
    // Bounds the index that characterOf uses in its table.
    if (code < 0 || code > 255) return false;
    Character c = characterOf(code);
    printable = c.printable;
    FT_Face face = font.face;
    // Embedded bitmaps are refused because the slant, the bold and the decomposition need an
    // outline. A character the face lacks has index 0 and loads the face's missing-glyph shape.
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, c.unicode), flags | FT_LOAD_NO_BITMAP) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    if (font.transform) FT_Outline_Transform(&slot->outline, &font.matrix);
    if (font.embolden) {
        FT_Outline_EmboldenXY(&slot->outline, strength, strength);
        // The pen must move further by what the bold added; a zero advance stays zero, so a mark
        // that does not move the pen still does not.
        if (slot->advance.x) slot->advance.x += strength;
    }
    return true;
}

// Copies FreeType's top-down mono bitmap into GL's bottom-up rows.
bool copyBitmap(const FT_Bitmap& src, GlyphBitmap& out) {
    if (src.pixel_mode != FT_PIXEL_MODE_MONO) return false;
    const int width = int(src.width), height = int(src.rows);
    if (width == 0 || height == 0) return true;
    const int bytes = (width + 7) / 8;
    const int pitch = std::abs(src.pitch);
    if (pitch < bytes || !src.buffer) return false;
    out.width = width;
    out.height = height;
    // Rows are padded to a multiple of four bytes: a width of 10 needs 2 bytes and gets a stride
    // of 4.
    out.stride = (bytes + 3) / 4 * 4;
    out.rows.assign(size_t(out.stride) * size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        // A negative pitch means FreeType's buffer already runs bottom-up.
        const int srcRow = src.pitch > 0 ? height - 1 - y : y;
        std::memcpy(&out.rows[size_t(y) * size_t(out.stride)], src.buffer + size_t(srcRow) * size_t(pitch),
                    size_t(bytes));
    }
    // Clear the bits past the width in the last byte of each row.
    if (width % 8) {
        // The leftmost pixel is the highest bit. A width of 10 leaves 2 pixels in the last byte,
        // so the mask is 0xFF << 6, cut to 0xC0.
        const uint8_t mask = uint8_t(0xFF << (8 - width % 8));
        for (int y = 0; y < height; ++y) out.rows[size_t(y) * size_t(out.stride) + size_t(bytes - 1)] &= mask;
    }
    return true;
}

// Flattens outline curves into polylines in em units.
struct Flattener {
    std::vector<std::vector<float>>& contours;
    float scaleX, scaleY;
    float tolerance;
    float x = 0, y = 0;

    void add(float px, float py) {
        std::vector<float>& c = contours.back();
        x = px;
        y = py;
        // A repeated point would make an edge of no length. The pen has been moved by then, so
        // skipping the point is harmless to the next curve.
        if (c.size() >= 2 && c[c.size() - 2] == px && c.back() == py) return;
        c.push_back(px);
        c.push_back(py);
    }
    float ex(const FT_Vector* v) const { return float(v->x) * scaleX; }
    float ey(const FT_Vector* v) const { return float(v->y) * scaleY; }

    // Uniform steps, enough that no chord strays more than the tolerance:
    // a step h off a curve with second derivative at most d2 strays d2 h^2 / 8.
    int segments(float d2) const {
        // Solves d2 / (8 n^2) <= tolerance for n. With d2 = 0.25 and a tolerance of 1/512 the
        // quotient is 16, so the curve gets 4 steps.
        float n = std::ceil(std::sqrt(d2 / (8 * tolerance)));
        // Written as a negation so that NaN ends here too, along with the 0 of a straight curve.
        if (!(n >= 1)) return 1;
        return int(std::min(n, float(kMaxCurveSegments)));
    }

    static int moveTo(const FT_Vector* to, void* user) {
        auto* f = static_cast<Flattener*>(user);
        f->contours.emplace_back();
        f->add(f->ex(to), f->ey(to));
        return 0;
    }
    static int lineTo(const FT_Vector* to, void* user) {
        auto* f = static_cast<Flattener*>(user);
        f->add(f->ex(to), f->ey(to));
        return 0;
    }
    static int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
        auto* f = static_cast<Flattener*>(user);
        // The start is copied because add moves the pen on each step of the loop.
        const float x0 = f->x, y0 = f->y, x1 = f->ex(control), y1 = f->ey(control), x2 = f->ex(to), y2 = f->ey(to);
        // A quadratic's second derivative is constant, twice this difference, so the bound is
        // exact.
        const int n = f->segments(2 * std::hypot(x0 - 2 * x1 + x2, y0 - 2 * y1 + y2));
        for (int i = 1; i <= n; ++i) {
            const float t = float(i) / float(n), s = 1 - t;
            f->add(s * s * x0 + 2 * s * t * x1 + t * t * x2, s * s * y0 + 2 * s * t * y1 + t * t * y2);
        }
        return 0;
    }
    static int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto* f = static_cast<Flattener*>(user);
        const float x0 = f->x, y0 = f->y, x1 = f->ex(c1), y1 = f->ey(c1), x2 = f->ex(c2), y2 = f->ey(c2),
                    x3 = f->ex(to), y3 = f->ey(to);
        // A cubic's second derivative runs linearly from one end to the other, so its largest
        // length is at an end; the larger of the two bounds the whole curve.
        const float d2 = 6 * std::max(std::hypot(x0 - 2 * x1 + x2, y0 - 2 * y1 + y2),
                                      std::hypot(x1 - 2 * x2 + x3, y1 - 2 * y2 + y3));
        const int n = f->segments(d2);
        for (int i = 1; i <= n; ++i) {
            const float t = float(i) / float(n), s = 1 - t;
            const float a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
            f->add(a * x0 + b * x1 + c * x2 + d * x3, a * y0 + b * y1 + c * y2 + d * y3);
        }
        return 0;
    }
};

}  // namespace

// The caller owns the result and releases it with closeSystemFont. Null means that no candidate
// could be opened or that the size was refused.
SystemFont openSystemFont(const char* face, int height, int width, int weight, bool italic) {
    FcPattern* pattern = requestPattern(face, height, weight, italic);
    if (!pattern) return nullptr;
    FcResult result = FcResultNoMatch;
    // FcFalse keeps the full list, without dropping fonts that add no new characters, so there are
    // more faces to fall back on.
    FcFontSet* candidates = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    auto* font = new SystemFontRecord;
    bool opened = false;
    if (candidates && FT_Init_FreeType(&font->library) == 0) {
        // The best match first; a later one only when FreeType cannot scale it.
        for (int i = 0; i < candidates->nfont && !opened; ++i) {
            // Merges the request with the candidate and applies the rendering rules, which is
            // where the synthetic bold and slant that openMatch reads come from.
            FcPattern* match = FcFontRenderPrepare(nullptr, pattern, candidates->fonts[i]);
            if (!match) continue;
            opened = openMatch(*font, match);
            FcPatternDestroy(match);
        }
    }
    if (candidates) FcFontSetDestroy(candidates);
    FcPatternDestroy(pattern);
    if (!opened || !sizeFace(*font, height, width)) {
        delete font;
        return nullptr;
    }
    return font;
}

void closeSystemFont(SystemFont font) { delete font; }

const char* systemFontFile(SystemFont font) { return font ? font->file.c_str() : nullptr; }

bool systemFontMetrics(SystemFont font, SystemFontMetrics& out) {
    if (!font) return false;
    out = font->metrics;
    return true;
}

// Returns true with just the advance set for a character without ink, so a space still moves the
// pen.
bool glyphBitmap(SystemFont font, int code, GlyphBitmap& out) {
    out = GlyphBitmap{};
    if (!font) return false;
    // FreeType's own synthetic bold strength: a 24th of the em.
    const FT_Pos strength = FT_MulFix(font->face->units_per_EM, font->face->size->metrics.y_scale) / 24;
    bool printable = false;
    if (!loadGlyph(*font, code, FT_LOAD_TARGET_MONO, strength, printable)) return false;
    FT_GlyphSlot slot = font->face->glyph;
    // Rounds 64ths to whole pixels: 500 becomes 532 >> 6 = 8.
    out.advance = int((slot->advance.x + 32) >> 6);
    if (!printable || slot->outline.n_points == 0) return true;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return false;
    if (!copyBitmap(slot->bitmap, out)) {
        out = GlyphBitmap{};
        return false;
    }
    if (out.height > 0) {
        out.xorig = -slot->bitmap_left;
        out.yorig = out.height - slot->bitmap_top;
    }
    return true;
}

bool glyphOutline(SystemFont font, int code, float deviation, GlyphOutline& out) {
    out = GlyphOutline{};
    if (!font) return false;
    const FT_Face face = font->face;
    bool printable = false;
    // Loads in font units, without hinting or pixel size, so the bold's strength is in font units
    // as well: 2048 / 24 is 85.
    if (!loadGlyph(*font, code, FT_LOAD_NO_SCALE, face->units_per_EM / 24, printable)) return false;
    FT_GlyphSlot slot = face->glyph;
    const float scaleY = 1.0f / float(face->units_per_EM), scaleX = scaleY * font->outlineScaleX;
    out.advanceX = float(slot->advance.x) * scaleX;
    if (!printable || slot->outline.n_points == 0) return true;

    // The comparison also turns a NaN deviation into the minimum.
    Flattener flattener{out.contours, scaleX, scaleY, deviation > kMinDeviation ? deviation : kMinDeviation};
    const FT_Outline_Funcs funcs{
        &Flattener::moveTo, &Flattener::lineTo, &Flattener::conicTo, &Flattener::cubicTo, 0, 0};
    if (FT_Outline_Decompose(&slot->outline, &funcs, &flattener) != 0) {
        out = GlyphOutline{};
        return false;
    }
    // Closing points repeat the start; contours without area add nothing.
    for (std::vector<float>& c : out.contours) {
        // Must come before the removal below: a contour that goes from A to B and back to A
        // shrinks to two points here and is then dropped.
        if (c.size() >= 4 && c[0] == c[c.size() - 2] && c[1] == c.back()) c.resize(c.size() - 2);
    }
    out.contours.erase(std::remove_if(out.contours.begin(), out.contours.end(),
                                      [](const std::vector<float>& c) { return c.size() < 6; }),
                       out.contours.end());

    FT_BBox box{};
    // Measures the curves themselves, not their control points, after slant and bold have been
    // applied. The box stays zero when no contour is left.
    if (FT_Outline_Get_BBox(&slot->outline, &box) == 0 && !out.contours.empty()) {
        out.blackBoxX = float(box.xMax - box.xMin) * scaleX;
        out.blackBoxY = float(box.yMax - box.yMin) * scaleY;
        out.originX = float(box.xMin) * scaleX;
        // The top edge of the box, whereas originX is its left edge.
        out.originY = float(box.yMax) * scaleY;
    }
    return true;
}

}  // namespace pf
