#include "tools/town/TownPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "town/TownGeometry.h"
#include "town/TownGraph.h"
#include "town/VenueLayout.h"

namespace town {
namespace {

// A building's room reaches at least this far around its building place.
constexpr double kMinRoomHalf = 48;
// Buildings keep this far inside the block between their streets.
constexpr double kBlockMargin = 40;
constexpr double kGrowStep = 8;
// Door posts stand this far from the lines through the door: a walker's half
// box and a unit more; the places inside keep a little more from the walls.
constexpr double kDoorClearance = kSiteMargin - 1;
// Two doors closer than this along a wall become one.
constexpr double kMinPier = 24;
constexpr double kMinCounterLength = 80;
// The player's half box, and how far short of the bar strip's middle line
// the edge of the counter's top board stops him, toward the counter.
constexpr double kPlayerHalfWidth = 14;
constexpr double kBarStandOff = 2;
// A side room reaches this far past its place toward the middle of the house.
constexpr double kSideRoomReach = 90;

PlanRect fromTown(const TownRect& r) { return {double(r.xFrom), double(r.zFrom), double(r.xTo), double(r.zTo)}; }

PlanRect around(double x, double z, double half) { return {x - half, z - half, x + half, z + half}; }

// Whole numbers, outward, so that every plane of the level is exact.
PlanRect wholeOutward(const PlanRect& r) {
    return {std::floor(r.x0), std::floor(r.z0), std::ceil(r.x1), std::ceil(r.z1)};
}

void include(PlanRect& r, const PlanRect& o) {
    r.x0 = std::min(r.x0, o.x0), r.z0 = std::min(r.z0, o.z0);
    r.x1 = std::max(r.x1, o.x1), r.z1 = std::max(r.z1, o.z1);
}

bool containsRect(const PlanRect& outer, const PlanRect& inner) {
    return inner.x0 >= outer.x0 && inner.x1 <= outer.x1 && inner.z0 >= outer.z0 && inner.z1 <= outer.z1;
}

std::string describe(const Building& b) {
    char text[96];
    std::snprintf(text, sizeof text, "district %d cell (%d, %d)", b.district, b.column, b.row);
    return text;
}

// A room or area of the rules, what it tells of the building around it,
// and the room kept around it.
struct Room {
    PlanRect rect;
    Use use;
    AreaUse outdoors;  // what it becomes when no building holds it
    double margin;
};

std::vector<Room> roomsOfTheRules() {
    std::vector<Room> rooms = {
        {fromTown(kHomeRoom), Use::Home, AreaUse::Clear, kRoomMargin},
        {fromTown(kHomeArea), Use::Home, AreaUse::Clear, 0},
        {fromTown(kWorkplaceRoom), Use::Workplace, AreaUse::Clear, kRoomMargin},
        {fromTown(kShootingClubRoom), Use::House, AreaUse::Club, kRoomMargin},
        {fromTown(kGymRoom), Use::House, AreaUse::Gym, kRoomMargin},
        {fromTown(kAntagonistHouse64Area), Use::Hideout, AreaUse::Clear, 0},
        {fromTown(kAntagonistHouse94Area), Use::Hideout, AreaUse::Clear, 0},
        {fromTown(kAntagonistHouse82Area), Use::Hideout, AreaUse::Clear, 0},
    };
    // A pub's room is the pub: its walls stand on the room's edge.
    for (int d = 0; d < kDistrictCount; ++d)
        for (int p = 0; p < kPubsPerDistrict; ++p) {
            rooms.push_back({fromTown(kPubRooms[d][p]), Use::Pub, AreaUse::Clear, 0});
            rooms.push_back({fromTown(kPubAreas[d][p].area), Use::Pub, AreaUse::Clear, 0});
            rooms.push_back({fromTown(kBarStrips[d][p]), Use::Pub, AreaUse::Clear, kRoomMargin});
        }
    return rooms;
}

// The block between the street lines of its district's grid that holds the point.
PlanRect blockAt(int district, double x, double z) {
    const DistrictFrame& f = kDistrictFrames[district];
    const double bx = f.x0 + kCellPitch * std::floor((x - f.x0) / kCellPitch);
    const double bz = f.z0 + kCellPitch * std::floor((z - f.z0) / kCellPitch);
    return {bx, bz, bx + kCellPitch, bz + kCellPitch};
}

PlanRect wallBand(const PlanRect& f, int side) {
    const double t = kWallThickness;
    switch (side) {
        case kWestWall:
            return {f.x0, f.z0, f.x0 + t, f.z1};
        case kEastWall:
            return {f.x1 - t, f.z0, f.x1, f.z1};
        case kNorthWall:
            return {f.x0, f.z0, f.x1, f.z0 + t};
        default:
            return {f.x0, f.z1 - t, f.x1, f.z1};
    }
}

class Planner {
public:
    Planner(TownPlan& plan, std::string& error) : plan_(plan), error_(error) {}

