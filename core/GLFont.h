// Fonts turn character codes 0 to 255 into display lists: each draws one glyph
// and moves the pen right, so a string is one glCallLists over its bytes.
#pragma once
#include <cstdint>

#include "core/DMReference.h"
#include "platform/Window.h"

class GLTexture;

class GLFont : public DMReference {
public:
    uint32_t listBase;  // first of 256 consecutive lists; 0 when none could be reserved
    int32_t height;
    int32_t width;
    int32_t spacing;

    // Spacing 0 takes the width, and a width of 0 half the height.
    GLFont(int height, int width, int spacing);

    void destroy() override { delete this; }
    virtual void bind() = 0;
    virtual void place(float x, float y, float z) = 0;
    virtual bool isTextured() = 0;
    virtual GLFont* acquire() {
        ++count;
        return this;
    }
    // How far the pen moves over one code, in the units the lists draw in.
    virtual float advance(int code) { return code >= firstCode() && code <= 255 ? float(spacing) : 0.0f; }

    // Calls the lists over the bytes after bind. Codes below firstCode have no
    // list of this font's and are left out, so no other object's list runs.
    void callLists(const char* text, int length);

protected:
    ~GLFont() override;
    // The lowest code that has a glyph list of this font's under bind's base.
    virtual int firstCode() const { return 0; }
    // Draws the glyphs of a run of codes that all have one, moving the pen past them.
    virtual void drawRun(const unsigned char* codes, int n);
};

// Glyphs cut from a 16 x 16 grid in one texture; cell 0 (top left) holds code 32.
class GLTexturedFont : public GLFont {
public:
    int32_t firstCharacter = 32;
    GLTexture* texture = nullptr;  // one reference held

    GLTexturedFont(int height, int width, int spacing, GLTexture* texture);

    void bind() override;
    // Replaces the current matrix: the text starts at (x, y, z) whatever came before.
    void place(float x, float y, float z) override;
    bool isTextured() override { return true; }
    GLTexturedFont* acquire() override {
        ++count;
        return this;
    }

protected:
    ~GLTexturedFont() override;
    int firstCode() const override { return firstCharacter; }
    // The run's quads in one batch: a list a glyph costs the driver a draw each.
    void drawRun(const unsigned char* codes, int n) override;
};

// Glyphs of a system face drawn as bitmaps at the raster position, which they advance.
class GLBitmapFont : public GLFont {
public:
    uint8_t loaded = 0;  // the face was found and its glyphs compiled

    // weight 1 to 1000 (700 bold); the device context is not needed to render the face.
    GLBitmapFont(pf::DeviceContext dc, const char* face, int height, int width, int weight, bool italic);

    void bind() override;
    void place(float x, float y, float z) override;
    bool isTextured() override { return false; }
    GLBitmapFont* acquire() override {
        ++count;
        return this;
    }

protected:
    ~GLBitmapFont() override = default;
};

// Em units, y up: the ink's box and its upper-left corner, and the pen advance.
struct GLGlyphMetrics {
    float blackBoxX, blackBoxY;
    float originX, originY;
    float cellIncX, cellIncY;
};

// Extruded glyphs of a system face in em units: the front at z = 0, the back
// at z = -extrusion, and the sides between.
class GLOutlineFont : public GLFont {
public:
    GLGlyphMetrics metrics[256] = {};
    uint8_t loaded = 0;  // the face was found and its glyphs compiled

    GLOutlineFont(pf::DeviceContext dc, const char* face, int height, int width, float extrusion, int weight,
                  bool italic);

    void bind() override;
    // Adds to the current matrix.
    void place(float x, float y, float z) override;
    bool isTextured() override { return false; }
    GLOutlineFont* acquire() override {
        ++count;
        return this;
    }
    float advance(int code) override { return code >= 0 && code <= 255 ? metrics[code].cellIncX : 0.0f; }

protected:
    ~GLOutlineFont() override = default;
};
