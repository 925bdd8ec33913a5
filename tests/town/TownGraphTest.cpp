/*
 * Builds the town graph and checks its counts, positions, links, gates, drawn destinations and
 * placeAt lookup against expected values. The graph is a global list of places, each with its own
 * list of outgoing links; the grid, gate, pub and antagonist tables point to places in it.
 * allPlaces and linkMultiset turn the lists into containers, and reachable searches the links. The
 * TownGraph tests share one build and only read it. The TownGraphLookup tests that need the tables
 * build the graph themselves first, because some of them add places or clear tables.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "town/TownGraph.h"
#include "town/TownTables.h"

namespace {

using Edge = std::pair<const Place*, const Place*>;

std::vector<const Place*> allPlaces() {
    std::vector<const Place*> out;
    for (const Place* p = gPlaceList.first; p; p = p->next) out.push_back(p);
    return out;
}

// Link records per directed pair.
std::map<Edge, int> linkMultiset() {
    // The key is (from, to), so a two-way road gives two entries with a count of one each. A count
    // of two would mean the same directed link was made twice.
    std::map<Edge, int> edges;
    for (const Place* p = gPlaceList.first; p; p = p->next)
        for (const PlaceLink* l = p->links.first; l; l = l->next) ++edges[{p, l->place}];
    return edges;
}

// Collects every place that can be reached from start, start included. With reverse set the links
// are followed backwards, which gives the places from which start can be reached.
std::set<const Place*> reachable(const Place* start, const std::map<Edge, int>& edges, bool reverse = false) {
    std::map<const Place*, std::vector<const Place*>> out;
    for (const auto& [edge, count] : edges) {
        // A caller may subtract links from the map. An entry brought down to 0 or below counts as
        // no link.
        if (count <= 0) continue;
        if (reverse)
            out[edge.second].push_back(edge.first);
        else
            out[edge.first].push_back(edge.second);
    }
    std::set<const Place*> seen = {start};
    std::vector<const Place*> todo = {start};
    while (!todo.empty()) {
        const Place* p = todo.back();
        todo.pop_back();
        for (const Place* q : out[p])
            if (seen.insert(q).second) todo.push_back(q);
    }
    return seen;
}

// Takes column before row, while the grid is indexed row before column. Reading gCellGrid directly
// with the arguments in this order would give the mirrored cell. The answer is null where the cell
// has no place of kind k.
Place* cell(int d, int c, int r, int k) { return gCellGrid[d][r][c][k]; }

class TownGraph : public ::testing::Test {
protected:
    static void SetUpTestSuite() { buildTownGraph(); }
};

TEST_F(TownGraph, SizesMatchTheLevel) {
    // Sorts the places by kind. The six rooms beside the antagonist's houses carry the building
    // kind, so they count under grid although they are no cells' buildings.
    int grid = 0, gates = 0, pubRooms = 0, other = 0;
    for (const Place* p : allPlaces()) {
        if (p->kind >= 0 && p->kind < kPlaceCellKinds)
            ++grid;
        else if (p->kind == kPlaceGate)
            ++gates;
        else if (p->kind >= 6 && p->kind <= 8)
            ++pubRooms;
        else
            ++other;
    }
    EXPECT_EQ(grid, 1638);
    // Four tables of 12 gates and four of 11 make 92. Four districts with three pubs of three
    // rooms each make 36, and 1638 + 92 + 36 = 1766.
    EXPECT_EQ(gates, 92);
    EXPECT_EQ(pubRooms, 36);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(int(allPlaces().size()), 1766);

    int records = 0, twice = 0, more = 0;
    // records adds up the link records and the map's size gives the distinct directed pairs. The
    // two totals are equal only if no pair occurs twice.
    for (const auto& [edge, count] : linkMultiset()) {
        records += count;
        EXPECT_NE(edge.first, edge.second) << "a place linked to itself";
        if (count == 2) ++twice;
        if (count > 2) ++more;
    }
    // Every listed link is distinct from every link the rules make: each of
    // the 5,997 directed links is made once.
    EXPECT_EQ(records, 5997);
    EXPECT_EQ(int(linkMultiset().size()), 5997);
    EXPECT_EQ(twice, 0);
    EXPECT_EQ(more, 0);
}

// The level's own links, as directed records, in the same multiset form.
std::map<Edge, int> levelLinkRecords() {
    // Works out from the tables what the build should have made of them: a grouped link counts in
    // both directions, a one-way link in its own only.
    std::map<Edge, int> records;
    for (int i = 0; i < kLevelLinkGroupCount; ++i) {
        const LevelLinkGroup& g = kLevelLinks[i];
        const Place* from = cell(g.district, g.from.column, g.from.row, g.from.kind);
        // A group's list ends at the first negative kind or at kMaxLinkGroup entries. The bound is
        // tested first, so a full group is not read past its end.
        for (int k = 0; k < kMaxLinkGroup && g.to[k].kind >= 0; ++k) {
            const Place* to = cell(g.district, g.to[k].column, g.to[k].row, g.to[k].kind);
            EXPECT_TRUE(from && to) << "group " << i << " entry " << k;
            ++records[{from, to}];
            ++records[{to, from}];
        }
    }
    for (int i = 0; i < kOneWayLevelLinkCount; ++i) {
        const OneWayLevelLink& l = kOneWayLevelLinks[i];
        const Place* from = cell(l.district, l.from.column, l.from.row, l.from.kind);
        const Place* to = cell(l.district, l.to.column, l.to.row, l.to.kind);
        EXPECT_TRUE(from && to) << "one-way " << i;
        ++records[{from, to}];
    }
    return records;
}

TEST_F(TownGraph, LevelLinkTableHasTheLevelsCounts) {
    // Counts each grouped link once, under its district: 67 + 3 + 28 + 31 = 129.
    int twoWay[kDistrictCount] = {};
    for (int i = 0; i < kLevelLinkGroupCount; ++i)
        for (int k = 0; k < kMaxLinkGroup && kLevelLinks[i].to[k].kind >= 0; ++k) ++twoWay[kLevelLinks[i].district];
    EXPECT_EQ(twoWay[0], 67);
    EXPECT_EQ(twoWay[1], 3);
    EXPECT_EQ(twoWay[2], 28);
    EXPECT_EQ(twoWay[3], 31);
    EXPECT_EQ(kOneWayLevelLinkCount, 5);
    int records = 0;
    for (const auto& entry : levelLinkRecords()) records += entry.second;
    // Each of the 129 grouped links gives two records and each of the 5 one-way links gives one:
    // 258 + 5 = 263.
    EXPECT_EQ(records, 2 * 129 + 5);
}

TEST_F(TownGraph, EveryPlaceReachesEveryOther) {
    // Two searches from one gate are enough for every pair. If the start reaches everything and
    // everything reaches the start, any place can get to any other by way of it.
    const auto edges = linkMultiset();
    const Place* start = gGates03[0];
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(reachable(start, edges).size(), allPlaces().size());
    EXPECT_EQ(reachable(start, edges, true).size(), allPlaces().size());
}

TEST_F(TownGraph, WithoutTheLevelLinksPartOfDistrictZeroIsCutOff) {
    // Works on a copy of the link counts and takes the level's own links off it. Their entries
    // fall to 0, which reachable skips; the graph itself stays as built.
    auto edges = linkMultiset();
    for (const auto& [edge, count] : levelLinkRecords()) edges[edge] -= count;
    const auto seen = reachable(gGates03[0], edges);

    // The expected island: all of rows 2 and 3 in district 0, the cell (6, 8), and the rooms of
    // one pub. Pub rooms are not in the cell grid, so they are added separately.
    std::set<const Place*> cutOff;
    for (int r = 2; r <= 3; ++r)
        for (int c = 0; c < kCellsPerSide; ++c)
            for (int k = 0; k < kPlaceCellKinds; ++k)
                if (cell(0, c, r, k)) cutOff.insert(cell(0, c, r, k));
    for (int k = 0; k < kPlaceCellKinds; ++k)
        if (cell(0, 6, 8, k)) cutOff.insert(cell(0, 6, 8, k));
    for (const Place* p : gPubPlaces[0][1]) cutOff.insert(p);  // the pub of cell (5, 3)

    // Compares both ways for every place, so a place wrongly cut off fails just as one wrongly
    // still reachable does.
    for (const Place* p : allPlaces())
        EXPECT_EQ(seen.count(p) == 0, cutOff.count(p) == 1)
            << "place at (" << p->x << ", " << p->z << ") kind " << p->kind << " cell " << p->column << "," << p->row;
}

TEST_F(TownGraph, NoLinkJoinsTwoPlacesOnTheSameGround) {
    for (const auto& entry : linkMultiset()) {
        const Place* a = entry.first.first;
        const Place* b = entry.first.second;
        // Only x and z are compared. Two linked places at the same spot would make a link of no
        // length, whatever their heights.
        EXPECT_FALSE(a->x == b->x && a->z == b->z) << "(" << a->x << ", " << a->z << ")";
    }
}

// Crossing points: 150 from the centre, except where district 0's irregular
// streets put them.
TEST_F(TownGraph, CrossingPointsSitAtTheirCellsFrame) {
    // Pairs are column then row. In these cells the east point lies 350 from the centre instead of
    // 150; in the deepNorth cells the north point lies 300 away.
    const std::set<std::pair<int, int>> wideEast = {{5, 5}, {5, 6}, {5, 7}, {5, 8}, {5, 9}, {5, 10}};
    const std::set<std::pair<int, int>> deepNorth = {{6, 5},  {6, 6},  {6, 8},  {7, 5},  {7, 6},  {7, 10}, {8, 5},
                                                     {8, 6},  {8, 7},  {8, 8},  {8, 9},  {8, 10}, {9, 5},  {9, 8},
                                                     {10, 5}, {10, 6}, {10, 7}, {10, 8}, {10, 9}, {10, 10}};
    int crossings = 0;
    for (int d = 0; d < kDistrictCount; ++d)
        for (int r = 0; r < kCellsPerSide; ++r)
            for (int c = 0; c < kCellsPerSide; ++c) {
                // Cells are 700 apart. Columns run along growing x and rows along growing z from
                // the frame's first centre.
                const float cx = float(kDistrictFrames[d].x0 + 700 * c), cz = float(kDistrictFrames[d].z0 + 700 * r);
                const bool east = d == 0 && wideEast.count({c, r}), north = d == 0 && deepNorth.count({c, r});
                // Indexed by kind. The first two rows only fill the places of the building and
                // access kinds; the loop below stops before it reaches them.
                const float expected[kPlaceCellKinds][2] = {{0, 0},
                                                            {0, 0},
                                                            {cx - 150, cz},
                                                            {cx, cz - (north ? 300.f : 150.f)},
                                                            {cx + (east ? 350.f : 150.f), cz},
                                                            {cx, cz + 150}};
                for (int k = kPlaceCellKinds - 1; k >= kPlaceCrossingWest; --k) {
                    const Place* p = cell(d, c, r, k);
                    // Not every cell has all four crossing points. The total after the loops
                    // catches any that went missing.
                    if (!p) continue;
                    ++crossings;
                    EXPECT_EQ(p->x, expected[k][0]) << d << " (" << c << "," << r << ") k" << k;
                    EXPECT_EQ(p->z, expected[k][1]) << d << " (" << c << "," << r << ") k" << k;
                    EXPECT_EQ(p->y, 0.f);
                    EXPECT_EQ(p->kind, k);
                    EXPECT_EQ(p->column, c);
                    EXPECT_EQ(p->row, r);
                }
            }
    // Of the 1638 places with a cell kind, 96 buildings and their 96 access places are not
    // crossings, nor are the 6 rooms beside the antagonist's houses. That leaves 1440.
    EXPECT_EQ(crossings, 1638 - 2 * 96 - 6);
}

// One cell of every building form, worked out by hand from the frames.
struct BuildingCase {
    // The coordinates are world positions, not offsets from the cell. access is the cell's
    // kPlaceAccess place and building its kPlaceBuilding place.
    int district, column, row;
    float accessX, accessZ, buildingX, buildingZ;
};
// The forms differ in direction as well as distance. In district 0 cell (0, 1) has its building
// 350 towards greater x from the access place, while in district 2 cell (4, 2) has it 300 towards
// smaller x.
const BuildingCase kBuildingCases[] = {
    {0, 0, 1, 164, -6919, 514, -6919},       {0, 5, 3, 3734, -5519, 3914, -5519},
    {0, 0, 6, 164, -3369, 514, -3369},       {0, 6, 6, 4364, -3419, 4714, -3369},
    {0, 0, 9, 234, -1269, 414, -1269},       {0, 6, 8, 4364, -2019, 4864, -1969},
    {1, 1, 3, 10070, -5469, 10250, -5519},   {1, 3, 3, 11400, -5469, 11750, -5519},
    {2, 5, 1, 12850, -16040, 13200, -16040}, {2, 4, 2, 12150, -15100, 11850, -15100},
    {2, 5, 2, 12920, -15340, 13100, -15400}, {3, 1, 2, 1376, -15340, 1726, -15340},
    {3, 6, 5, 5146, -13240, 5314, -13300},
};

TEST_F(TownGraph, BuildingsSitAtTheirFormsOffsets) {
    for (const BuildingCase& t : kBuildingCases) {
        const Place* access = cell(t.district, t.column, t.row, kPlaceAccess);
        const Place* building = cell(t.district, t.column, t.row, kPlaceBuilding);
        // Asserted because both pointers are followed below. A wrong cell in the table ends the
        // test here instead of crashing it.
        ASSERT_TRUE(access && building) << t.district << " (" << t.column << "," << t.row << ")";
        EXPECT_EQ(access->x, t.accessX);
        EXPECT_EQ(access->z, t.accessZ);
        EXPECT_EQ(building->x, t.buildingX);
        EXPECT_EQ(building->z, t.buildingZ);
        EXPECT_EQ(access->kind, kPlaceAccess);
        EXPECT_EQ(building->kind, kPlaceBuilding);
        EXPECT_EQ(building->column, t.column);
        EXPECT_EQ(building->row, t.row);
    }
}

// The maps mark the buildings, the form table places them: both must name the same cells.
TEST_F(TownGraph, EveryMarkedCellHasExactlyOneBuildingForm) {
    // Counts how often the form table names each cell, keyed by district and then column and row.
    std::map<std::pair<int, std::pair<int, int>>, int> forms;
    for (int i = 0; i < kBuildingFormCount; ++i)
        for (const ListedCell& c : kBuildingForms[i].cells)
            if (c.column >= 0) ++forms[{kBuildingForms[i].district, {c.column, c.row}}];
    int buildings = 0;
    for (int d = 0; d < kDistrictCount; ++d)
        for (int r = 0; r < kCellsPerSide; ++r)
            for (int c = 0; c < kCellsPerSide; ++c) {
                // The second character of a map entry is the building mark. An entry of a single
                // character has its terminator there and means no building.
                const bool marked = kDistrictMaps[d][r][c][1] != '\0';
                const auto it = forms.find({d, {c, r}});
                // The number of forms is compared, not just their presence, so a cell listed under
                // two forms gives 2 and fails.
                EXPECT_EQ(it == forms.end() ? 0 : it->second, marked ? 1 : 0) << d << " (" << c << "," << r << ")";
                EXPECT_EQ(cell(d, c, r, kPlaceBuilding) != nullptr, marked);
                EXPECT_EQ(cell(d, c, r, kPlaceAccess) != nullptr, marked);
                buildings += marked;
            }
    EXPECT_EQ(buildings, 96);
}

TEST_F(TownGraph, PubsHaveTheirRoomsAndOnlyTheirLinks) {
    // Column then row, in the order of the pub index. The pub tests further down take their cells
    // from gPubCells, so the table is pinned here to fixed values.
    const TownCell cells[kDistrictCount][kPubsPerDistrict] = {
        {{0, 8}, {5, 3}, {6, 10}}, {{1, 3}, {6, 6}, {6, 8}}, {{8, 7}, {5, 5}, {5, 2}}, {{5, 10}, {1, 6}, {6, 5}}};
    for (int d = 0; d < kDistrictCount; ++d)
        for (int p = 0; p < kPubsPerDistrict; ++p) {
            SCOPED_TRACE(testing::Message() << "district " << d << " pub " << p);
            const PubLayout& pub = kPubLayouts[d][p];
            EXPECT_EQ(gPubCells[d][p].column, cells[d][p].column);
            EXPECT_EQ(gPubCells[d][p].row, cells[d][p].row);
            const Place* access = cell(d, pub.cell.column, pub.cell.row, kPlaceAccess);
            const Place* building = cell(d, pub.cell.column, pub.cell.row, kPlaceBuilding);
            ASSERT_TRUE(access && building);
            // A pub's access and building places stand where its layout puts them, so the layout
            // is what has to be edited to move one.
            EXPECT_EQ(access->x, pub.access.x);
            EXPECT_EQ(access->z, pub.access.z);
            EXPECT_EQ(building->x, pub.building.x);
            EXPECT_EQ(building->z, pub.building.z);

            const TownPoint inner[3] = {pub.inner6, pub.inner7, pub.inner8};
            for (int i = 0; i < 3; ++i) {
                const Place* room = gPubPlaces[d][p][i];
                ASSERT_NE(room, nullptr);
                // Room index 0, 1 and 2 stand for kind 6, 7 and 8, in step with inner6, inner7 and
                // inner8.
                EXPECT_EQ(room->kind, 6 + i);
                EXPECT_EQ(room->x, inner[i].x);
                EXPECT_EQ(room->z, inner[i].z);
                // Pub rooms all store column 0 and row 0. These fields do not lead back to the
                // pub's cell; gPubCells does.
                EXPECT_EQ(room->column, 0);
                EXPECT_EQ(room->row, 0);
            }
            const auto links = linkMultiset();
            Place* const* rooms = gPubPlaces[d][p];
            // The building joins kinds 6 and 7, and kind 8 is reached only through kind 6. A walk
            // to kind 8 therefore goes building, kind 6, kind 8.
            for (auto [a, b] : {Edge{building, rooms[0]}, Edge{building, rooms[1]}, Edge{rooms[0], rooms[2]}}) {
                EXPECT_EQ(links.count({a, b}), 1u);
                EXPECT_EQ(links.count({b, a}), 1u);
            }
            // Kinds 7 and 8 are dead ends with a single way out. Kind 6 is left out of the loop,
            // as it links both to the building and to kind 8.
            for (int i = 1; i < 3; ++i) {
                const PlaceLink* only = rooms[i]->links.first;
                ASSERT_NE(only, nullptr);
                EXPECT_EQ(only->next, nullptr) << "kind " << 6 + i << " has one link";
            }
        }
}

TEST_F(TownGraph, AntagonistRoomsFlankTheirHouses) {
    // The houses stand in district 2, and their order here is the first index of
    // gAntagonistStartPlaces.
    const TownCell houses[kAntagonistHouses] = {{6, 4}, {8, 2}, {9, 4}};
    for (int i = 0; i < kAntagonistHouses; ++i) {
        const Place* building = cell(2, houses[i].column, houses[i].row, kPlaceBuilding);
        ASSERT_NE(building, nullptr);
        for (int side = 0; side < 2; ++side) {
            const Place* room = gAntagonistStartPlaces[i][side];
            ASSERT_NE(room, nullptr);
            // The rooms have the building kind but are not the grid's building of any cell. Code
            // that picks buildings by kind alone will meet them too.
            EXPECT_EQ(room->kind, kPlaceBuilding);
            EXPECT_EQ(room->x, building->x - 200);
            // Both rooms lie 200 towards smaller x; side 0 lies 210 towards smaller z and side 1
            // the same distance the other way. Beside a building at z -13940 they stand at -14150
            // and -13730.
            EXPECT_EQ(room->z, building->z + (side ? 210 : -210));
            ASSERT_NE(room->links.first, nullptr);
            // The first link is the building and there is no second, so the only way out of a room
            // is back through its house.
            EXPECT_EQ(room->links.first->place, building);
            EXPECT_EQ(room->links.first->next, nullptr);
            EXPECT_EQ(linkMultiset().count({building, room}), 1u);
        }
    }
    // House (6, 4) by hand: building (13900, -13940).
    EXPECT_EQ(gAntagonistStartPlaces[0][0]->x, 13700);
    EXPECT_EQ(gAntagonistStartPlaces[0][0]->z, -14150);
}

// Describes one gate table as a straight row: gate k is expected at (x0 + dx * k, z0 + dz * k).
// For gGates03, gate 2 stands at x 200 + 1400 = 1600, z -7960.
struct GateTableCase {
    const char* name;
    Place* const* gates;
    int count;
    float x0, z0, dx, dz;
    // Tells which of the gate's column and row follows its index. The other one holds fixed, which
    // is the same along the whole table.
    bool indexIsColumn;
    int fixed;  // the stored row or column
    int side;   // the district the gates stand in
};

TEST_F(TownGraph, GatesLineTheBorderRoads) {
    // The first digit of a name is the district the gates stand in, the second the one across the
    // road. Every table starts at its far end and counts towards the crossing in the middle, so
    // gGates12 and gGates21 run towards smaller x.
    const GateTableCase tables[] = {
        {"03", gGates03, 12, 200, -7960, 700, 0, true, 11, 0},
        {"30", gGates30, 12, 200, -8700, 700, 0, true, -1, 3},
        {"12", gGates12, 12, 16300, -7960, -700, 0, true, 11, 1},
        {"21", gGates21, 12, 16300, -8700, -700, 0, true, -1, 2},
        {"01", gGates01, 11, 7900, -260, 0, -700, false, 11, 0},
        {"10", gGates10, 11, 8600, -260, 0, -700, false, -1, 1},
        {"32", gGates32, 11, 7900, -16400, 0, 700, false, 11, 3},
        {"23", gGates23, 11, 8600, -16400, 0, 700, false, -1, 2},
    };
    for (const GateTableCase& t : tables)
        for (int k = 0; k < t.count; ++k) {
            SCOPED_TRACE(testing::Message() << "gGates" << t.name << " " << k);
            const Place* g = t.gates[k];
            ASSERT_NE(g, nullptr);
            float x = t.x0 + t.dx * float(k), z = t.z0 + t.dz * float(k);
            // Three gates stand off the even spacing, which would give x 3700 and 4400 and z
            // -4460.
            if (t.gates == gGates30 && k == 5) x = 3530;
            if (t.gates == gGates30 && k == 6) x = 4160;
            if (t.gates == gGates01 && k == 6) z = -4340;
            EXPECT_EQ(g->x, x);
            EXPECT_EQ(g->z, z);
            EXPECT_EQ(g->kind, kPlaceGate);
            EXPECT_EQ(g->column, t.indexIsColumn ? k : t.fixed);
            EXPECT_EQ(g->row, t.indexIsColumn ? t.fixed : k);
            Place* found = nullptr;
            int district = -1;
            // A gate's own position must look up as the district it stands in, not the one across
            // the border. The place found is not compared with the gate.
            placeAt(int(g->x), int(g->z), found, district);
            EXPECT_EQ(district, t.side);
        }

    // The centre joins close the ring around the crossing.
    const auto links = linkMultiset();
    // The highest index of each table is the gate nearest the crossing, 11 in the long tables and
    // 10 in the short ones. The six joins make two chains: 01, 03, 12, 10 and 32, 30, 21, 23.
    for (Edge e :
         {Edge{gGates03[11], gGates01[10]}, Edge{gGates03[11], gGates12[11]}, Edge{gGates30[11], gGates21[11]},
          Edge{gGates30[11], gGates32[10]}, Edge{gGates12[11], gGates10[10]}, Edge{gGates21[11], gGates23[10]}}) {
        EXPECT_EQ(links.count(e), 1u);
        EXPECT_EQ(links.count({e.second, e.first}), 1u);
    }
}

// A gate that opens into a street stands across the road from its street place.
TEST_F(TownGraph, GatesOpenOntoNearbyStreets) {
    const auto links = linkMultiset();
    int streetLinks = 0;
    for (const auto& entry : links) {
        const Place* a = entry.first.first;
        const Place* b = entry.first.second;
        // Keeps only the direction from gate to street, so a two-way opening counts once. The way
        // back is checked for each of them below.
        if (a->kind != kPlaceGate || b->kind == kPlaceGate) continue;
        ++streetLinks;
        EXPECT_EQ(links.count({b, a}), 1u);
        // Squares are compared, so the limit of 800 is squared as well.
        EXPECT_LT(groundDistanceSquaredInt(int(a->x), int(a->z), int(b->x), int(b->z)), 800.f * 800.f)
            << "gate (" << a->x << ", " << a->z << ") to (" << b->x << ", " << b->z << ")";
    }
    EXPECT_EQ(streetLinks, 17);
    EXPECT_EQ(links.count({gGates01[6], cell(0, 10, 4, kPlaceCrossingSouth)}), 1u);
    EXPECT_EQ(links.count({gGates23[8], cell(2, 0, 8, kPlaceCrossingWest)}), 1u);
    EXPECT_EQ(links.count({gGates12[2], cell(1, 8, 0, kPlaceCrossingNorth)}), 1u);
}

TEST_F(TownGraph, RandomDestinationsAreTheDrawnBuildings) {
    const int counts[kDistrictCount] = {30, 9, 29, 4};
    for (int d = 0; d < kDistrictCount; ++d) {
        // Asserted because the count bounds the loop below. Entries of gRandomDestinations beyond
        // it are never looked at.
        ASSERT_EQ(gRandomDestinationCounts[d], counts[d]);
        std::set<std::pair<int, int>> drawn;
        for (int i = 0; i < gRandomDestinationCounts[d]; ++i) {
            const TownCell& c = gRandomDestinations[d][i];
            EXPECT_TRUE(drawn.insert({c.column, c.row}).second) << "drawn twice: " << c.column << "," << c.row;
            EXPECT_NE(cell(d, c.column, c.row, kPlaceBuilding), nullptr) << d << " " << c.column << "," << c.row;
            // Pubs have buildings too, but are never drawn as random destinations.
            EXPECT_FALSE(isPubCell(d, c.column, c.row));
        }
        // The maps' "*" marks name the same buildings.
        for (int r = 0; r < kCellsPerSide; ++r)
            for (int c = 0; c < kCellsPerSide; ++c)
                EXPECT_EQ(kDistrictMaps[d][r][c][1] == '*', drawn.count({c, r}) == 1)
                    << d << " (" << c << "," << r << ")";
    }

    // Buildings that could be drawn, read from the grid rather than from the draw tables, so that
    // it can serve as a check on them.
    auto nonPubBuildings = [](int d) {
        std::set<std::pair<int, int>> out;
        for (int r = 0; r < kCellsPerSide; ++r)
            for (int c = 0; c < kCellsPerSide; ++c)
                if (cell(d, c, r, kPlaceBuilding) && !isPubCell(d, c, r)) out.insert({c, r});
        return out;
    };
    // A set, because the order in which the buildings are listed does not matter to the
    // comparisons.
    auto drawnSet = [](int d) {
        std::set<std::pair<int, int>> out;
        for (int i = 0; i < gRandomDestinationCounts[d]; ++i)
            out.insert({gRandomDestinations[d][i].column, gRandomDestinations[d][i].row});
        return out;
    };
    // District 3 draws four of its eight non-pub buildings.
    EXPECT_EQ(drawnSet(3), (std::set<std::pair<int, int>>{{1, 9}, {5, 9}, {1, 7}, {5, 7}}));
    EXPECT_EQ(nonPubBuildings(3).size(), 8u);
    // District 1 draws nine of its ten, never (6, 3).
    auto district1 = nonPubBuildings(1);
    EXPECT_EQ(district1.size(), 10u);
    // With (6, 3) removed the two sets must match exactly, which also shows that the other nine
    // are all drawn.
    district1.erase({6, 3});
    EXPECT_EQ(drawnSet(1), district1);
    // District 2 never draws (9, 1), though a building stands there.
    EXPECT_EQ(drawnSet(2).count({9, 1}), 0u);
    EXPECT_EQ(nonPubBuildings(2).count({9, 1}), 1u);
}

TEST(TownGraphLookup, IsPubCell) {
    // Cell (0, 9) of district 0 counts as a pub cell although it is not in gPubCells; it is the
    // cell of the home. The same cell in district 1 does not count. Swapping column and row, as in
    // (8, 0) for (0, 8), must give false, and so must a district outside 0 to 3.
    buildTownGraph();
    struct Case {
        int district, column, row;
        bool pub;
    } const cases[] = {
        {0, 0, 9, true},  {1, 0, 9, false}, {0, 0, 8, true},  {0, 5, 3, true},   {0, 6, 10, true},
        {1, 1, 3, true},  {1, 6, 6, true},  {1, 6, 8, true},  {2, 8, 7, true},   {2, 5, 5, true},
        {2, 5, 2, true},  {3, 5, 10, true}, {3, 1, 6, true},  {3, 6, 5, true},   {0, 0, 0, false},
        {3, 0, 0, false}, {2, 6, 4, false}, {4, 0, 8, false}, {-1, 0, 8, false}, {0, 8, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPubCell(c.district, c.column, c.row), c.pub)
            << c.district << " (" << c.column << "," << c.row << ")";
}

TEST(TownGraphLookup, GroundDistanceIsWholeNumbers) {
    // 3 * 3 + 4 * 4 = 25; the signs of the differences drop out.
    EXPECT_EQ(groundDistanceSquaredInt(0, 0, 3, 4), 25.f);
    EXPECT_EQ(groundDistanceSquaredInt(-3, 10, 0, 6), 25.f);
    // Far points must not wrap around.
    EXPECT_GT(groundDistanceSquaredInt(-2000000000, 0, 2000000000, 0), 1e19f);
}

// What placeAt should answer: nothing, a cell's place, a gate or a pub room.
struct Answer {
    // Names an answer by its position in the tables. The pointer is read only when place() is
    // called, so it comes from the graph as it stands at the check.
    enum Kind { kNone, kCell, kGate, kPubRoom } kind;
    int a = 0, b = 0, c = 0, d = 0;  // cell: district, column, row, kind; pub room: district, pub, room
    // Used for kGate only: the gate table, with the index into it held in a.
    Place* const* gates = nullptr;

    const Place* place() const {
        switch (kind) {
            case kCell:
                return cell(a, b, c, d);
            case kGate:
                return gates[a];
            case kPubRoom:
                return gPubPlaces[a][b][c];
            default:
                return nullptr;
        }
    }
};
Answer none() { return {Answer::kNone}; }
Answer at(int d, int c, int r, int k) { return {Answer::kCell, d, c, r, k}; }
Answer gate(Place* const* table, int index) { return {Answer::kGate, index, 0, 0, 0, table}; }

// district is the expected district even where want is none(), because a point without a place
// still lies in one.
struct PlaceAtCase {
    int x, z, district;
    Answer want;
};

void expectPlaceAt(const PlaceAtCase& t) {
    // The pointer starts out non-null. A lookup that returned false but left it alone would
    // otherwise pass as having answered null.
    Place stale{};
    Place* place = &stale;  // must be overwritten
    int district = -1;
    const bool found = placeAt(t.x, t.z, place, district);
    const Place* want = t.want.place();
    EXPECT_EQ(district, t.district) << "(" << t.x << ", " << t.z << ")";
    // The return value must agree with the pointer: true exactly when a place was handed out.
    EXPECT_EQ(found, want != nullptr) << "(" << t.x << ", " << t.z << ")";
    EXPECT_EQ(place, want) << "(" << t.x << ", " << t.z << ")";
}

TEST_F(TownGraph, PlaceAtAnswersDistrictsGatesAndCells) {
    // x 8250 still belongs to districts 0 and 3, and z -8300 to districts 2 and 3. Beyond either
    // end of a road the last gate there is kept, so x 20000 gives gate 0 of gGates12. A strip does
    // not search for the nearest gate: gate 5 of gGates30 stands at x 3530, yet a point with that
    // x answers gate 4, and x 5000 answers gate 6 of gGates03 although gate 7, at 5100, is nearer.
    const PlaceAtCase cases[] = {
        // The district boundaries meet at (8250, -8300).
        {8250, -8299, 0, gate(gGates03, 11)},
        {8251, -8300, 2, gate(gGates21, 11)},
        {8250, -8300, 3, gate(gGates30, 11)},
        {8251, -8299, 1, gate(gGates10, 10)},
        // Road strips, their edges and the held gate indices.
        {5000, -7700, 0, gate(gGates03, 6)},
        {5000, -7601, 0, gate(gGates03, 6)},
        {5000, -7600, 0, at(0, 7, 0, kPlaceCrossingWest)},
        {-1000, -7700, 0, gate(gGates03, 0)},
        {7531, -3000, 0, gate(gGates01, 4)},
        {7530, -3000, 0, none()},  // column 11 of the grid
        {8000, 1000, 0, gate(gGates01, 0)},
        {8000, -7599, 0, gate(gGates01, 10)},
        {9000, -7700, 1, gate(gGates12, 10)},
        {20000, -7601, 1, gate(gGates12, 0)},
        {8959, -1000, 1, gate(gGates10, 2)},
        {8900, -8000, 1, gate(gGates10, 10)},
        {8960, -7600, 1, at(1, 0, 0, kPlaceCrossingEast)},
        {9000, -9029, 2, gate(gGates21, 10)},
        {8900, -9030, 2, gate(gGates23, 10)},
        {8900, -20000, 2, gate(gGates23, 0)},
        {200, -9029, 3, gate(gGates30, 0)},
        {3530, -9000, 3, gate(gGates30, 4)},
        {7531, -10000, 3, gate(gGates32, 9)},
        // Cells: the nearest of kinds 1 to 5, the later kind on a tie.
        {764, -3819, 0, at(0, 1, 5, kPlaceCrossingNorth)},    // as far from kind 2
        {964, -3619, 0, at(0, 1, 5, kPlaceCrossingSouth)},    // as far from kind 4
        {1400, -15000, 3, at(3, 1, 2, kPlaceCrossingSouth)},  // as far from kind 3
        {11420, -5100, 1, at(1, 3, 3, kPlaceCrossingEast)},
        {11400, -5460, 1, at(1, 3, 3, kPlaceAccess)},
        {-1000, -3000, 0, none()},  // column -1
        {7400, -12000, 3, none()},  // district 3 column 10 has no places
        // The home's area answers its access place.
        {286, -1505, 0, at(0, 0, 9, kPlaceAccess)},
        {737, -1054, 0, at(0, 0, 9, kPlaceAccess)},
        {500, -1300, 0, at(0, 0, 9, kPlaceAccess)},
        // Draxo's houses answer their buildings, corner to corner.
        {13663, -14177, 2, at(2, 6, 4, kPlaceBuilding)},
        {14113, -13727, 2, at(2, 6, 4, kPlaceBuilding)},
        {15775, -14177, 2, at(2, 9, 4, kPlaceBuilding)},
        {16224, -13727, 2, at(2, 9, 4, kPlaceBuilding)},
        {15071, -15520, 2, at(2, 8, 2, kPlaceBuilding)},
        {15584, -15135, 2, at(2, 8, 2, kPlaceBuilding)},
    };
    for (const PlaceAtCase& t : cases) expectPlaceAt(t);
}

// Just outside an area the cell lookup answers, and it never gives a building.
void expectOutside(int x, int z, const TownRect& area) {
    // Passing means null or a place of another kind below 6. Which place it is does not matter
    // here, only that the area's own building or rooms are no longer given.
    Place* place = nullptr;
    int district = -1;
    placeAt(x, z, place, district);
    EXPECT_TRUE(place == nullptr || place->kind != kPlaceBuilding)
        << "(" << x << ", " << z << ") outside " << area.xFrom << ".." << area.xTo;
    EXPECT_TRUE(place == nullptr || place->kind < 6) << "(" << x << ", " << z << ")";
}

void expectOutsideCorners(const TownRect& r) {
    // Each point steps over one edge and stays within the other pair. The lower bounds belong to
    // the area, so the step is to one below; the upper bounds do not, so they are outside
    // themselves.
    expectOutside(r.xFrom - 1, r.zFrom, r);
    expectOutside(r.xFrom, r.zFrom - 1, r);
    expectOutside(r.xTo, r.zTo - 1, r);
    expectOutside(r.xTo - 1, r.zTo, r);
}

TEST_F(TownGraph, PlaceAtAreasEndAtTheirCorners) {
    for (int d = 0; d < kDistrictCount; ++d)
        for (int p = 0; p < kPubsPerDistrict; ++p) {
            SCOPED_TRACE(testing::Message() << "district " << d << " pub " << p);
            const PubArea& pub = kPubAreas[d][p];
            const TownRect& r = pub.area;
            const TownCell& c = gPubCells[d][p];
            // Room index 1 is kind 7 and index 2 is kind 8. Kind 6 is given by none of these
            // points.
            const Answer far = {Answer::kPubRoom, d, p, 1}, nearEnd = {Answer::kPubRoom, d, p, 2};
            const Answer building = at(d, c.column, c.row, kPlaceBuilding);
            // The far strip is z below farZ, and the near one x from nearX upwards. The points
            // take the last whole number on one side of each line and the first on the other; what
            // lies in neither strip answers the pub's building.
            const PlaceAtCase cases[] = {
                {r.xFrom, r.zFrom, d, far},         // in both strips: the far one wins
                {r.xTo - 1, r.zFrom, d, far},       //
                {r.xTo - 1, pub.farZ - 1, d, far},  //
                {r.xFrom, pub.farZ, d, building},   //
                {pub.nearX - 1, r.zTo - 1, d, building},
                {pub.nearX, pub.farZ, d, nearEnd},   //
                {r.xTo - 1, r.zTo - 1, d, nearEnd},  //
            };
            for (const PlaceAtCase& t : cases) expectPlaceAt(t);
            // Uses the same rectangle as the cases above, so inside and outside are tested one
            // whole number apart.
            expectOutsideCorners(r);
        }
    // The home covers x 286 to 737 and z -1505 to -1054, both ends included. Each point here
    // leaves it by one. The home answers an access place and not a building, so expectOutside
    // would not notice it.
    for (auto [x, z] : {std::pair{285, -1505}, {286, -1506}, {738, -1054}, {737, -1053}}) {
        Place* place = nullptr;
        int district = -1;
        placeAt(x, z, place, district);
        EXPECT_NE(place, cell(0, 0, 9, kPlaceAccess)) << "(" << x << ", " << z << ") is outside the home";
    }
    expectOutsideCorners(kAntagonistHouse64Area);
    expectOutsideCorners(kAntagonistHouse94Area);
    expectOutsideCorners(kAntagonistHouse82Area);
}

TEST(TownGraphLookup, EmptyTablesAnswerNothing) {
    // The build comes first so that the holes are made in known tables. Only the tables are
    // cleared; the places stay in the list.
    buildTownGraph();
    // A lookup against tables with holes (before a build, or a cell without a
    // place) must answer false, never follow a null.
    std::memset(gCellGrid, 0, sizeof(gCellGrid));
    std::memset(gPubPlaces, 0, sizeof(gPubPlaces));
    // The tables differ in length, so they are cleared in two groups with a count each.
    for (Place** table : {gGates03, gGates30, gGates12, gGates21})
        for (int i = 0; i < kGateRowCount; ++i) table[i] = nullptr;
    for (Place** table : {gGates01, gGates10, gGates32, gGates23})
        for (int i = 0; i < kGateColumnCount; ++i) table[i] = nullptr;
    // Covers each way of answering: the home at (500, -1300), one of Draxo's houses at (13700,
    // -14000), road strips such as (5000, -7700), and plain cells such as (764, -3819).
    const int points[][2] = {{300, -2190},  {300, -2000},   {500, -2000},    {500, -1300},
                             {5000, -7700}, {8000, -3000},  {8900, -1000},   {9000, -7700},
                             {9000, -9029}, {8900, -9030},  {13700, -14000}, {12000, -12000},
                             {3000, -9000}, {7600, -10000}, {3000, -12000},  {764, -3819}};
    for (const auto& p : points) {
        Place* place = nullptr;
        int district = -1;
        EXPECT_FALSE(placeAt(p[0], p[1], place, district)) << p[0] << ", " << p[1];
        EXPECT_EQ(place, nullptr);
        // The district comes from the coordinates alone, so it is still set when no place can be
        // given.
        EXPECT_GE(district, 0);
    }
    // Fills the tables again. Without this the next test that relies on an earlier build would
    // find only nulls.
    buildTownGraph();
}

TEST(TownGraphLookup, LinksNeedBothEnds) {
    buildTownGraph();
    // A new place goes to the end of the global list. It stays in the graph after this test, until
    // the next build.
    Place* a = newPlace(1, 0, 2, 3, 4, 6);
    EXPECT_EQ(gPlaceList.last, a);
    // A missing end on either side gives null and leaves the list of the other place as it was.
    EXPECT_EQ(linkPlace(a, nullptr), nullptr);
    EXPECT_EQ(linkPlace(nullptr, a), nullptr);
    EXPECT_EQ(a->links.first, nullptr);
    PlaceLink* first = linkPlace(a, gGates03[0]);
    // Links are appended, so first keeps pointing at the oldest one and last moves on.
    PlaceLink* second = linkPlace(a, gGates03[1]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(a->links.first, first);
    EXPECT_EQ(first->next, second);
    EXPECT_EQ(a->links.last, second);
    EXPECT_EQ(second->place, gGates03[1]);
}

TEST(TownGraphLookup, RebuildingReleasesTheOldGraph) {
    buildTownGraph();
    // The extra place would make 1767 if the next build kept it.
    newPlace(0, 0, 0, 0, 0, 6);  // a venue's place
    buildTownGraph();
    int count = 0;
    for (const Place* p = gPlaceList.first; p; p = p->next) ++count;
    EXPECT_EQ(count, 1766);
    // The destination counter must start again at 0 on each build; otherwise it would stand at 60
    // after the second.
    EXPECT_EQ(gRandomDestinationCounts[0], 30);
    // Row 9 comes before column 0 here: this is the access place of the home's cell, (0, 9).
    EXPECT_NE(gCellGrid[0][9][0][kPlaceAccess], nullptr);
}

}  // namespace
