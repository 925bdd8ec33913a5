// What the flat grounds share (the flat and the flat terrain): their grid, and
// the blend that lets what was drawn under them show through.
#pragma once

// A square grid facing up in the y = 0 plane, centred on the origin, as rows of
// textured triangle strips: cells x cells over size, the texture starting at
// textureStart in both directions at the (-x, -z) corner and gaining
// textureStep a cell. Rows run along +z, each strip along +x; every row and
// column is counted, so that no sum of cell sizes can add or drop one.
void drawGridStrips(float size, int cells, float textureStart, float textureStep);

// Both faces, the ground's colour added over what its own colour lets through.
void beginSeeThroughGround();
void endSeeThroughGround();