    bool run() {
        plan_.sites = gatherSites();
        addShowdownLines();
        addClearAreas();
        if (!makeBuildings()) return false;
        // Buildings with rooms of the rules keep their size; the others fill
        // their blocks as far as the streets let them.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < plan_.buildings.size(); ++i) {
                Building& b = plan_.buildings[i];
                const bool fixed = b.use == Use::Pub || b.use == Use::Home || b.use == Use::Hideout;
                if ((pass == 0) != fixed) continue;
                if (!place(int(i))) return false;
            }
        for (Building& b : plan_.buildings) {
            makeDoors(b);
            if (b.use == Use::Pub) makeCounter(b);
            if (b.use == Use::Hideout) makeSideRooms(b);
        }
        return true;
    }

private:
    bool fail(const std::string& message) {
        error_ = message;
        return false;
    }

    void addShowdownLines() {
        const TownPoint3 pairs[2][2] = {{kShowdownPlayerA, kShowdownAntagonistA},
                                        {kShowdownPlayerB, kShowdownAntagonistB}};
        for (const auto& pair : pairs)
            plan_.sites.lines.push_back({{pair[0].x, pair[0].z}, {pair[1].x, pair[1].z}, -1, -1, true});
    }

    void addClearAreas() {
        std::vector<TownPoint> points(std::begin(kArrivalPoints), std::end(kArrivalPoints));
        for (const TownPoint& p : {kArrestDropDistrict1, kArrestDropDistrict2, kArrestDropOther}) points.push_back(p);
        for (const TownPoint3& p : {kShowdownPlayerA, kShowdownAntagonistA, kShowdownPlayerB, kShowdownAntagonistB})
            points.push_back({p.x, p.z});
        for (const TownPoint& p : points) plan_.areas.push_back({around(p.x, p.z, kPointMargin), AreaUse::Clear});
    }

    bool makeBuildings() {
        const std::vector<BuildingSite>& sites = plan_.sites.buildings;
        for (size_t i = 0; i < sites.size(); ++i) {
            const BuildingSite& s = sites[i];
            Building b;
            b.site = int(i);
            b.district = s.district, b.column = s.column, b.row = s.row;
            b.place = {s.place->x, s.place->z};
            b.pub = s.pub;
            b.use = s.pub >= 0 ? Use::Pub : s.hideout ? Use::Hideout : s.hall ? Use::Hall : Use::House;
            mainNeeds_.push_back(around(b.place.x, b.place.z, kMinRoomHalf));
            blocks_.push_back(blockAt(b.district, b.place.x, b.place.z));
            plan_.buildings.push_back(b);
        }
        for (const Room& room : roomsOfTheRules()) {
            const double cx = (room.rect.x0 + room.rect.x1) * 0.5, cz = (room.rect.z0 + room.rect.z1) * 0.5;
            int holder = -1;
            for (size_t i = 0; i < plan_.buildings.size() && holder < 0; ++i)
                if (blocks_[i].contains(cx, cz)) holder = int(i);
            const PlanRect open = room.rect.expanded(room.margin);
            if (holder < 0) {
                if (room.outdoors == AreaUse::Clear) return fail("a room of the rules lies in no building's block");
                plan_.areas.push_back({open, room.outdoors});
                continue;
            }
            Building& b = plan_.buildings[size_t(holder)];
            if (room.use != Use::House && b.use != Use::Pub && b.use != Use::Hideout) b.use = room.use;
            include(mainNeeds_[size_t(holder)], open);
        }
        fullNeeds_ = mainNeeds_;
        for (const Site& s : plan_.sites.sites)
            if (s.building >= 0) include(fullNeeds_[size_t(s.building)], around(s.at.x, s.at.z, kSiteMargin));
        return true;
    }

