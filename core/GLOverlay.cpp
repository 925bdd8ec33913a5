/*
 * Draws flat items over the scene: sprites, texts and a fill for the whole window. GLOverlay keeps
 * the items, sorts them before each drawing and remembers a current one that can be moved within
 * limits. Texts are drawn through their GLOverlayTexts, which binds the shared font and sets the
 * state that each text relies on. The draw methods leave culling, depth writes and texturing on
 * and blending off, and they expect the caller to have set a projection in window units.
 */
#include "core/GLOverlay.h"

#include "core/GLFont.h"
#include "core/GLHeaders.h"
#include "core/GLTexture.h"
#include "core/GLWin.h"

namespace {

// The text's width in the font's spacing, scaled.
float textWidth(const GLOverlayText& t, const GLFont& font) {
    // Each character counts the same: 5 characters at spacing 10 and scale 2 give 100.
    return float(t.length()) * float(font.spacing) * t.scale;
}

void rotateOnScreen(float angle) {
    // Degrees, clockwise for a positive angle with y pointing up.
    if (angle != 0) glRotatef(angle, 0, 0, -1);
}

}  // namespace

// ---- GLOverlay --------------------------------------------------------------------

void GLOverlay::setCurrent(GLOverlayObject* item, float x, float y) {
    if (current) items.remove(current);  // the caller keeps the old item
    current = nullptr;
    // A null item just takes the old one off and leaves nothing current.
    add(item, x, y);
}

void GLOverlay::add(GLOverlayObject* item, float x, float y) {
    current = item;
    if (!item) return;
    // An item listed twice would be deleted twice.
    bool listed = false;
    for (int i = 0; i < items.count && !listed; ++i) listed = items.data[i] == item;
    if (!listed) items.add(item);
    if (GLOverlayLocation* at = item->overlayLocation()) {
        // A negative coordinate keeps the item's own: -1, 40 moves only y.
        if (x >= 0) at->x = x;
        if (y >= 0) at->y = y;
    }
}

void GLOverlay::draw(GLCamera* camera) {
    // Reorders the list itself, so an item's index may differ after a drawing.
    items.sortAll();
    for (int i = 0; i < items.count; ++i)
        if (items.data[i] && items.data[i]->visible) items.data[i]->draw(camera);
}

void GLOverlay::moveCurrent(float dx, float dy, float maxX, float maxY, float minX, float minY) {
    if (!current || !current->visible || (dx == 0 && dy == 0)) return;
    GLOverlayLocation* at = current->overlayLocation();
    if (!at) return;
    const GLOverlayDimension* size = current->overlayDimension();
    const float w = size ? float(int(size->width)) : 0.0f, h = size ? float(int(size->height)) : 0.0f;
    float x = at->x + dx, y = at->y + dy;
    if (x < minX) x = minX;
    if (y < minY) y = minY;
    // With maxX = 800 and a width of 100, an x of 700 or more becomes 699. The upper limit is
    // applied last, so it wins over minX when the item is too wide for the range.
    if (x >= maxX - w) x = maxX - w - 1;
    if (y >= maxY - h) y = maxY - h - 1;
    at->x = x;
    at->y = y;
}

void overlayWindowSize(int& width, int& height) {
    if (gWindow) {
        width = gWindow->width;
        height = gWindow->height;
        return;
    }
    // Without a window the current viewport stands in; its entries 2 and 3 are width and height.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    width = viewport[2];
    height = viewport[3];
}

// ---- GLOverlaySprite ----------------------------------------------------------------

GLOverlaySprite::GLOverlaySprite(float w, float h, GLTexture* t, bool b, float leftS, float bottomT, float rightS,
                                 float topT, float px, float py)
    : GLOverlayLocation(px, py),
      GLOverlayRotation(0),
      GLOverlayDimension(w, h),
      GLOverlayColor(1, 1, 1, 1),
      GLOverlayTextureCoord(leftS, bottomT, rightS, topT),
      blend(b) {
    // Takes a reference of its own, which the destructor releases.
    if (t) texture = t->acquire();
}

GLOverlaySprite::~GLOverlaySprite() { dmRelease(texture); }

void GLOverlaySprite::draw(GLCamera*) {
    glDisable(GL_CULL_FACE);
    const bool blended = blend || a < 1;
    if (blended) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_ALPHA_TEST);
        glDepthMask(GL_FALSE);
    }
    glColor4f(r, g, b, a);
    if (texture)
        texture->bind();
    else
        glBindTexture(GL_TEXTURE_2D, 0);  // untextured rather than whatever was bound last
    glPushMatrix();
    // x and y are the sprite's centre: a width of 64 at x = 100 spans 68 to 132. Rotating after
    // the move turns it about that centre.
    glTranslatef(x, y, 0);
    rotateOnScreen(angle);
    glNormal3f(0, 0, -1);
    const float w = width / 2, h = height / 2;
    const GLfloat coords[8] = {rightS, bottomT, rightS, topT, leftS, bottomT, leftS, topT};
    const GLfloat corners[12] = {w, -h, 0, w, h, 0, -w, -h, 0, -w, h, 0};
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    // Both pointers refer to local arrays, so the drawing has to happen before returning, and
    // later code that uses these arrays must set its own pointers.
    glTexCoordPointer(2, GL_FLOAT, 0, coords);
    glVertexPointer(3, GL_FLOAT, 0, corners);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_CULL_FACE);
    if (blended) {
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        glDepthMask(GL_TRUE);
    }
    glPopMatrix();
}

