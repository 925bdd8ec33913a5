/*
 * Collects the points and lines that the ground plan must keep open, each tagged with the index of
 * the building that holds it or -1 outdoors. One pass over the cell grid numbers the buildings and
 * records which places lie inside them. The later passes look owners up in that record while they
 * add the graph's own places and links, then the pub, hall and square places computed as offsets
 * from a cell's place. So the graph must be built first and the buildings numbered before any
 * other pass.
 */
#include "tools/town/TownSites.h"

#include <cstddef>
#include <map>
#include <set>
#include <utility>

#include "town/TownGraph.h"
#include "town/TownTables.h"
#include "town/VenueLayout.h"

namespace town {
namespace {

// Null means either a cell outside the grid or a cell without a place of this kind, so callers can
// ask for neighbours past the edge. The district and the kind are not checked and must be valid.
// The grid is indexed row before column.
Place* cellPlace(int district, int column, int row, int kind) {
    if (column < 0 || column >= kCellsPerSide || row < 0 || row >= kCellsPerSide) return nullptr;
    return gCellGrid[district][row][column][kind];
}

class Gatherer {
public:
    TownSites out;

    void buildings() {
        for (int d = 0; d < kDistrictCount; ++d)
            for (int r = 0; r < kCellsPerSide; ++r)
                for (int c = 0; c < kCellsPerSide; ++c)
                    if (Place* p = gCellGrid[d][r][c][kPlaceBuilding]) {
                        BuildingSite b;
                        b.place = p;
                        b.district = d, b.column = c, b.row = r;
                        b.access = gCellGrid[d][r][c][kPlaceAccess];
                        for (int k = 0; k < kPubsPerDistrict; ++k)
                            if (gPubCells[d][k].column == c && gPubCells[d][k].row == r) b.pub = k;
                        // The |= keeps a match with one house when later houses in the list
                        // differ.
                        for (const TownCell& house : kAntagonistHouseCells)
                            b.hideout |= d == 2 && house.column == c && house.row == r;
                        b.hall =
                            d == kIndoorSpotsSite.district && c == kIndoorSpotsSite.column && r == kIndoorSpotsSite.row;
                        // The index is taken before the push, so it is the position the building
                        // is about to get: the first one gets 0.
                        owner_[p] = int(out.buildings.size());
                        out.buildings.push_back(b);
                    }
        // Places inside buildings that are not in the cell grid.
        for (int i = 0; i < kAntagonistHouses; ++i) {
            // These rooms get their building's index, so that graph() counts them as indoors.
            const TownCell& house = kAntagonistHouseCells[i];
            const int b = ownerOf(cellPlace(2, house.column, house.row, kPlaceBuilding));
            for (Place* room : gAntagonistStartPlaces[i]) owner_[room] = b;
        }
        for (int d = 0; d < kDistrictCount; ++d)
            for (int k = 0; k < kPubsPerDistrict; ++k) {
                const TownCell& cell = gPubCells[d][k];
                const int b = ownerOf(cellPlace(d, cell.column, cell.row, kPlaceBuilding));
                for (Place* inner : gPubPlaces[d][k]) owner_[inner] = b;
            }
    }

    // Links are stored per place, so a pair linked both ways turns up twice. The key puts the
    // lower pointer first: p to q and q to p give the same key, and only the first adds a line. A
    // place linked to itself adds none.
    void graph() {
        std::set<std::pair<const Place*, const Place*>> made;
        for (const Place* p = gPlaceList.first; p; p = p->next) {
            out.sites.push_back({{p->x, p->z}, ownerOf(p)});
            for (const PlaceLink* link = p->links.first; link; link = link->next) {
                const Place* q = link->place;
                const auto key = p < q ? std::make_pair(p, q) : std::make_pair(q, p);
                if (p == q || !made.insert(key).second) continue;
                out.lines.push_back({{p->x, p->z}, {q->x, q->z}, ownerOf(p), ownerOf(q), true});
            }
        }
    }