    // What keeps a building of these outlines from standing, other than its
    // own lines and places.
    bool conflicts(int index, const std::vector<PlanRect>& shape, bool requiredOnly, std::string* why = nullptr) const {
        const Building& b = plan_.buildings[size_t(index)];
        const std::vector<int>& adopted = adopted_[size_t(index)];
        char text[128];
        for (const PlanRect& f : shape) {
            if (!containsRect(kTownArea.expanded(-kClearance), f)) {
                if (why) *why = "leaves the town";
                return true;
            }
            const PlanRect wide = f.expanded(kClearance);
            double t0, t1;
            for (size_t i = 0; i < plan_.sites.lines.size(); ++i) {
                const SiteLine& line = plan_.sites.lines[i];
                if (line.ownedBy(index) || (requiredOnly && !line.required)) continue;
                if (std::find(b.passing.begin(), b.passing.end(), int(i)) != b.passing.end()) continue;
                if (segmentMeets(line.a, line.b, wide, t0, t1)) {
                    std::snprintf(text, sizeof text, "meets the line (%.0f, %.0f) - (%.0f, %.0f)", line.a.x, line.a.z,
                                  line.b.x, line.b.z);
                    if (why) *why = text;
                    return true;
                }
            }
            for (size_t i = 0; i < plan_.sites.sites.size(); ++i) {
                const Site& s = plan_.sites.sites[i];
                if (s.building == index || !wide.contains(s.at.x, s.at.z)) continue;
                if (std::find(adopted.begin(), adopted.end(), int(i)) != adopted.end()) continue;
                std::snprintf(text, sizeof text, "holds the place (%.0f, %.0f)", s.at.x, s.at.z);
                if (why) *why = text;
                return true;
            }
            for (size_t j = 0; j < placed_.size(); ++j) {
                if (!placed_[j] || int(j) == index) continue;
                for (const PlanRect& other : plan_.buildings[j].outlines())
                    if (f.overlaps(other.expanded(kClearance))) {
                        if (why) *why = "meets the building of " + describe(plan_.buildings[j]);
                        return true;
                    }
            }
            for (const OpenArea& a : plan_.areas)
                if (f.overlaps(a.rect)) {
                    if (why) *why = "meets an open area";
                    return true;
                }
        }
        return false;
    }

