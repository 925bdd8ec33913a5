// A decoded picture: tightly packed rows, bottom row first (as OpenGL wants),
// one grey byte, R G B, or R G B A a pixel. The operations rework the pixels
// in memory before they become a texture.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/Void.h"

class DRImage : public virtual Void {
public:
    uint8_t hasAlpha;
    uint8_t grey;
    uint8_t ownsData;
    uint8_t* data;  // from malloc when owned
    int32_t width;
    int32_t height;

    // Decoders refuse anything larger on either side: a hostile header must
    // not make us allocate gigabytes.
    static constexpr int32_t kMaxSide = 8192;
    static bool sizeAllowed(size_t width, size_t height) {
        return width > 0 && height > 0 && width <= size_t(kMaxSide) && height <= size_t(kMaxSide);
    }

    DRImage(bool hasAlpha, bool grey, bool ownsData);
    DRImage(int width, int height, uint8_t* data, bool hasAlpha, bool grey, bool ownsData);
    ~DRImage() override;
    DRImage(const DRImage&) = delete;
    DRImage& operator=(const DRImage&) = delete;

    int channels() const { return grey ? 1 : hasAlpha ? 4 : 3; }
    size_t pixelCount() const { return width > 0 && height > 0 ? size_t(width) * size_t(height) : 0; }

    // Alpha from the mask's level (grey byte, alpha byte or mean of R, G, B)
    // through the thresholds; hi < 0 copies the level. False, and nothing
    // changes, when the mask is not of the image's size.
    bool combineAlpha(const DRImage& mask, int hi, int lo);
    void setConstantAlpha(uint8_t alpha);
    // RGBA of one colour (intensity x 255) whose alpha is the grey level or the red byte.
    void greyToAlpha(float intensity, bool invert);
    void luminanceToAlpha(bool invert);
    void toRgb();
    // A grey height map becomes an RGB normal map, each component c stored as
    // (c + 1) x 127.5 rounded; any other image only drops its alpha.
    void heightToNormalMap(float spacing, float heightScale);
    // Shows the picture centred in the window for a number of seconds
    // (DRImageSplash.cpp); the renderer's camera stays orthographic.
    void showSplash(float seconds);

private:
    // Replaces the pixels by a new owned buffer of the given layout.
    void adopt(uint8_t* pixels, bool alpha, bool isGrey);
};

class DRJpegImage : public DRImage {
public:
    DRJpegImage(int colourKey, bool ownsData) : DRImage(colourKey >= 0, false, ownsData) {}
};

class DRPngImage : public DRImage {
public:
    DRPngImage(bool hasAlpha, bool grey, bool ownsData) : DRImage(hasAlpha, grey, ownsData) {}
};

class DRTgaImage : public DRImage {
public:
    DRTgaImage(bool hasAlpha, bool grey, bool ownsData) : DRImage(hasAlpha, grey, ownsData) {}
};

// Brightens in place keeping the hue: channels x factor, and when one passes
// 255 all shrink together until the largest is 255. Alpha stays; a grey pixel
// is its one byte.
void brightenPixels(uint8_t* data, int width, int height, float factor, bool hasAlpha, bool grey);
// The same rule on a float R, G, B triple with 1.0 as the ceiling.
void scaleColourClamped(float* rgb, float factor);
