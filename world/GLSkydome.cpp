/*
 * Builds a dome of vertices once and recolours it from the sun's direction. The constructor lays
 * out the zenith, the rings and their indices, then calls updateColors; after that, changed fields
 * show only when updateColors is called again. It fills the colour array that drawDome sends to GL
 * and also the horizon, haze and sun light outputs. The sun light feeds back: twilightTint reads
 * the value left by the previous update, so near sunrise and sunset a result depends on the one
 * before it.
 */
#include "world/GLSkydome.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/GLRenderer.h"
#include "core/M3tMath.h"

namespace {

const float kHalfPi = 1.57079632679f;

float sinDegrees(float d) { return std::sin(d * kPi / 180.0f); }

// 255 from 1 up; below 0 nothing.
uint8_t channelByte(float c) {
    if (c >= 1) return 255;
    // Written as a negated test so that NaN also ends up as 0.
    if (!(c > 0)) return 0;
    return uint8_t(255 * c);
}

// Rising ramp: 0 at low and below, 1 at high and above.
float risingRamp(float h, float low, float high) {
    if (h >= high) return 1;
    if (h <= low) return 0;
    // A quarter cosine, steep at low and flat at high: halfway between the two it is already
    // 0.707.
    return std::cos((high - h) / (high - low) * kHalfPi);
}

}  // namespace

GLSkydome::GLSkydome(int s, int r, float radius, GLenum source, GLenum destination)
    : GLBackground(1, 1, 1, 1, source, destination),
      slices(s),
      rings(r),
      twilightLow(sinDegrees(-8)),
      twilightHigh(sinDegrees(8)),
      daylightLow(sinDegrees(0)),
      daylightHigh(sinDegrees(10)),
      sunriseLow(sinDegrees(-1)),
      sunriseHigh(sinDegrees(3)) {
    // 16-bit indices reach vertex 65535, and the product is taken in 64 bits so it cannot
    // overflow. An empty dome keeps null arrays; updateColors and drawDome both stop on
    // vertexCount 0.
    if (slices < 1 || rings < 1 || int64_t(slices) * rings + 1 > 65536) {
        slices = rings = 0;
        return;
    }
    vertexCount = slices * rings + 1;
    vertices = static_cast<float*>(std::calloc(size_t(vertexCount) * 3, sizeof(float)));
    colors = static_cast<uint8_t*>(std::calloc(size_t(vertexCount) * 3, 1));
    // The fan takes the zenith, every slice and the first slice again; each band takes two indices
    // per slice plus a closing pair. With 8 slices and 3 rings that is 10 + 2 * 18 = 46.
    indexCount = slices + 2 + (rings - 1) * (2 * slices + 2);
    indices = static_cast<uint16_t*>(std::calloc(size_t(indexCount), sizeof(uint16_t)));

    // The zenith's x and z are already 0 from calloc.
    vertices[1] = radius;
    float* v = vertices + 3;
    // Three rings stand at 60, 30 and 0 degrees of elevation, so the last one stored is the
    // horizon.
    for (int k = rings - 1; k >= 0; --k) {
        float e = float(k) * kHalfPi / float(rings);
        for (int i = 0; i < slices; ++i) {
            float a = float(i) * 4 * kHalfPi / float(slices);
            *v++ = radius * std::cos(e) * std::cos(a);
            *v++ = radius * std::sin(e);
            *v++ = radius * std::cos(e) * std::sin(a);
        }
    }

    uint16_t* x = indices;
    for (int i = 0; i <= slices; ++i) *x++ = uint16_t(i);
    *x++ = 1;
    // Each band zigzags between ring q and the ring below it, then repeats its first pair to close
    // the circle.
    for (int q = 0; q + 1 < rings; ++q) {
        for (int c = 0; c < slices; ++c) {
            *x++ = uint16_t(1 + q * slices + c);
            *x++ = uint16_t(1 + (q + 1) * slices + c);
        }
        *x++ = uint16_t(1 + q * slices);
        *x++ = uint16_t(1 + (q + 1) * slices);
    }

    if (gHasMultiDrawArrays && rings > 1) {
        stripCount = rings - 1;
        stripCounts = static_cast<int32_t*>(std::calloc(size_t(stripCount), sizeof(int32_t)));
        stripOffsets = static_cast<const uint16_t**>(std::calloc(size_t(stripCount), sizeof(uint16_t*)));
        // The offsets point into indices, which must therefore outlive them and is freed once, on
        // its own.
        for (int q = 0; q < stripCount; ++q) {
            stripCounts[q] = 2 * slices + 2;
            stripOffsets[q] = indices + slices + 2 + q * (2 * slices + 2);
        }
    }
    updateColors();
}

GLSkydome::~GLSkydome() {
    std::free(vertices);
    std::free(colors);
    std::free(indices);
    std::free(stripCounts);
    std::free(stripOffsets);
}

// The opposite of the rising ramps: 1 with the sun 8 degrees below the horizon, 0.707 at the
// horizon, 0 from 8 degrees above it.
float GLSkydome::twilightFactor() const {
    float h = sunDirection[1];
    if (h >= twilightHigh) return 0;
    if (h <= twilightLow) return 1;
    return std::cos((h - twilightLow) / (twilightHigh - twilightLow) * kHalfPi);
}

float GLSkydome::daylightFactor() const { return risingRamp(sunDirection[1], daylightLow, daylightHigh); }

float GLSkydome::sunriseFactor() const { return risingRamp(sunDirection[1], sunriseLow, sunriseHigh); }

