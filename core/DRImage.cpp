/*
 * Reworks decoded pixels in memory: sets or derives alpha, converts between grey, RGB and RGBA,
 * turns height maps into normals and brightens colours. An operation that needs another pixel
 * layout fills a new malloc buffer and passes it to adopt, which swaps the buffer and the layout
 * flags together, since channels() derives the pixel stride from those flags. If that allocation
 * fails, the image keeps its old pixels and layout. Images that already have four channels get new
 * alpha in place.
 */
#include "core/DRImage.h"

#include <cmath>
#include <cstdlib>

namespace {
// The range tests come before the cast because converting an out-of-range double to a byte is
// undefined. The fraction is cut, so 254.9 gives 254; a caller that wants rounding adds 0.5 first.
uint8_t clampByte(double v) {
    if (!(v > 0)) return 0;  // also NaN
    if (v >= 255) return 255;
    return uint8_t(v);
}

// Null means either no pixels or no memory, so callers that must tell these apart check the count
// beforehand.
uint8_t* allocatePixels(size_t count, int channels) {
    return count ? static_cast<uint8_t*>(std::malloc(count * size_t(channels))) : nullptr;
}

struct Vec3 {
    float x, y, z;
};
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector comes back unchanged instead of being divided by its zero length.
Vec3 normalised(const Vec3& v) {
    float q = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!(q > 0)) return v;
    float k = 1.0f / std::sqrt(q);
    return {v.x * k, v.y * k, v.z * k};
}
// Maps -1 to 0, 0 to 128 and 1 to 255.
uint8_t encodeComponent(float c) { return clampByte(std::floor((double(c) + 1.0) * 127.5 + 0.5)); }

// The image's colours as RGBA (a grey level spread to R, G and B), with the
// alpha that alphaOf(pixel index, pixel bytes) gives; null when out of memory.
template <typename AlphaOf>
uint8_t* widenToRgba(const DRImage& image, AlphaOf alphaOf) {
    const size_t n = image.pixelCount();
    const int c = image.channels();
    uint8_t* out = allocatePixels(n, 4);
    if (!out) return nullptr;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = image.data + i * size_t(c);
        uint8_t* q = out + i * 4;
        q[0] = p[0];
        q[1] = c == 1 ? p[0] : p[1];
        q[2] = c == 1 ? p[0] : p[2];
        q[3] = alphaOf(i, p);
    }
    return out;
}
}  // namespace

DRImage::DRImage(bool hasAlpha, bool grey, bool ownsData)
    : hasAlpha(hasAlpha), grey(grey), ownsData(ownsData), data(nullptr), width(0), height(0) {}

DRImage::DRImage(int width, int height, uint8_t* data, bool hasAlpha, bool grey, bool ownsData)
    : hasAlpha(hasAlpha), grey(grey), ownsData(ownsData), data(data), width(width), height(height) {}

DRImage::~DRImage() {
    if (ownsData) std::free(data);
}

// The new pixels must come from malloc, because the image frees them from now on. The old buffer
// may be freed here, so everything needed from it must already be copied; a buffer the image did
// not own is left to its owner.
void DRImage::adopt(uint8_t* pixels, bool alpha, bool isGrey) {
    if (ownsData) std::free(data);
    data = pixels;
    ownsData = 1;
    hasAlpha = alpha;
    grey = isGrey;
}

bool DRImage::combineAlpha(const DRImage& mask, int hi, int lo) {
    size_t n = pixelCount();
    if (!data || !mask.data || n == 0 || mask.width != width || mask.height != height) return false;
    // With hi 200 and lo 100 the scale is 2.55, so level 150 becomes 127, while 100 and below give
    // 0 and 200 and up give 255. When hi equals lo no level lies between them, and the scale is
    // only kept from dividing by zero.
    const float scale = hi == lo ? 1.0f : float(255.0 / (double(hi) - double(lo)));
    const int mc = mask.channels();
    auto alphaAt = [&](size_t i) -> uint8_t {
        const uint8_t* p = mask.data + i * size_t(mc);
        int m = mc == 1 ? p[0] : mc == 4 ? p[3] : (p[0] + p[1] + p[2]) / 3;
        if (hi < 0) return uint8_t(m);
        if (m >= hi) return 255;
        if (m > lo) return clampByte(float(double(m) - double(lo)) * scale);
        return 0;
    };
    if (channels() == 4) {
        for (size_t i = 0; i < n; ++i) data[i * 4 + 3] = alphaAt(i);
        return true;
    }
    uint8_t* out = widenToRgba(*this, [&](size_t i, const uint8_t*) { return alphaAt(i); });
    if (!out) return false;
    adopt(out, true, false);
    return true;
}

void DRImage::setConstantAlpha(uint8_t alpha) {
    size_t n = pixelCount();
    if (!data || n == 0) return;
    if (channels() == 4) {
        for (size_t i = 0; i < n; ++i) data[i * 4 + 3] = alpha;
        return;
    }
    uint8_t* out = widenToRgba(*this, [&](size_t, const uint8_t*) { return alpha; });
    if (out) adopt(out, true, false);
}

