#include "core/GLOverlay.h"

void GLOverlay::setCurrent(GLOverlayObject* item, float x, float y) {
    if (current) items.remove(current);  // the caller keeps the old item
    current = nullptr;
    add(item, x, y);
}

void GLOverlay::add(GLOverlayObject* item, float x, float y) {
    current = item;
    if (!item) return;
    items.add(item);
    float ox = 0, oy = 0;
    if (item->location(ox, oy)) item->setLocation(x >= 0 ? x : ox, y >= 0 ? y : oy);
}

void GLOverlay::draw(GLCamera* camera) {
    items.sortAll();
    for (int i = 0; i < items.count; ++i)
        if (items.data[i] && items.data[i]->visible) items.data[i]->draw(camera);
}

void GLOverlay::moveCurrent(float dx, float dy, float maxX, float maxY, float minX, float minY) {
    if (!current || !current->visible || (dx == 0 && dy == 0)) return;
    float x, y, w = 0, h = 0;
    if (!current->location(x, y)) return;
    current->dimension(w, h);
    x += dx;
    y += dy;
    if (x < minX) x = minX;
    if (y < minY) y = minY;
    float limitX = maxX - float(int(w)), limitY = maxY - float(int(h));
    if (x >= limitX) x = limitX - 1;
    if (y >= limitY) y = limitY - 1;
    current->setLocation(x, y);
}