void GLSkydome::twilightTint(float t, float tint[4]) const {
    // f blends from white to the sun's light, with green and blue weakened by the halo. At f = 1
    // and t = 0.5 red stays whole, green is halved and blue is gone.
    float f = twilightFactor();
    tint[0] = std::max(0.0f, sunLight[0] * f + (1 - f));
    tint[1] = std::max(0.0f, (1 - t) * sunLight[1] * f + (1 - f));
    tint[2] = std::max(0.0f, (t < 0.5f ? 1 - 2 * t : 0.0f) * sunLight[2] * f + (1 - f));
    tint[3] = 1;
}

void GLSkydome::updateColors() {
    if (vertexCount == 0) return;
    const float d = daylightFactor(), r = sunriseFactor();
    float dim[4];
    for (int c = 0; c < 4; ++c) dim[c] = skyColor[c] / 16;

    // A low sun alone does not lead here: while sunBrightness is not 0, the full path still adds
    // the sun's narrow core.
    if (d == 0 && r == 0 && sunBrightness == 0) {
        for (int i = 0; i < vertexCount; ++i)
            for (int c = 0; c < 3; ++c) colors[3 * i + c] = channelByte(dim[c]);
        for (int c = 0; c < 4; ++c) horizonColor[c] = hazeLight[c] = sunLight[c] = dim[c];
        return;
    }

    const M3tVectorf sun(sunDirection[0], sunDirection[1], sunDirection[2]);
    float tint[4] = {1, 1, 1, 1}, ring[4] = {0, 0, 0, 0};
    // Ring -1 is the zenith; the rings follow in storage order, the horizon last.
    for (int q = -1; q < rings; ++q) {
        // m falls from 1 at the zenith to 0 at the horizon; three rings give 0.667, 0.333 and 0.
        // With the default fields t is therefore 0.8 at the horizon and about 0.005 at the zenith.
        float m = q < 0 ? 1.0f : float(rings - 1 - q) / float(rings);
        float t = haloBrightness * std::exp(-m / haloScale);
        twilightTint(t, tint);
        float sky = skyBrightness * std::exp(-m / extinction) * d;
        for (int c = 0; c < 4; ++c) ring[c] = dim[c] + skyColor[c] * sky * tint[c] + hazeColor[c] * t * r * tint[c];

        int first = q < 0 ? 0 : 1 + q * slices;
        int n = q < 0 ? 1 : slices;
        for (int i = first; i < first + n; ++i) {
            M3tVectorf v = q < 0 ? M3tVectorf(0, 1, 0)
                                 : M3tVectorf(vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2]).normalized();
            // x grows with the straight-line distance between the two unit vectors. The first
            // exponential is a tight core around the sun, the second a wide glow that fades with
            // r.
            float x = 2 * (v - sun).length() / haloScale;
            float g = (std::exp(-80 * x) + r * std::exp(-x)) * sunBrightness * haloBrightness;
            for (int c = 0; c < 3; ++c) colors[3 * i + c] = channelByte(ring[c] + hazeColor[c] * g * tint[c]);
        }
    }
    // ring and tint still hold the last pass, the horizon's, so the loop must end there. sunLight
    // may be overwritten only now, because twilightTint was reading it throughout the loop.
    for (int c = 0; c < 4; ++c) {
        horizonColor[c] = ring[c] + hazeColor[c] * tint[c];
        hazeLight[c] = hazeColor[c] * (0.5f * d + r) * tint[c] + dim[c];
        sunLight[c] = (sunColor[c] * (d + 0.5f * r) * tint[c] + dim[c]) * sunBrightness;
    }
}

void GLSkydome::draw(bool blended) {
    drawDome(blended);
    if (mirrored) {
        glPushMatrix();
        // The flip reverses the winding, which does no harm because drawDome turns culling off.
        glScalef(1, -1, 1);
        drawDome(blended);
        glPopMatrix();
    }
}

void GLSkydome::drawDome(bool blended) {
    if (vertexCount == 0) return;
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    bool fog = glIsEnabled(GL_FOG);
    if (fog) glDisable(GL_FOG);
    if (blended) {
        glEnable(GL_BLEND);
        glBlendFunc(blendSource, blendDestination);
    }
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(3, GL_UNSIGNED_BYTE, 0, colors);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertices);
    glDrawElements(GL_TRIANGLE_FAN, slices + 2, GL_UNSIGNED_SHORT, indices);
    const int stripLength = 2 * slices + 2;
    if (stripCount > 0 && gHasMultiDrawArrays) {
        ext::glMultiDrawElementsEXT(GL_TRIANGLE_STRIP, stripCounts, GL_UNSIGNED_SHORT,
                                    reinterpret_cast<const void* const*>(stripOffsets), stripCount);
    } else {
        for (int q = 0; q + 1 < rings; ++q) {
            const uint16_t* strip = indices + slices + 2 + q * stripLength;
            // The range must cover every index in the strip: with 8 slices, band 0 uses vertices 1
            // to 16.
            if (gHasDrawRangeElements)
                ext::glDrawRangeElementsEXT(GL_TRIANGLE_STRIP, GLuint(1 + q * slices), GLuint((q + 2) * slices),
                                            stripLength, GL_UNSIGNED_SHORT, strip);
            else
                glDrawElements(GL_TRIANGLE_STRIP, stripLength, GL_UNSIGNED_SHORT, strip);
        }
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    if (blended) glDisable(GL_BLEND);
    if (fog) glEnable(GL_FOG);
    // These four are switched on whatever they were before; only fog gets its earlier state back.
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
}
