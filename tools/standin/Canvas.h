// A picture being painted: float samples, top row first, one (grey) or three
// (R, G, B) a pixel, turned into bytes when it is written out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace standin {

struct Colour {
    float r = 0, g = 0, b = 0;
};

Colour rgb(int r, int g, int b);  // from 0..255 channels
Colour mix(const Colour& a, const Colour& b, float t);
Colour scaled(const Colour& c, float factor);

// A map of coverage (0 to 1) a pixel, top row first: glyphs and shapes to lay
// over a canvas in any colour.
struct Coverage {
    int width = 0, height = 0;
    std::vector<float> values;

    Coverage() = default;
    Coverage(int w, int h) : width(w), height(h), values(size_t(w) * size_t(h), 0.0f) {}
    float at(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height ? values[size_t(y) * size_t(width) + size_t(x)] : 0.0f;
    }
    // Each block of factor x factor pixels averaged into one.
    Coverage reduced(int factor) const;
};

class Canvas {
public:
    Canvas(int width, int height, int channels);

    int width() const { return width_; }
    int height() const { return height_; }
    int channels() const { return channels_; }

    // Grey canvases take the mean of the colour's channels.
    void set(int x, int y, const Colour& c);
    Colour get(int x, int y) const;
    void blend(int x, int y, const Colour& c, float alpha);
    void fill(const Colour& c);
    // Pixels whose centres lie in [x0, x1) x [y0, y1).
    void fillRect(float x0, float y0, float x1, float y1, const Colour& c, float alpha = 1);
    // A disc with an edge softened over soft pixels.
    void fillDisc(float cx, float cy, float radius, const Colour& c, float alpha = 1, float soft = 1);
    // A stroke of the given width with round ends, its edge softened over a pixel.
    void drawLine(float x0, float y0, float x1, float y1, float width, const Colour& c, float alpha = 1);
    // A simple polygon (even-odd rule) by pixel centres.
    void fillPolygon(const std::vector<float>& xy, const Colour& c, float alpha = 1);
    // The coverage's top left at (x, y).
    void draw(const Coverage& shape, int x, int y, const Colour& c, float alpha = 1);

    // Samples as bytes, rounded and clamped, top row first.
    std::vector<uint8_t> bytes() const;

private:
    int width_, height_, channels_;
    std::vector<float> samples_;
};

}  // namespace standin