    // Alcoves off the main room for the building's places that stick out of
    // it, each as deep as the places and the lines to them need.
    std::vector<PlanRect> alcovesFor(int index, const PlanRect& main) const {
        std::vector<PlanRect> alcoves;
        const PlanRect inner = main.expanded(-kSiteMargin);
        for (const Site& s : plan_.sites.sites) {
            if (s.building != index || inner.contains(s.at.x, s.at.z)) continue;
            PlanRect a = around(s.at.x, s.at.z, kSiteMargin);
            const int side = s.at.x < inner.x0   ? kWestWall
                             : s.at.x > inner.x1 ? kEastWall
                             : s.at.z < inner.z0 ? kNorthWall
                                                 : kSouthWall;
            // The reach of the lines from the room to the place.
            for (const SiteLine& line : plan_.sites.lines) {
                if (!line.ownedBy(index)) continue;
                const bool fromHere = line.a.x == s.at.x && line.a.z == s.at.z;
                const bool toHere = line.b.x == s.at.x && line.b.z == s.at.z;
                if (!fromHere && !toHere) continue;
                const SitePoint& other = fromHere ? line.b : line.a;
                if (!main.contains(other.x, other.z)) continue;
                double t0, t1;
                PlanRect beyond = main.expanded(1e6);
                switch (side) {
                    case kWestWall:
                        beyond.x1 = main.x0 + kDoorClearance;
                        break;
                    case kEastWall:
                        beyond.x0 = main.x1 - kDoorClearance;
                        break;
                    case kNorthWall:
                        beyond.z1 = main.z0 + kDoorClearance;
                        break;
                    default:
                        beyond.z0 = main.z1 - kDoorClearance;
                        break;
                }
                if (!segmentMeets(line.a, line.b, beyond, t0, t1)) continue;
                for (double t : {t0, t1})
                    include(a, around(line.a.x + (line.b.x - line.a.x) * t, line.a.z + (line.b.z - line.a.z) * t,
                                      kDoorClearance));
            }
            switch (side) {
                case kWestWall:
                    a.x1 = main.x0;
                    break;
                case kEastWall:
                    a.x0 = main.x1;
                    break;
                case kNorthWall:
                    a.z1 = main.z0;
                    break;
                default:
                    a.z0 = main.z1;
                    break;
            }
            bool merged = false;
            for (PlanRect& other : alcoves)
                if (other.touches(a)) include(other, a), merged = true;
            if (!merged) alcoves.push_back(a);
        }
        for (PlanRect& a : alcoves) a = {std::floor(a.x0), std::floor(a.z0), std::ceil(a.x1), std::ceil(a.z1)};
        return alcoves;
    }

    bool place(int index) {
        if (placed_.empty()) placed_.assign(plan_.buildings.size(), false), adopted_.resize(plan_.buildings.size());
        Building& b = plan_.buildings[size_t(index)];
        const bool fixed = b.use == Use::Pub || b.use == Use::Home || b.use == Use::Hideout;
        // A room of the rules keeps its size; its places go in alcoves when
        // a room grown round them would stand in the way of the streets.
        b.interior = wholeOutward(fullNeeds_[size_t(index)]);
        if (fixed && conflicts(index, {b.interior.expanded(kWallThickness)}, true)) {
            b.interior = wholeOutward(mainNeeds_[size_t(index)]);
            b.alcoves = alcovesFor(index, b.interior);
        }
        // Places and lines that the rooms of the rules leave no room for a
        // wall around stay inside, and their lines go through by doors.
        const std::vector<PlanRect> shape = b.outlines();
        for (size_t i = 0; i < plan_.sites.sites.size(); ++i) {
            const Site& s = plan_.sites.sites[i];
            for (const PlanRect& f : shape)
                if (s.building < 0 && f.expanded(kClearance).contains(s.at.x, s.at.z)) {
                    adopted_[size_t(index)].push_back(int(i));
                    break;
                }
        }
        double t0, t1;
        for (size_t i = 0; i < plan_.sites.lines.size(); ++i) {
            const SiteLine& line = plan_.sites.lines[i];
            if (!line.required || line.ownedBy(index)) continue;
            for (const PlanRect& f : shape)
                if (segmentMeets(line.a, line.b, f.expanded(kClearance), t0, t1)) {
                    b.passing.push_back(int(i));
                    break;
                }
        }
        std::string why;
        if (conflicts(index, shape, true, &why)) return fail("the building of " + describe(b) + " " + why);
        if (!fixed) {
            // The others fill their blocks as far as the streets let them.
            PlanRect f = b.interior.expanded(kWallThickness);
            PlanRect limit = blocks_[size_t(index)].expanded(-kBlockMargin);
            include(limit, f);
            for (bool grew = true; grew;) {
                grew = false;
                for (int side = 0; side < 4; ++side) {
                    PlanRect next = f;
                    switch (side) {
                        case kWestWall:
                            next.x0 = std::max(limit.x0, std::floor(f.x0 - kGrowStep));
                            break;
                        case kEastWall:
                            next.x1 = std::min(limit.x1, std::ceil(f.x1 + kGrowStep));
                            break;
                        case kNorthWall:
                            next.z0 = std::max(limit.z0, std::floor(f.z0 - kGrowStep));
                            break;
                        default:
                            next.z1 = std::min(limit.z1, std::ceil(f.z1 + kGrowStep));
                            break;
                    }
                    if ((next.x0 != f.x0 || next.x1 != f.x1 || next.z0 != f.z0 || next.z1 != f.z1) &&
                        !conflicts(index, {next}, false)) {
                        f = next;
                        grew = true;
                    }
                }
            }
            b.interior = f.expanded(-kWallThickness);
        }
        b.footprint = b.interior.expanded(kWallThickness);
        placed_[size_t(index)] = true;
        return true;
    }

