// Reading decoded pictures as they were painted, top row first.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/DRImage.h"

namespace test {

inline int sample(const DRImage& image, int x, int yFromTop, int channel = 0) {
    const int c = image.channels();
    return image.data[(size_t(image.height - 1 - yFromTop) * size_t(image.width) + size_t(x)) * size_t(c) +
                      size_t(std::min(channel, c - 1))];
}

inline int brightness(const DRImage& image, int x, int yFromTop) {
    int sum = 0;
    for (int c = 0; c < 3; ++c) sum += sample(image, x, yFromTop, c);
    return sum / 3;
}

// The step across a repeating picture's edge against the step across its
// middle (where a pattern of bricks or boards meets itself the same way) or
// the usual step between neighbours, whichever is larger: near 1 where the
// picture joins up, across columns or across rows.
inline double seam(const DRImage& image, bool acrossColumns) {
    const int n = acrossColumns ? image.width : image.height, m = acrossColumns ? image.height : image.width;
    auto at = [&](int i, int j) { return acrossColumns ? brightness(image, i, j) : brightness(image, j, i); };
    double edge = 0, middle = 0, inner = 0;
    for (int j = 0; j < m; ++j) {
        edge += std::abs(at(n - 1, j) - at(0, j));
        middle += std::abs(at(n / 2 - 1, j) - at(n / 2, j));
        for (int i = 0; i + 1 < n; ++i) inner += std::abs(at(i + 1, j) - at(i, j));
    }
    return edge / (std::max(middle, inner / (n - 1)) + 0.5 * m);
}

}  // namespace test
