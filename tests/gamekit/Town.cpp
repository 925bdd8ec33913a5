/*
 * Builds the shared town graph on demand and passes its build counter and cell lookup on to the
 * tests.
 */
#include "tests/gamekit/Town.h"

#include "ai/AIHuman.h"
#include "town/TownGraph.h"

namespace gamekit {

void useTownGraph() {
    if (gTownGraphBuilds == 0 || !gPlaceList.first) buildTownGraph();
}

int townBuild() { return gTownGraphBuilds; }

Place* cellPlace(int district, int column, int row, int kind) {
    return AIHuman::cellPlace(district, column, row, kind);
}

}  // namespace gamekit