    // The openings a wall (band, running along z or x from lo to hi) needs
    // for the lines that cross it: wide enough for a walker's box, never
    // narrower than a person's door, and none so close to a corner or to
    // another that a sliver of wall would stand between.
    std::vector<std::pair<double, double>> openings(const PlanRect& band, bool alongZ, double lo, double hi,
                                                    const std::vector<const SiteLine*>& lines) const {
        std::vector<std::pair<double, double>> spans;
        for (const SiteLine* line : lines) {
            double t0, t1;
            if (!segmentMeets(line->a, line->b, band.expanded(kDoorClearance), t0, t1)) continue;
            const SitePoint& a = line->a;
            const SitePoint& b = line->b;
            const double c0 = alongZ ? a.z + (b.z - a.z) * t0 : a.x + (b.x - a.x) * t0;
            const double c1 = alongZ ? a.z + (b.z - a.z) * t1 : a.x + (b.x - a.x) * t1;
            spans.push_back({std::min(c0, c1) - kDoorClearance, std::max(c0, c1) + kDoorClearance});
        }
        for (auto& s : spans) {
            const double missing = kMinDoorWidth - (s.second - s.first);
            if (missing > 0) s.first -= missing * 0.5, s.second += missing * 0.5;
        }
        std::sort(spans.begin(), spans.end());
        std::vector<std::pair<double, double>> merged;
        for (const auto& s : spans) {
            if (!merged.empty() && s.first < merged.back().second + kMinPier)
                merged.back().second = std::max(merged.back().second, s.second);
            else
                merged.push_back(s);
        }
        for (auto& s : merged) {
            s.first = std::max(lo, std::floor(s.first)), s.second = std::min(hi, std::ceil(s.second));
            if (s.first < lo + kMinPier) s.first = lo;
            if (s.second > hi - kMinPier) s.second = hi;
        }
        return merged;
    }

    // An opening wherever one of the building's own lines leaves it or a
    // passing line crosses a wall.
    void makeDoors(Building& b) {
        std::vector<const SiteLine*> lines;
        for (size_t i = 0; i < plan_.sites.lines.size(); ++i) {
            const SiteLine& line = plan_.sites.lines[i];
            const bool passes = std::find(b.passing.begin(), b.passing.end(), int(i)) != b.passing.end();
            if (!line.ownedBy(b.site) && !passes) continue;
            if (b.holds(line.a.x, line.a.z) && b.holds(line.b.x, line.b.z)) continue;
            lines.push_back(&line);
        }
        const std::vector<PlanRect> rooms = b.rooms(), outlines = b.outlines();
        for (size_t room = 0; room < outlines.size(); ++room)
            for (int side = 0; side < 4; ++side) {
                const PlanRect& outline = outlines[room];
                const bool alongZ = side == kWestWall || side == kEastWall;
                const double lo = alongZ ? outline.z0 : outline.x0, hi = alongZ ? outline.z1 : outline.x1;
                // Where another room of the building adjoins, the wall is open anyway.
                auto open = [&](double from, double to) {
                    for (size_t k = 0; k < rooms.size(); ++k) {
                        const PlanRect& q = rooms[k];
                        const PlanRect& r = rooms[room];
                        if (k == room) continue;
                        const bool adjoins = side == kWestWall    ? q.x1 == r.x0
                                             : side == kEastWall  ? q.x0 == r.x1
                                             : side == kNorthWall ? q.z1 == r.z0
                                                                  : q.z0 == r.z1;
                        const double qlo = alongZ ? q.z0 : q.x0, qhi = alongZ ? q.z1 : q.x1;
                        if (adjoins && from >= qlo && to <= qhi) return true;
                    }
                    return false;
                };
                for (const auto& s : openings(wallBand(outline, side), alongZ, lo, hi, lines))
                    if (!open(s.first, s.second)) b.doors.push_back({int(room), side, s.first, s.second});
            }
    }