// Unlike luminanceToAlpha, this discards the picture's colours. An image that already has alpha is
// left alone by both.
void DRImage::greyToAlpha(float intensity, bool invert) {
    size_t n = pixelCount();
    if (hasAlpha || !data || n == 0) return;
    const int c = channels();
    // Intensity 0.5 gives 127; values outside 0 to 1 end at 0 or 255.
    const uint8_t v = clampByte(std::trunc(double(intensity) * 255.0));
    uint8_t* out = allocatePixels(n, 4);
    if (!out) return;
    for (size_t i = 0; i < n; ++i) {
        uint8_t level = data[i * size_t(c)];  // the grey byte, or the red one
        uint8_t* q = out + i * 4;
        q[0] = q[1] = q[2] = v;
        q[3] = invert ? uint8_t(255 - level) : level;
    }
    adopt(out, true, false);
}

void DRImage::luminanceToAlpha(bool invert) {
    if (hasAlpha || !data || pixelCount() == 0) return;
    const int c = channels();
    uint8_t* out = widenToRgba(*this, [&](size_t, const uint8_t* p) {
        // The plain mean, not a weighted luminance: 90, 120, 30 gives 80, or 175 inverted.
        const uint8_t level = c == 1 ? p[0] : uint8_t((p[0] + p[1] + p[2]) / 3);
        return invert ? uint8_t(255 - level) : level;
    });
    if (out) adopt(out, true, false);
}

void DRImage::toRgb() {
    size_t n = pixelCount();
    const int c = channels();
    // The flags are cleared even when there are no pixels, so channels() reports 3 afterwards.
    if (c == 3 || !data || n == 0) {
        hasAlpha = grey = 0;
        return;
    }
    uint8_t* out = allocatePixels(n, 3);
    if (!out) return;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = data + i * size_t(c);
        uint8_t* q = out + i * 3;
        q[0] = p[0];
        q[1] = c == 1 ? p[0] : p[1];
        q[2] = c == 1 ? p[0] : p[2];
    }
    adopt(out, false, false);
}

void DRImage::heightToNormalMap(float spacing, float heightScale) {
    if (channels() != 1) {
        toRgb();
        return;
    }
    const size_t n = pixelCount();
    if (!data || n == 0) return;
    uint8_t* out = allocatePixels(n, 3);
    if (!out) return;
    const size_t w = size_t(width);
    const float d = spacing, s = heightScale;
    for (size_t i = 0; i < n; ++i) {
        const size_t column = i % w;
        // Neighbours wrap round the edges, so a tiled map has no seam. With 4 columns and 3 rows,
        // pixel 9 in the last row takes pixel 1 as its upper neighbour, and pixel 3 takes pixel 0
        // as its right one.
        const size_t up = i + w >= n ? i + w - n : i + w;
        const size_t down = i < w ? i + n - w : i - w;
        const size_t right = column == w - 1 ? i + 1 - w : i + 1;
        const size_t left = column == 0 ? i + w - 1 : i - 1;
        const float h = data[i];
        // Vectors from this pixel to its four neighbours, with the scaled height difference as z.
        const Vec3 u{0, d, (data[up] - h) * s};
        const Vec3 l{-d, 0, (data[left] - h) * s};
        const Vec3 dn{0, -d, (data[down] - h) * s};
        const Vec3 r{d, 0, (data[right] - h) * s};
        // Going round in this order makes each cross product point towards positive z; swapping
        // the operands would flip the normals. Each face is normalised first, so steep ones weigh
        // no more in the sum. A flat area with non-zero spacing gives (0, 0, 1), stored as 128,
        // 128, 255.
        const Vec3 faces[4] = {normalised(cross(u, l)), normalised(cross(l, dn)), normalised(cross(dn, r)),
                               normalised(cross(r, u))};
        Vec3 sum{0, 0, 0};
        for (const Vec3& f : faces) sum = {sum.x + f.x, sum.y + f.y, sum.z + f.z};
        const Vec3 normal = normalised(sum);
        out[i * 3 + 0] = encodeComponent(normal.x);
        out[i * 3 + 1] = encodeComponent(normal.y);
        out[i * 3 + 2] = encodeComponent(normal.z);
    }
    adopt(out, false, false);
}

void brightenPixels(uint8_t* data, int width, int height, float factor, bool hasAlpha, bool grey) {
    if (!data || width <= 0 || height <= 0) return;
    const size_t n = size_t(width) * size_t(height);
    // Grey is tested first, as in channels(), so a grey image has one byte a pixel whatever
    // hasAlpha says.
    const size_t step = grey ? 1 : hasAlpha ? 4 : 3;
    const int colours = grey ? 1 : 3;
    for (size_t i = 0; i < n; ++i) {
        uint8_t* p = data + i * step;
        // Factor 2 turns 200, 100, 50 into 400, 200, 100, which shrinks to 255, 127, 63. Working
        // in doubles keeps the values above 255 that the ratio needs.
        double v[3], largest = 0;
        for (int k = 0; k < colours; ++k) {
            v[k] = double(p[k]) * double(factor);
            if (v[k] > largest) largest = v[k];
        }
        // Multiplying before dividing keeps the largest channel at exactly 255.
        for (int k = 0; k < colours; ++k) p[k] = clampByte(largest > 255 ? v[k] * 255.0 / largest : v[k]);
    }
}

void scaleColourClamped(float* rgb, float factor) {
    float largest = 0;
    for (int k = 0; k < 3; ++k) {
        rgb[k] *= factor;
        if (rgb[k] > largest) largest = rgb[k];
    }
    // Doubling 0.8, 0.4, 0.2 gives 1.6, 0.8, 0.4 and then 1, 0.5, 0.25. Negative components are
    // not raised to 0 here.
    if (largest > 1.0f) {
        const float k = 1.0f / largest;
        for (int i = 0; i < 3; ++i) rgb[i] *= k;
    }
}
