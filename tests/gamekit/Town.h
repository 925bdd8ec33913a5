// The town graph, built once per test binary. Whatever a test kit caches from
// it (gates, routes) compares townBuild() with the build it was made from.
#pragma once

struct Place;

namespace gamekit {

// Builds the graph unless it stands already.
void useTownGraph();
// Counts every build, a test's own included.
int townBuild();

// The place of a cell, or null.
Place* cellPlace(int district, int column, int row, int kind);

}  // namespace gamekit
