/*
 * Blends a piece's nine control points into a square grid of vertices by quadratic Bezier weights,
 * then strings the grid into one triangle strip per row. Earlier arrays go first, so a failed call
 * leaves the piece empty at level 0 rather than with its old shape.
 */
#include "world/GLBspBezierPatch.h"

#include <cstdlib>

#include "core/GLRenderer.h"

GLBspBezierPatch::~GLBspBezierPatch() { freeArrays(); }

void GLBspBezierPatch::freeArrays() {
    std::free(vertices);
    std::free(indices);
    std::free(rowCounts);
    std::free(rowIndices);
    vertices = nullptr;
    indices = nullptr;
    rowCounts = nullptr;
    rowIndices = nullptr;
    level = 0;
}

bool GLBspBezierPatch::tessellate(int l) {
    freeArrays();
    // The upper bound keeps the int index sums below small: at most 1025 * 1025 - 1 = 1050624.
    if (l < 1 || l > 1024) return false;
    const int side = l + 1;
    vertices = static_cast<float*>(std::malloc(sizeof(float) * kFloats * size_t(side) * size_t(side)));
    indices = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * size_t(l) * size_t(side) * 2));
    if (gHasMultiDrawArrays) {
        rowCounts = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(l)));
        rowIndices = static_cast<uint32_t**>(std::malloc(sizeof(uint32_t*) * size_t(l)));
    }
    if (!vertices || !indices || (gHasMultiDrawArrays && (!rowCounts || !rowIndices))) {
        freeArrays();
        return false;
    }
    level = l;

    // Each control row is blended along i first, then the three results along j.
    for (int i = 0; i <= l; ++i) {
        const float a = float(i) / float(l), na = 1.0f - a;
        // The weights sum to one: 0.25, 0.5, 0.25 at a = 0.5, and 1, 0, 0 at a = 0, so the grid's
        // corners land on the corner controls.
        const float across[3] = {na * na, 2.0f * a * na, a * a};
        float row[3][kFloats];
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < kFloats; ++k)
                row[r][k] = across[0] * controls[3 * r][k] + across[1] * controls[3 * r + 1][k] +
                            across[2] * controls[3 * r + 2][k];
        for (int j = 0; j <= l; ++j) {
            const float b = float(j) / float(l), nb = 1.0f - b;
            const float down[3] = {nb * nb, 2.0f * b * nb, b * b};
            float* v = vertices + (size_t(i) * side + j) * kFloats;
            for (int k = 0; k < kFloats; ++k) v[k] = down[0] * row[0][k] + down[1] * row[1][k] + down[2] * row[2][k];
        }
    }
    for (int i = 0; i < l; ++i)
        for (int j = 0; j <= l; ++j) {
            // At l = 2 row 0 reads 3 0 4 1 5 2; swapping each pair would flip the winding.
            uint32_t* at = indices + (size_t(i) * side + j) * 2;
            at[0] = uint32_t((i + 1) * side + j);
            at[1] = uint32_t(i * side + j);
        }
    if (rowCounts)
        for (int i = 0; i < l; ++i) {
            rowCounts[i] = 2 * l + 2;
            // Points into indices, so freeArrays frees the table but not its entries; at l = 2 row
            // 1 starts at 6.
            rowIndices[i] = indices + size_t(i) * side * 2;
        }
    return true;
}
