// Fonts turn character codes 0 to 255 into display lists: each draws one glyph
// and moves the pen right, so a string is one glCallLists over its bytes.
#pragma once
#include <cstdint>

#include "core/DMReference.h"

class GLFont : public DMReference {
public:
    uint32_t listBase;
    int32_t height;
    int32_t width;
    int32_t spacing;

    GLFont(int height, int width, int spacing);

    void destroy() override { delete this; }
    virtual void bind() = 0;
    virtual void place(float x, float y, float z) = 0;
    virtual bool isTextured() = 0;
    virtual GLFont* acquire() {
        ++count;
        return this;
    }

protected:
    ~GLFont() override;
};
