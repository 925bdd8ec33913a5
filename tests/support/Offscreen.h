// A GL context of a given size on the headless backend, for rendering tests,
// and the helpers that read pixels back.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/GLHeaders.h"
#include "platform/Headless.h"
#include "platform/Window.h"

namespace test {

class OffscreenContext {
public:
    OffscreenContext(int width, int height, int depthBits = 24, int stencilBits = 8);
    ~OffscreenContext();
    bool ok() const { return context_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_, height_;
    pf::WindowHandle window_ = nullptr;
    pf::DeviceContext dc_ = nullptr;
    pf::GLContext context_ = nullptr;
};

struct Rgba {
    uint8_t r, g, b, a;
};

// Reads the colour buffer; rows bottom first.
std::vector<Rgba> readPixels(int width, int height);
Rgba pixelAt(int x, int y);

// The fragments that passed the depth test while draw ran (an occlusion
// query): the pixels shaded and written. 0 without occlusion queries.
uint64_t fragmentsWritten(const std::function<void()>& draw);

// Where tests leave pictures for a person to look at.
std::string outputDirectory();
// Writes the current colour buffer as a PNG file in the output folder; returns its path.
std::string savePicture(const std::string& name, int width, int height);

}  // namespace test