    // Draxo's houses: a side room in the corner round each of his rooms,
    // walled off from the main room but for the doors its lines need.
    void makeSideRooms(Building& b) {
        const PlanRect& in = b.interior;
        std::vector<const SiteLine*> lines;
        for (const SiteLine& line : plan_.sites.lines)
            if (line.ownedBy(b.site)) lines.push_back(&line);
        for (const Site& s : plan_.sites.sites) {
            if (s.building != b.site || (s.at.x == b.place.x && s.at.z == b.place.z)) continue;
            // A room place in an alcove has its side room round the alcove's mouth.
            const double x = std::max(in.x0, std::min(in.x1, s.at.x)), z = std::max(in.z0, std::min(in.z1, s.at.z));
            const bool west = x < (in.x0 + in.x1) / 2, north = z < (in.z0 + in.z1) / 2;
            const PlanRect room = {west ? in.x0 : x - kSideRoomReach, north ? in.z0 : z - kSideRoomReach,
                                   west ? x + kSideRoomReach : in.x1, north ? z + kSideRoomReach : in.z1};
            const double t = kWallThickness;
            // The wall between the side room and the rest, on the room's inner sides.
            const PlanRect across = west ? PlanRect{room.x1 - t, room.z0, room.x1, room.z1}
                                         : PlanRect{room.x0, room.z0, room.x0 + t, room.z1};
            const PlanRect along = north ? PlanRect{room.x0, room.z1 - t, room.x1, room.z1}
                                         : PlanRect{room.x0, room.z0, room.x1, room.z0 + t};
            const PlanRect walls[2] = {across, along};
            for (int k = 0; k < 2; ++k) {
                const PlanRect& wall = walls[k];
                Partition p;
                p.wall = {std::floor(wall.x0), std::floor(wall.z0), std::ceil(wall.x1), std::ceil(wall.z1)};
                p.alongZ = k == 0;
                const double lo = p.alongZ ? p.wall.z0 : p.wall.x0, hi = p.alongZ ? p.wall.z1 : p.wall.x1;
                p.doors = openings(p.wall, p.alongZ, lo, hi, lines);
                b.partitions.push_back(p);
            }
        }
    }

    // The bar counter between the customers' seats and the barman's places,
    // as long as the pub's lines and places leave room for it.
    void makeCounter(Building& b) {
        const Place* access = plan_.sites.buildings[size_t(b.site)].access;
        if (!access) return;
        const double x = access->x + kPubLayoutX + kPubShifts[b.district][b.pub];
        const double x0 = x + kPubSeats[0].dx + kClearance, x1 = x + kPubBarPlaces[0].dx - kClearance;
        const double zFrom = access->z + kPubSeats[0].dz, zTo = access->z + kPubSeats[4].dz;
        if (x1 - x0 < 8) return;
        std::vector<std::pair<double, double>> blocked;
        // Places and lines just a clearance off the counter's sides leave it be.
        const PlanRect strip = PlanRect{x0, zFrom, x1, zTo}.expanded(kClearance - 1);
        double t0, t1;
        for (const SiteLine& line : plan_.sites.lines) {
            if (!segmentMeets(line.a, line.b, strip, t0, t1)) continue;
            const double za = line.a.z + (line.b.z - line.a.z) * t0, zb = line.a.z + (line.b.z - line.a.z) * t1;
            blocked.push_back({std::min(za, zb) - kClearance, std::max(za, zb) + kClearance});
        }
        for (const Site& s : plan_.sites.sites)
            if (strip.contains(s.at.x, s.at.z)) blocked.push_back({s.at.z - kClearance, s.at.z + kClearance});
        // The longest free stretch of [zFrom, zTo].
        std::sort(blocked.begin(), blocked.end());
        double best0 = 0, best1 = 0, start = zFrom;
        auto offer = [&](double a, double c) {
            if (c - a > best1 - best0) best0 = a, best1 = c;
        };
        for (const auto& s : blocked) {
            if (s.first > start) offer(start, std::min(s.first, zTo));
            start = std::max(start, s.second);
        }
        offer(start, zTo);
        if (best1 - best0 < kMinCounterLength) return;
        b.hasCounter = true;
        b.counter = {std::ceil(x0), std::ceil(best0), std::floor(x1), std::floor(best1)};
        makeBarTop(b, *access);
    }

