/*
 * Paints shapes into one row-major buffer of floats and turns it into bytes at the end.
 * Rectangles, discs, lines, polygons and coverages work out how much of a pixel they cover, then
 * pass through blend, which clips to the picture, mixes with what is there and stores through set.
 * Later shapes therefore lie over earlier ones. Pixel (x, y) has its centre at (x + 0.5, y + 0.5)
 * for the geometric shapes. Samples may leave 0 to 1 while painting, since only bytes clamps them.
 */
#include "tools/standin/Canvas.h"

#include <algorithm>
#include <cmath>

namespace standin {

Colour rgb(int r, int g, int b) { return {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f}; }

Colour mix(const Colour& a, const Colour& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour scaled(const Colour& c, float factor) { return {c.r * factor, c.g * factor, c.b * factor}; }

Coverage Coverage::reduced(int factor) const {
    // Sizes round up, so a width of 10 reduced by 4 gives 3 columns. The share stays 1/16 even for
    // a cut-off block: the last column there holds only 2 of its 4 source columns, and full
    // coverage comes out as 0.5.
    Coverage out((width + factor - 1) / factor, (height + factor - 1) / factor);
    const float share = 1.0f / float(factor * factor);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.values[size_t(y / factor) * size_t(out.width) + size_t(x / factor)] += at(x, y) * share;
    return out;
}

Canvas::Canvas(int width, int height, int channels)
    : width_(width),
      height_(height),
      channels_(channels),
      samples_(size_t(width) * size_t(height) * size_t(channels)) {}

void Canvas::set(int x, int y, const Colour& c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    float* p = &samples_[(size_t(y) * size_t(width_) + size_t(x)) * size_t(channels_)];
    // Any count other than 1 touches three samples a pixel, so a canvas needs 1 or 3 channels.
    if (channels_ == 1) {
        p[0] = (c.r + c.g + c.b) / 3.0f;
    } else {
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
}

// Outside coordinates read the nearest edge pixel, whereas set ignores them. The clamp needs a
// canvas of at least one pixel each way.
Colour Canvas::get(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const float* p = &samples_[(size_t(y) * size_t(width_) + size_t(x)) * size_t(channels_)];
    return channels_ == 1 ? Colour{p[0], p[0], p[0]} : Colour{p[0], p[1], p[2]};
}

void Canvas::blend(int x, int y, const Colour& c, float alpha) {
    if (alpha <= 0 || x < 0 || y < 0 || x >= width_ || y >= height_) return;
    set(x, y, alpha >= 1 ? c : mix(get(x, y), c, alpha));
}

void Canvas::fill(const Colour& c) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) set(x, y, c);
}

void Canvas::fillRect(float x0, float y0, float x1, float y1, const Colour& c, float alpha) {
    // The first pixel whose centre is at or past the edge: 2.5 to 4.5 gives ceil(2) = 2 up to
    // ceil(4) = 4, so columns 2 and 3. Rectangles sharing an edge never paint a pixel twice, which
    // would show when alpha is below 1.
    const int xa = std::max(0, int(std::ceil(x0 - 0.5f))), xb = std::min(width_, int(std::ceil(x1 - 0.5f)));
    const int ya = std::max(0, int(std::ceil(y0 - 0.5f))), yb = std::min(height_, int(std::ceil(y1 - 0.5f)));
    for (int y = ya; y < yb; ++y)
        for (int x = xa; x < xb; ++x) blend(x, y, c, alpha);
}

void Canvas::fillDisc(float cx, float cy, float radius, const Colour& c, float alpha, float soft) {
    // Keeps the division below defined when a hard edge is asked for.
    soft = std::max(soft, 0.01f);
    const int xa = std::max(0, int(cx - radius - soft)), xb = std::min(width_ - 1, int(cx + radius + soft) + 1);
    const int ya = std::max(0, int(cy - radius - soft)), yb = std::min(height_ - 1, int(cy + radius + soft) + 1);
    for (int y = ya; y <= yb; ++y)
        for (int x = xa; x <= xb; ++x) {
            const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            // Half coverage falls on the radius itself. With radius 5 and soft 2, a distance of 4
            // gives 1, 5 gives 0.5 and 6 gives 0.
            const float cover = std::clamp((radius - d) / soft + 0.5f, 0.0f, 1.0f);
            blend(x, y, c, alpha * cover);
        }
}

void Canvas::drawLine(float x0, float y0, float x1, float y1, float width, const Colour& c, float alpha) {
    const float half = width / 2;
    const int xa = std::max(0, int(std::min(x0, x1) - half - 1)),
              xb = std::min(width_ - 1, int(std::max(x0, x1) + half + 1));
    const int ya = std::max(0, int(std::min(y0, y1) - half - 1)),
              yb = std::min(height_ - 1, int(std::max(y0, y1) + half + 1));
    const float dx = x1 - x0, dy = y1 - y0, lengthSquared = dx * dx + dy * dy;
    for (int y = ya; y <= yb; ++y)
        for (int x = xa; x <= xb; ++x) {
            const float px = float(x) + 0.5f - x0, py = float(y) + 0.5f - y0;
            // The nearest point of the segment, as a fraction of its length. Clamping it makes the
            // ends round, and a line of no length becomes a dot instead of dividing by zero.
            const float t = lengthSquared > 0 ? std::clamp((px * dx + py * dy) / lengthSquared, 0.0f, 1.0f) : 0.0f;
            const float d = std::hypot(px - t * dx, py - t * dy);
            blend(x, y, c, alpha * std::clamp(half - d + 0.5f, 0.0f, 1.0f));
        }
}

void Canvas::fillPolygon(const std::vector<float>& xy, const Colour& c, float alpha) {
    const size_t n = xy.size() / 2;
    if (n < 3) return;
    for (int y = 0; y < height_; ++y) {
        const float py = float(y) + 0.5f;
        std::vector<float> crossings;
        for (size_t i = 0; i < n; ++i) {
            const float ax = xy[2 * i], ay = xy[2 * i + 1];
            const float bx = xy[2 * ((i + 1) % n)], by = xy[2 * ((i + 1) % n) + 1];
            // Counting an end on the scan line as above it makes a vertex shared by two edges
            // count once where the outline passes through. Level edges fail the test, so by - ay
            // is never zero here, and the closed outline gives an even number of crossings to pair
            // up.
            if ((ay <= py) != (by <= py)) crossings.push_back(ax + (py - ay) / (by - ay) * (bx - ax));
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t k = 0; k + 1 < crossings.size(); k += 2)
            for (int x = std::max(0, int(std::ceil(crossings[k] - 0.5f)));
                 x < std::min(width_, int(std::ceil(crossings[k + 1] - 0.5f))); ++x)
                blend(x, y, c, alpha);
    }
}

void Canvas::draw(const Coverage& shape, int x, int y, const Colour& c, float alpha) {
    for (int v = 0; v < shape.height; ++v)
        for (int u = 0; u < shape.width; ++u) blend(x + u, y + v, c, alpha * shape.at(u, v));
}

std::vector<uint8_t> Canvas::bytes() const {
    std::vector<uint8_t> out(samples_.size());
    for (size_t i = 0; i < samples_.size(); ++i)
        out[i] = uint8_t(std::lround(std::clamp(samples_[i], 0.0f, 1.0f) * 255.0f));
    return out;
}

}  // namespace standin