// ---- GLOverlayText and GLOverlayTexts -----------------------------------------------

GLOverlayText::GLOverlayText(const char* t, float cr, float cg, float cb, float px, float py)
    : GLOverlayLocation(px, py), GLOverlayRotation(0), GLOverlayColor(cr, cg, cb, 1), String(t) {}

GLOverlayText::GLOverlayText(const char* t, float px, float py) : GLOverlayText(t, 1, 1, 1, px, py) {}

void GLOverlayText::draw(GLFont* font) {
    const bool blended = a < 1;
    if (blended) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    // Set before the raster position below, because OpenGL fixes the colour of bitmaps when that
    // position is set.
    glColor4f(r, g, b, a);
    glPushMatrix();
    const float w = textWidth(*this, *font);
    // Alignment 0 starts the text at x, 1 centres it and any other value ends it there: for x =
    // 400 and a width of 100 it starts at 400, 350 or 300. Rotation then turns it about its start.
    const float offset = alignment == 0 ? 0 : alignment == 1 ? w / 2 : w;
    glTranslatef(x - offset, y, 0);
    if (scale != 1) glScalef(scale, scale, 1);
    rotateOnScreen(angle);
    // Bitmap glyphs start at the raster position, which the matrix moves only when it is set.
    if (!font->isTextured()) font->place(0, 0, 0);
    font->callLists(text, length());
    glPopMatrix();
    if (blended) glDisable(GL_BLEND);
}

GLOverlayTexts::GLOverlayTexts(GLFont* f) : GLOverlayLocation(0, 0), GLOverlayRotation(0), DSArray(1) {
    if (f) font = f->acquire();
}

// The texts go with the array, after the font.
GLOverlayTexts::~GLOverlayTexts() { dmRelease(font); }

void GLOverlayTexts::draw(GLCamera*) {
    if (!font) return;
    font->bind();
    // This pointer, not isTextured alone, decides both the state set here and the state undone at
    // the end, so the two match.
    auto* textured = font->isTextured() ? dynamic_cast<GLTexturedFont*>(font) : nullptr;
    if (textured) {
        if (textured->texture) textured->texture->bind();
        glEnable(GL_ALPHA_TEST);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    glPushMatrix();
    // Moves and turns the texts as one group; each text's own position is relative to this.
    glTranslatef(x, y, 0);
    rotateOnScreen(angle);
    for (int i = 0; i < count; ++i)
        if (data[i] && data[i]->visible) data[i]->draw(font);
    glPopMatrix();
    if (textured)
        glDisable(GL_ALPHA_TEST);
    else
        glEnable(GL_TEXTURE_2D);
}

GLOverlayText* GLOverlayTexts::textAt(float px, float py) {
    if (!font) return nullptr;
    for (int i = 0; i < count; ++i) {
        GLOverlayText* t = data[i];
        if (!t || !t->visible) continue;
        // Adds the list's position, as draw does through the matrix. Where boxes overlap, the
        // earliest visible text in the list is returned.
        const float x0 = t->x + x, y0 = t->y + y, w = textWidth(*t, *font);
        float left = x0, right = x0 + w;
        if (t->alignment == 1) {
            // A centred text of width 80 at 200 is hit from 160 to 240, edges included.
            left = x0 - w / 2;
            right = x0 + w / 2;
        } else if (t->alignment != 0) {
            left = x0 - float(int(w));
            right = x0;
        }
        if (px >= left && px <= right && py >= y0 && py <= y0 + float(font->height) * t->scale) return t;
    }
    return nullptr;
}

// ---- GLOverlayFill ------------------------------------------------------------------

void GLOverlayFill::draw(GLCamera*) {
    if (a == 0) return;
    int w = 0, h = 0;
    // Asked for at each drawing, so the fill follows a resized window.
    overlayWindowSize(w, h);
    glDisable(GL_CULL_FACE);
    // A texture left bound would otherwise tint the plain colour.
    glDisable(GL_TEXTURE_2D);
    const bool blended = a < 1;
    if (blended) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glColor4f(r, g, b, a);
    glBegin(GL_TRIANGLE_STRIP);
    glVertex3f(0, 0, depth);
    glVertex3f(float(w), 0, depth);
    glVertex3f(0, float(h), depth);
    glVertex3f(float(w), float(h), depth);
    glEnd();
    if (blended) glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
}
