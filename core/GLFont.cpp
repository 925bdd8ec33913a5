#include "core/GLFont.h"

#include "core/GLHeaders.h"
#include "core/GLWin.h"

GLFont::GLFont(int h, int w, int s) : height(h), width(w), spacing(s != 0 ? s : (w != 0 ? w : (h >> 1))) {
    listBase = glGenLists(256);
}

GLFont::~GLFont() {
    if (listBase) glDeleteLists(listBase, 256);
}

// Replaced by the bitmap font once system fonts are drawn.
GLFont* createDefaultFont(pf::DeviceContext) { return nullptr; }
