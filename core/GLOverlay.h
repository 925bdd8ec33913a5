// The overlay root: items drawn over the 3-D view in window pixels (origin at
// the bottom-left), deepest first. Items are made of plain attribute parts.
#pragma once
#include <cstdint>

#include "core/DSContainers.h"
#include "core/GLObject.h"

class GLCamera;
class GLFont;
class GLTexture;

struct GLOverlayVisible {
    uint8_t visible = 0;
};

struct GLOverlayLocation {
    float x, y;
    GLOverlayLocation(float px, float py) : x(px), y(py) {}
};

// Degrees, clockwise on the screen.
struct GLOverlayRotation {
    float angle;
    explicit GLOverlayRotation(float radians) : angle(float(double(radians) * 57.29577951308232)) {}
};

struct GLOverlayDimension {
    float width, height;
    GLOverlayDimension(float w, float h) : width(w), height(h) {}
};

struct GLOverlayColor {
    float r, g, b, a;
    GLOverlayColor(float cr, float cg, float cb, float ca) : r(cr), g(cg), b(cb), a(ca) {}
};

struct GLOverlayTextureCoord {
    float rightS, leftS, topT, bottomT;
    GLOverlayTextureCoord(float left, float bottom, float right, float top)
        : rightS(right), leftS(left), topT(top), bottomT(bottom) {}
};

class GLOverlayObject : public GLOverlayVisible, public DSSortableObject {
public:
    float depth = 0.0f;

    float sortKey() override { return depth; }
    ~GLOverlayObject() override = default;
    virtual void draw(GLCamera* camera) = 0;
    // The parts an item has, null when it has none: the root places and moves
    // only items with a location.
    virtual GLOverlayLocation* overlayLocation() { return nullptr; }
    virtual const GLOverlayDimension* overlayDimension() const { return nullptr; }
};

class GLOverlay {
public:
    GLOverlayObject* current = nullptr;
    DSSortableArray<GLOverlayObject> items{8};  // owned, the current item among them

    GLOverlay() = default;
    ~GLOverlay() = default;
    GLOverlay(const GLOverlay&) = delete;
    GLOverlay& operator=(const GLOverlay&) = delete;

    // The previous current item leaves the list (the caller keeps it); the new
    // one is appended and placed: a negative coordinate keeps its own.
    void setCurrent(GLOverlayObject* item, float x, float y);
    // The same, leaving the previous current item in the list.
    void add(GLOverlayObject* item, float x, float y);
    void draw(GLCamera* camera);
    // Clamped to [min, max - size - 1] on each axis.
    void moveCurrent(float dx, float dy, float maxX, float maxY, float minX, float minY);
};

// The drawing size of the window, in pixels: the renderer's, or the current
// GL viewport's when there is no window.
void overlayWindowSize(int& width, int& height);

class GLOverlaySprite : public GLOverlayObject,
                        public GLOverlayLocation,
                        public GLOverlayRotation,
                        public GLOverlayDimension,
                        public GLOverlayColor,
                        public GLOverlayTextureCoord {
public:
    GLTexture* texture = nullptr;  // one reference held
    uint8_t blend;

    GLOverlaySprite(float width, float height, GLTexture* texture, bool blend, float leftS, float bottomT, float rightS,
                    float topT, float x, float y);
    ~GLOverlaySprite() override;

    // Centred on its location.
    void draw(GLCamera* camera) override;
    GLOverlayLocation* overlayLocation() override { return this; }
    const GLOverlayDimension* overlayDimension() const override { return this; }
};

// One line of a text group; the group draws it.
class GLOverlayText : public GLVisible,
                      public GLOverlayLocation,
                      public GLOverlayRotation,
                      public GLOverlayColor,
                      public String,
                      public virtual Void {
public:
    int32_t alignment = 1;  // 0 left, 1 centred, any other right
    float scale = 1.0f;

    GLOverlayText(const char* text, float r, float g, float b, float x, float y);
    GLOverlayText(const char* text, float x, float y);
    ~GLOverlayText() override = default;

    void draw(GLFont* font);
};

class GLOverlayTexts : public GLOverlayObject,
                       public GLOverlayLocation,
                       public GLOverlayRotation,
                       public DSArray<GLOverlayText, 1> {
public:
    GLFont* font = nullptr;  // one reference held

    explicit GLOverlayTexts(GLFont* font);
    ~GLOverlayTexts() override;

    void draw(GLCamera* camera) override;
    // The first visible text whose box holds the point, edges included; the
    // group's rotation is not applied.
    GLOverlayText* textAt(float x, float y);
    GLOverlayLocation* overlayLocation() override { return this; }
};

// Fills the whole window with a colour at the item's depth.
class GLOverlayFill : public GLOverlayObject, public GLOverlayColor {
public:
    GLOverlayFill(float r, float g, float b, float a) : GLOverlayColor(r, g, b, a) {}
    ~GLOverlayFill() override = default;

    void draw(GLCamera* camera) override;
};