    // The counter's top board, over the counter and the bar strip's whole
    // length, reaching out over the seats along it to an edge that stops a
    // player who walks up to the counter on the bar strip: against the
    // counter itself he would stand past the strip, and the barman would not
    // serve him. Each seat under the board keeps a gap for its customer, too
    // narrow for the player to pass.
    void makeBarTop(Building& b, const Place& access) {
        const PlanRect bar = fromTown(kBarStrips[b.district][b.pub]);
        const double edge = std::floor((bar.x0 + bar.x1) / 2 + kPlayerHalfWidth + kBarStandOff);
        // Past the strip's ends by a half box, so that one standing at either
        // end still meets it; within the room.
        const double z0 = std::max(b.interior.z0, std::min(bar.z0 - kPlayerHalfWidth, b.counter.z0));
        const double z1 = std::min(b.interior.z1, std::max(bar.z1 + kPlayerHalfWidth, b.counter.z1));
        b.barTop.push_back({b.counter.x0, z0, b.counter.x1, z1});
        if (edge >= b.counter.x0) return;
        const double x = access.x + kPubLayoutX + kPubShifts[b.district][b.pub];
        std::vector<double> seats;
        for (const VenueSlot& seat : kPubSeats)
            if (x + seat.dx + kSiteMargin > edge && x + seat.dx - kSiteMargin < b.counter.x0)
                seats.push_back(access.z + seat.dz);
        std::sort(seats.begin(), seats.end());
        double from = z0;
        for (double z : seats) {
            if (z - kSiteMargin > from) b.barTop.push_back({edge, from, b.counter.x0, z - kSiteMargin});
            from = std::max(from, z + kSiteMargin);
        }
        if (z1 > from) b.barTop.push_back({edge, from, b.counter.x0, z1});
    }

    TownPlan& plan_;
    std::string& error_;
    std::vector<PlanRect> mainNeeds_, fullNeeds_, blocks_;
    std::vector<bool> placed_;
    std::vector<std::vector<int>> adopted_;  // outdoor places inside a building's rooms
};

}  // namespace

std::vector<PlanRect> Building::rooms() const {
    std::vector<PlanRect> out = {interior};
    out.insert(out.end(), alcoves.begin(), alcoves.end());
    return out;
}

std::vector<PlanRect> Building::outlines() const {
    std::vector<PlanRect> out;
    for (const PlanRect& r : rooms()) out.push_back(r.expanded(kWallThickness));
    return out;
}

bool Building::holds(double x, double z) const {
    for (const PlanRect& r : rooms())
        if (r.contains(x, z)) return true;
    return false;
}

bool Building::closedThrough() const {
    for (const Door& d : doors)
        if (d.side != doors.front().side) return false;
    return true;
}

bool segmentMeets(const SitePoint& a, const SitePoint& b, const PlanRect& r, double& t0, double& t1) {
    t0 = 0, t1 = 1;
    const double d[2] = {b.x - a.x, b.z - a.z}, o[2] = {a.x, a.z};
    const double lo[2] = {r.x0, r.z0}, hi[2] = {r.x1, r.z1};
    for (int i = 0; i < 2; ++i) {
        if (std::fabs(d[i]) < 1e-12) {
            if (o[i] < lo[i] || o[i] > hi[i]) return false;
            continue;
        }
        double ta = (lo[i] - o[i]) / d[i], tb = (hi[i] - o[i]) / d[i];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

bool planTown(TownPlan& plan, std::string& error) {
    plan = TownPlan();
    error.clear();
    Planner planner(plan, error);
    return planner.run();
}

}  // namespace town