    void pubs() {
        for (int d = 0; d < kDistrictCount; ++d)
            for (int k = 0; k < kPubsPerDistrict; ++k) {
                const TownCell& cell = gPubCells[d][k];
                const Place* access = cellPlace(d, cell.column, cell.row, kPlaceAccess);
                const int b = ownerOf(cellPlace(d, cell.column, cell.row, kPlaceBuilding));
                if (!access) continue;
                // All of a pub's slots are offsets from this origin: the access place moved along
                // x by the common layout offset and the pub's own shift.
                const double x = access->x + kPubLayoutX + kPubShifts[d][k], z = access->z;
                auto at = [&](const VenueSlot& s) { return SitePoint{x + s.dx, z + s.dz}; };
                const SitePoint a = {access->x, access->z};
                for (const VenueSlot& seat : kPubSeats) {
                    site(at(seat), b);
                    // The seat end belongs to the pub and the access end to no building, so the
                    // line has to leave through a door.
                    out.lines.push_back({at(seat), a, b, -1, true});
                }
                SitePoint door = at(kPubDoorPlace);
                // This one pub has its own z offset for the door place; x stays as in the common
                // layout.
                if (d == 0 && k == 1) door.z = z + kPubDoorZDistrict0Pub1;
                // The bar line: corner, door, the bar places, counter.
                std::vector<SitePoint> bar = {at(kPubCornerPlace), door};
                for (const VenueSlot& place : kPubBarPlaces) bar.push_back(at(place));
                bar.push_back(at(kPubCounterPlace));
                // Each point after the first is joined to the one before it, so five points would
                // give four lines, all with both ends in the pub.
                for (std::size_t i = 0; i < bar.size(); ++i) {
                    site(bar[i], b);
                    if (i > 0) out.lines.push_back({bar[i - 1], bar[i], b, b, true});
                }
            }
    }

    void hall() {
        const VenueSite& h = kIndoorSpotsSite;
        const Place* access = cellPlace(h.district, h.column, h.row, kPlaceAccess);
        if (!access) return;
        const int b = ownerOf(cellPlace(h.district, h.column, h.row, kPlaceBuilding));
        for (float rowX : kIndoorSpotRowX)
            for (float dz : kIndoorSpotZ) {
                const SitePoint p = {access->x + rowX, access->z + dz};
                site(p, b);
                out.lines.push_back({p, {access->x, access->z}, b, -1, true});
            }
    }

    void squares() {
        for (const VenueSite& s : kSpotGroupSites) {
            // A site may name a column or row just past the grid; it then uses the last cell. With
            // column equal to kCellsPerSide, the anchor comes from column kCellsPerSide - 1, and
            // the neighbour at column + 1 is null and gets no line.
            const int column = s.column < kCellsPerSide ? s.column : kCellsPerSide - 1;
            const int row = s.row < kCellsPerSide ? s.row : kCellsPerSide - 1;
            const Place* anchor = cellPlace(s.district, column, row, kPlaceCrossingNorth);
            if (!anchor) continue;
            const Place* neighbours[] = {
                cellPlace(s.district, column, row - 1, kPlaceCrossingSouth),
                cellPlace(s.district, column, row + 1, kPlaceCrossingNorth),
                cellPlace(s.district, column - 1, row, kPlaceCrossingEast),
                cellPlace(s.district, column + 1, row, kPlaceCrossingWest),
                cellPlace(s.district, column, row, kPlaceAccess),
            };
            for (const VenueSlot& slot : kSpotGroupSlots) {
                const SitePoint p = {anchor->x + slot.dx, anchor->z + slot.dz};
                site(p, -1);
                // These lines are not required: a building may block one.
                for (const Place* n : neighbours)
                    if (n) out.lines.push_back({p, {n->x, n->z}, -1, ownerOf(n), false});
            }
        }
    }

private:
    int ownerOf(const Place* p) const {
        auto found = owner_.find(p);
        return found == owner_.end() ? -1 : found->second;
    }
    void site(const SitePoint& p, int building) { out.sites.push_back({p, building}); }

    std::map<const Place*, int> owner_;
};

}  // namespace

TownSites gatherSites() {
    buildTownGraph();
    Gatherer g;
    g.buildings();
    g.graph();
    g.pubs();
    g.hall();
    g.squares();
    // g.out is a member, not a local variable, so without the move the return would copy all three
    // vectors.
    return std::move(g.out);
}

}  // namespace town
