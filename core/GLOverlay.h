// The overlay root: items drawn over the 3-D view in window pixels (origin at
// the bottom-left), deepest first.
#pragma once
#include <cstdint>

#include "core/DSContainers.h"

class GLCamera;

struct GLOverlayVisible {
    uint8_t visible = 0;
};

class GLOverlayObject : public GLOverlayVisible, public DSSortableObject {
public:
    float depth = 0.0f;

    float sortKey() override { return depth; }
    virtual ~GLOverlayObject() = default;
    virtual void draw(GLCamera* camera) = 0;
    // Items that have a location answer these; others leave the values alone.
    virtual bool setLocation(float, float) { return false; }
    virtual bool location(float&, float&) const { return false; }
    virtual bool dimension(float&, float&) const { return false; }
};

class GLOverlay {
public:
    GLOverlayObject* current = nullptr;
    DSSortableArray<GLOverlayObject> items{8};

    GLOverlay() = default;
    GLOverlay(const GLOverlay&) = delete;
    GLOverlay& operator=(const GLOverlay&) = delete;

    void setCurrent(GLOverlayObject* item, float x, float y);
    void add(GLOverlayObject* item, float x, float y);
    void draw(GLCamera* camera);
    void moveCurrent(float dx, float dy, float maxX, float maxY, float minX, float minY);
};
