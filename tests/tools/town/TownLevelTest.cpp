// The town level's contract with the game: the walking network is open, the
// rooms of the rules are floor the player reaches, the buildings stand where
// the graph has them, the player starts at home, and the light reads as a
// town. The checks trace through the level by the engine's collision rules.
#include <algorithm>
#include <cmath>
#include <set>

#include "tests/tools/town/TownFixture.h"
#include "tools/town/TownLevel.h"
#include "tools/town/TownTextures.h"
#include "town/SpotGroup.h"
#include "town/TownGeometry.h"
#include "town/TownGraph.h"
#include "town/TownTables.h"

using namespace towntest;
using testlevel::V3;

namespace {

const M3tVectorf kWalker(10, 10, 10);
const M3tVectorf kPlayer(14, 28, 14);
// A player standing on the floor: his box's centre just above its half height.
constexpr double kStanding = 28.5;

bool openBox(GLBsp& l, double x, double y, double z, const M3tVectorf& half) { return !boxStuck(l, at(x, y, z), half); }

// A ray down meets the floor, at height 0, short by the surface epsilon.
bool standsOnFloor(GLBsp& l, double x, double z) { return std::fabs(groundBelow(l, x, kStanding, z)) < 0.1f; }

// A walker's box and a sightline both get from a to b at each height.
std::string blockedAlong(GLBsp& l, double ax, double az, double bx, double bz) {
    for (double y : {0.0, 30.0, 60.0}) {
        const bool box = boxGets(l, at(ax, y, az), at(bx, y, bz), kWalker);
        const bool ray = rayGets(l, at(ax, y, az), at(bx, y, bz));
        if (!box || !ray) {
            char text[160];
            std::snprintf(text, sizeof text, "(%.0f, %.0f) - (%.0f, %.0f) at height %.0f:%s%s", ax, az, bx, bz, y,
                          box ? "" : " box", ray ? "" : " ray");
            return text;
        }
    }
    return "";
}

level::PlanRect rectOf(const TownRect& r) { return {double(r.xFrom), double(r.zFrom), double(r.xTo), double(r.zTo)}; }

// Points of the rectangle on a grid, its edges included.
std::vector<std::pair<double, double>> pointsOf(const level::PlanRect& r, double step) {
    std::vector<std::pair<double, double>> out;
    const int nx = std::max(1, int(std::ceil((r.x1 - r.x0) / step)));
    const int nz = std::max(1, int(std::ceil((r.z1 - r.z0) / step)));
    for (int i = 0; i <= nx; ++i)
        for (int j = 0; j <= nz; ++j) out.push_back({r.x0 + (r.x1 - r.x0) * i / nx, r.z0 + (r.z1 - r.z0) * j / nz});
    return out;
}

TEST_F(TownTest, LoadsAsTheGameLoadsItWithOnlyTheTownsTextures) {
    const std::vector<uint8_t>& bytes = townData().bytes;
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "IBSP");
    EXPECT_EQ(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24, 46);
    EXPECT_EQ(testlevel::validate(file()), "");
    // The loader's checks all passed (SetUp); what it made of the file.
    EXPECT_NE(level().visBits, nullptr);
    EXPECT_EQ(level().lightmaps.count, file().lightmapCount);
    EXPECT_EQ(level().faces.count, int(file().faces.size()));
    for (int i = 0; i < level().faces.count; ++i) {
        ASSERT_NE(level().faces[i], nullptr) << "face " << i;
        EXPECT_GE(level().faces[i]->lightmap, 0) << "a face the game would not draw";
    }

    std::set<std::string> named(town::kTownTextures, town::kTownTextures + town::kTownTextureCount);
    for (const town::SignTexture& sign : town::kSigns) named.insert(sign.texture);
    std::set<std::string> drawn;
    for (const testlevel::Face& f : file().faces) drawn.insert(file().textures[size_t(f.texture)].name);
    for (const std::string& t : drawn) EXPECT_EQ(named.count(t), 1u) << t;
    for (const testlevel::Texture& t : file().textures)
        if (t.name == town::kTextureFloorClip) {
            EXPECT_TRUE(t.surfaceFlags & 0x80) << "the floor's clip is drawn";
        }
}

TEST_F(TownTest, EveryLinkOfTheGraphIsOpenForAWalkerAndASightline) {
    std::set<std::pair<const Place*, const Place*>> seen;
    int links = 0, failures = 0;
    for (const Place* p = gPlaceList.first; p; p = p->next)
        for (const PlaceLink* link = p->links.first; link; link = link->next) {
            const Place* q = link->place;
            if (!seen.insert(p < q ? std::make_pair(p, q) : std::make_pair(q, p)).second) continue;
            ++links;
            const std::string blocked = blockedAlong(level(), p->x, p->z, q->x, q->z);
            if (!blocked.empty() && ++failures <= 20) ADD_FAILURE() << blocked;
        }
    EXPECT_GT(links, 2900);
    EXPECT_EQ(failures, 0);
}

// The pubs' seats and bar lines, the hall's places, the squares' places and
// the showdown's lines of fire, which the venues and the rules add.
TEST_F(TownTest, EveryLineTheVenuesAddIsOpen) {
    int failures = 0, squares = 0;
    for (const town::SiteLine& line : plan().sites.lines) {
        if (!line.required) {
            // The squares' places, which join the graph where the game's own
            // line test finds the line clear: here every one is.
            ++squares;
            EXPECT_TRUE(isGroundLineClear(level(), line.a.x, 0, line.a.z, line.b.x, line.b.z))
                << "(" << line.a.x << ", " << line.a.z << ") - (" << line.b.x << ", " << line.b.z << ")";
            continue;
        }
        const std::string blocked = blockedAlong(level(), line.a.x, line.a.z, line.b.x, line.b.z);
        if (!blocked.empty() && ++failures <= 20) ADD_FAILURE() << blocked;
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(squares, 0);
}

TEST_F(TownTest, EveryPlaceStandsOnOpenFloor) {
    int failures = 0;
    for (const town::Site& s : plan().sites.sites) {
        if (standsOnFloor(level(), s.at.x, s.at.z) && openBox(level(), s.at.x, 30, s.at.z, kWalker)) continue;
        if (++failures <= 20) ADD_FAILURE() << "(" << s.at.x << ", " << s.at.z << ")";
    }
    EXPECT_GT(plan().sites.sites.size(), 2000u);
    EXPECT_EQ(failures, 0);
}

TEST_F(TownTest, TheRoomsOfTheRulesAreFloorThePlayerReaches) {
    struct Room {
        const char* name;
        TownRect rect;
    };
    // Every point of these, to their edges, takes the player's box.
    const Room rooms[] = {
        {"home", kHomeRoom}, {"club", kShootingClubRoom}, {"gym", kGymRoom}, {"work", kWorkplaceRoom}};
    for (const Room& room : rooms)
        for (const auto& p : pointsOf(rectOf(room.rect), 24)) {
            EXPECT_TRUE(openBox(level(), p.first, kStanding, p.second, kPlayer))
                << room.name << " " << p.first << " " << p.second;
            EXPECT_TRUE(standsOnFloor(level(), p.first, p.second)) << room.name;
        }
    for (const auto& district : kBarStrips)
        for (const TownRect& strip : district) {
            const level::PlanRect r = rectOf(strip);
            for (double z = r.z0 + 1; z < r.z1; z += 20)
                EXPECT_TRUE(openBox(level(), (r.x0 + r.x1) * 0.5, kStanding, z, kPlayer)) << "bar strip " << r.x0;
        }
}

// The player walks into each of them from a street place nearby.
TEST_F(TownTest, TheRoomsOfTheRulesAreReachedFromTheStreet) {
    const TownRect rooms[] = {kHomeRoom, kShootingClubRoom, kGymRoom, kWorkplaceRoom};
    for (const TownRect& room : rooms) {
        const double cx = (room.xFrom + room.xTo) * 0.5, cz = (room.zFrom + room.zTo) * 0.5;
        bool reached = false;
        for (const Place* p = gPlaceList.first; p && !reached; p = p->next)
            reached = p->kind >= kPlaceAccess && p->kind <= kPlaceCrossingSouth &&
                      std::hypot(p->x - cx, p->z - cz) < kCellPitch &&
                      boxGets(level(), at(p->x, kStanding, p->z), at(cx, kStanding, cz), kPlayer);
        EXPECT_TRUE(reached) << "the room at " << room.xFrom << " " << room.zFrom;
    }
}

// A pub is one room over its whole rectangle, but for its bar counter
// between the customers' seats and the barman's places.
TEST_F(TownTest, PubRoomsAreOpenBarTheirCounters) {
    int pubs = 0;
    for (const town::Building& b : plan().buildings) {
        if (b.use != town::Use::Pub) continue;
        ++pubs;
        EXPECT_TRUE(b.hasCounter) << b.district << " " << b.pub;
        const level::PlanRect room = rectOf(kPubRooms[b.district][b.pub]);
        for (const auto& p : pointsOf(room.expanded(-10.5), 16)) {
            if (b.hasCounter && b.counter.expanded(10.5).contains(p.first, p.second)) continue;
            EXPECT_TRUE(openBox(level(), p.first, 30, p.second, kWalker))
                << "pub " << b.district << " " << b.pub << " at " << p.first << " " << p.second;
        }
    }
    EXPECT_EQ(pubs, kDistrictCount * kPubsPerDistrict);
}

TEST_F(TownTest, ThePointsOfTheRulesStandInTheOpen) {
    std::vector<TownPoint> points(std::begin(kArrivalPoints), std::end(kArrivalPoints));
    for (const TownPoint& p : {kArrestDropDistrict1, kArrestDropDistrict2, kArrestDropOther}) points.push_back(p);
    for (const TownPoint3& p : {kShowdownPlayerA, kShowdownAntagonistA, kShowdownPlayerB, kShowdownAntagonistB})
        points.push_back({p.x, p.z});
    points.push_back({kHomePosition.x, kHomePosition.z});
    for (const TownPoint& p : points) {
        EXPECT_TRUE(openBox(level(), p.x, kStanding, p.z, kPlayer)) << p.x << " " << p.z;
        EXPECT_TRUE(standsOnFloor(level(), p.x, p.z)) << p.x << " " << p.z;
    }
    // The showdown's two sides see each other.
    EXPECT_TRUE(rayGets(level(), at(kShowdownPlayerA.x, 60, kShowdownPlayerA.z),
                        at(kShowdownAntagonistA.x, 60, kShowdownAntagonistA.z)));
    EXPECT_TRUE(rayGets(level(), at(kShowdownPlayerB.x, 60, kShowdownPlayerB.z),
                        at(kShowdownAntagonistB.x, 60, kShowdownAntagonistB.z)));
}

TEST_F(TownTest, ThePlayerStartsInHisHomeAboveTheFloor) {
    ASSERT_EQ(level().playerStarts.count, 1);
    const M3tVectorf start = level().playerStarts[0];
    EXPECT_TRUE(kHomeRoom.strictlyInside(start.x, start.z)) << start.x << " " << start.z;
    EXPECT_NEAR(start.y, town::kPlayerStartHeight, 0.5);
    EXPECT_TRUE(openBox(level(), start.x, start.y, start.z, kPlayer));
    EXPECT_NEAR(groundBelow(level(), start.x, start.y, start.z), 0, 0.1);
}

// The pubs and the workplace carry their sign over every door, facing the
// street and reading left to right; the gym and the club one on each side of
// a post at their ground.
TEST_F(TownTest, PubsTheWorkplaceTheGymAndTheClubCarryTheirSigns) {
    const std::vector<Board> all = boards(file());
    // The picture runs to the right hand of someone who faces the board.
    const auto reads = [](const Board& b) { return b.rightward.dot(level::Vec3(0, 1, 0).cross(b.facing)) > 0; };
    int doors = 0;
    for (const town::Building& bld : plan().buildings) {
        const bool pub = bld.use == town::Use::Pub, work = bld.use == town::Use::Workplace;
        std::vector<const Board*> on;
        for (const Board& b : all)
            for (const level::PlanRect& o : bld.outlines())
                if (o.expanded(2).contains(b.centre.x, b.centre.z) && !o.contains(b.centre.x, b.centre.z)) {
                    on.push_back(&b);
                    break;
                }
        if (!pub && !work) {
            EXPECT_TRUE(on.empty()) << "a sign on a house at " << bld.place.x << ", " << bld.place.z;
            continue;
        }
        EXPECT_EQ(on.size(), bld.doors.size()) << "one over each door at " << bld.place.x << ", " << bld.place.z;
        doors += int(bld.doors.size());
        const std::string texture = town::kSigns[pub ? bld.pub : town::kSignWork].texture;
        for (const Board* b : on) {
            EXPECT_EQ(b->texture, texture);
            EXPECT_GT(b->centre.y, town::kDoorHeight) << "over the door";
            EXPECT_LT(b->centre.y + town::kSignHeight / 2, town::kWallTop);
            const level::Vec3 fromMiddle((b->centre.x - (bld.footprint.x0 + bld.footprint.x1) / 2), 0,
                                         (b->centre.z - (bld.footprint.z0 + bld.footprint.z1) / 2));
            EXPECT_GT(b->facing.dot(fromMiddle), 0) << "faces the street";
            EXPECT_TRUE(reads(*b)) << "not mirrored";
        }
    }
    EXPECT_GE(doors, 13) << "the twelve pubs and the workplace";
    for (int sign : {town::kSignGym, town::kSignClub}) {
        int found = 0;
        for (const Board& b : all)
            if (b.texture == town::kSigns[sign].texture) {
                ++found;
                EXPECT_GT(b.centre.y, 2 * kStanding + 60) << "over the heads";
                EXPECT_TRUE(reads(b));
            }
        EXPECT_EQ(found, 4) << town::kSigns[sign].words;
    }
}

// The gym's and the club's posts stand beside their rooms: wherever the
// player stands in the room, facing the way in from the nearest line of the
// walking network or the way back out, the follow camera's box gets the 90
// back from his eyes. The post is solid, so a camera that comes round to it
// stops in front of it.
TEST_F(TownTest, TheSignPostsStandClearOfTheCameraAtTheirRooms) {
    const std::vector<Board> all = boards(file());
    const M3tVectorf cameraBox(3, 3, 3);
    const double eyes = kStanding + 51;
    for (const auto& [sign, room] : {std::pair{town::kSignGym, kGymRoom}, {town::kSignClub, kShootingClubRoom}}) {
        const std::string words = town::kSigns[sign].words;
        level::Vec3 post;
        int n = 0;
        for (const Board& b : all)
            if (b.texture == town::kSigns[sign].texture) post = post + b.centre, ++n;
        ASSERT_EQ(n, 4) << words;
        post = post * 0.25;
        EXPECT_FALSE(boxGets(level(), at(post.x - 30, eyes, post.z), at(post.x + 30, eyes, post.z), cameraBox))
            << words << ": the post stops the camera";
        EXPECT_TRUE(standsOnFloor(level(), post.x + 10, post.z)) << words << ": in the open";

        const level::PlanRect r = rectOf(room);
        const double cx = (r.x0 + r.x1) / 2, cz = (r.z0 + r.z1) / 2;
        double best = -1, inX = 0, inZ = 0;
        for (const town::SiteLine& l : plan().sites.lines)
            for (double t = 0; t <= 1; t += 1.0 / 64) {
                const double dx = cx - (l.a.x + (l.b.x - l.a.x) * t), dz = cz - (l.a.z + (l.b.z - l.a.z) * t);
                if (best < 0 || dx * dx + dz * dz < best) best = dx * dx + dz * dz, inX = dx, inZ = dz;
            }
        const double way = std::atan2(inZ, inX);
        int blocked = 0;
        for (const auto& [x, z] : pointsOf(r.expanded(-2), 8))
            for (double turn = -0.5; turn <= 0.51; turn += 0.25)
                for (double out : {0.0, 3.14159265}) {
                    const double a = way + turn + out;
                    const M3tVectorf from = at(x, eyes, z);
                    const M3tVectorf to = at(x - 90 * std::cos(a), eyes, z - 90 * std::sin(a));
                    blocked += !boxGets(level(), from, to, cameraBox);
                }
        EXPECT_EQ(blocked, 0) << words << ": the camera behind the player at the room meets its post";
    }
}

// Walls all round above the doors, a roof overhead, and the way out toward
// the access place a door lower than the walls.
TEST_F(TownTest, BuildingPlacesAreEnclosedAndTheirDoorsLeadToTheirAccessPlaces) {
    const double aboveDoors = (town::kDoorHeight + town::kCeilingHeight) / 2;
    auto enclosed = [&](double x, double z) {
        for (int k = 0; k < 24; ++k) {
            const double a = k * 2 * 3.14159265358979 / 24;
            if (rayGets(level(), at(x, aboveDoors, z), at(x + 800 * std::cos(a), aboveDoors, z + 800 * std::sin(a))))
                return false;
        }
        return !rayGets(level(), at(x, 30, z), at(x, town::kRoofTop, z));
    };
    int buildings = 0;
    for (const auto& district : gCellGrid)
        for (const auto& row : district)
            for (const auto& cell : row) {
                const Place* b = cell[kPlaceBuilding];
                const Place* a = cell[kPlaceAccess];
                if (!b) continue;
                ++buildings;
                EXPECT_TRUE(enclosed(b->x, b->z)) << b->x << " " << b->z;
                ASSERT_NE(a, nullptr);
                EXPECT_EQ(blockedAlong(level(), b->x, b->z, a->x, a->z), "");
                EXPECT_FALSE(rayGets(level(), at(b->x, aboveDoors, b->z), at(a->x, aboveDoors, a->z)))
                    << "no wall between the building place and its access place";
            }
    // Draxo's rooms are rooms of their own, off the room of the house.
    for (int h = 0; h < kAntagonistHouses; ++h) {
        const TownCell& cell = kAntagonistHouseCells[h];
        const Place* house = gCellGrid[2][cell.row][cell.column][kPlaceBuilding];
        ASSERT_NE(house, nullptr);
        for (const Place* room : gAntagonistStartPlaces[h]) {
            EXPECT_TRUE(enclosed(room->x, room->z)) << room->x << " " << room->z;
            EXPECT_EQ(blockedAlong(level(), room->x, room->z, house->x, house->z), "");
            EXPECT_FALSE(rayGets(level(), at(room->x, aboveDoors, room->z), at(house->x, aboveDoors, house->z)))
                << "no wall between the room at " << room->x << " " << room->z << " and the house";
        }
    }
    EXPECT_EQ(buildings, int(plan().buildings.size()));
}

// Roofs stand only over the graph's building places.
TEST_F(TownTest, NoBuildingStandsWithoutABuildingPlace) {
    std::vector<const Place*> buildings;
    for (const Place* p = gPlaceList.first; p; p = p->next)
        if (p->kind == kPlaceBuilding) buildings.push_back(p);
    int roofs = 0;
    for (const testlevel::Face& f : file().faces) {
        if (file().textures[size_t(f.texture)].name != town::kTextureRoof) continue;
        float x0 = 1e9f, x1 = -1e9f, z0 = 1e9f, z1 = -1e9f, top = -1e9f;
        for (int k = 0; k < f.vertexCount; ++k) {
            const V3& p = file().vertices[size_t(f.firstVertex + k)].position;
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), z0 = std::min(z0, p.z), z1 = std::max(z1, p.z);
            top = std::max(top, p.y);
        }
        if (top < town::kRoofTop - 0.5 || x1 - x0 < 1 || z1 - z0 < 1) continue;  // the roof's edges
        ++roofs;
        bool over = false;
        for (const Place* b : buildings)
            over |= b->x > x0 - kCellPitch / 2 && b->x < x1 + kCellPitch / 2 && b->z > z0 - kCellPitch / 2 &&
                    b->z < z1 + kCellPitch / 2;
        EXPECT_TRUE(over) << "a roof at " << x0 << " " << z0;
    }
    EXPECT_GE(roofs, int(plan().buildings.size()));
}

// The light of one floor point, from the face that covers it; -1 when none does.
double floorLight(const testlevel::Level& l, double x, double z) {
    uint8_t rgb[3];
    const V3 p = testlevel::v3(x, 0, z);
    if (!testlevel::lightmapAt(l, testlevel::polygonAt(l, p, testlevel::v3(0, 1, 0)), p, rgb)) return -1;
    return (rgb[0] + rgb[1] + rgb[2]) / 3.0;
}

double meanLight(const testlevel::Level& l, const testlevel::Face& f) {
    float s0 = 1, s1 = 0, t0 = 1, t1 = 0;
    for (int k = 0; k < f.vertexCount; ++k) {
        const testlevel::Vertex& v = l.vertices[size_t(f.firstVertex + k)];
        s0 = std::min(s0, v.lightmapS), s1 = std::max(s1, v.lightmapS), t0 = std::min(t0, v.lightmapT),
        t1 = std::max(t1, v.lightmapT);
    }
    double sum = 0;
    int n = 0;
    for (int y = int(t0 * 128); y <= int(t1 * 128) && y < 128; ++y)
        for (int x = int(s0 * 128); x <= int(s1 * 128) && x < 128; ++x) {
            const size_t at = size_t(f.lightmap) * 49152 + (size_t(y) * 128 + size_t(x)) * 3;
            sum += (l.lightmapBytes[at] + l.lightmapBytes[at + 1] + l.lightmapBytes[at + 2]) / 3.0, ++n;
        }
    return n ? sum / n : 0;
}

TEST_F(TownTest, SunlitWallsOutshineTheStreetsAndTheBuildingsCastShadows) {
    double wallSum = 0, groundSum = 0;
    int walls = 0, grounds = 0;
    for (const testlevel::Face& f : file().faces) {
        const std::string& name = file().textures[size_t(f.texture)].name;
        if (name == town::kTextureGround) groundSum += meanLight(file(), f), ++grounds;
        // Facades in a plane of one x whose wall lies west of them look east,
        // toward the sun.
        const bool facade = name == town::kTexturePubWall || name.find("house_wall") != std::string::npos;
        if (!facade) continue;
        float x0 = 1e9f, x1 = -1e9f, z0 = 1e9f, z1 = -1e9f;
        for (int k = 0; k < f.vertexCount; ++k) {
            const V3& p = file().vertices[size_t(f.firstVertex + k)].position;
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), z0 = std::min(z0, p.z), z1 = std::max(z1, p.z);
        }
        const double midZ = (z0 + z1) / 2;
        if (x1 - x0 > 0.01 || z1 - z0 < 32) continue;
        if (!rayGets(level(), at(x0 + 2, 50, midZ), at(x0 - 2, 50, midZ))) wallSum += meanLight(file(), f), ++walls;
    }
    ASSERT_GT(walls, 50);
    ASSERT_GT(grounds, 1000);
    EXPECT_GT(wallSum / walls, 1.1 * groundSum / grounds);

    // West of each house the ground lies in its shadow; east of it in the sun,
    // unless the next house's shadow reaches there.
    int shaded = 0, houses = 0;
    for (const town::Building& b : plan().buildings) {
        if (b.use != town::Use::House) continue;
        ++houses;
        const double z = (b.footprint.z0 + b.footprint.z1) / 2;
        const double west = floorLight(file(), b.footprint.x0 - 40, z),
                     east = floorLight(file(), b.footprint.x1 + 40, z);
        if (west >= 0 && east >= 0 && west < 0.8 * east) ++shaded;
    }
    EXPECT_GT(shaded, houses * 2 / 3);
}

// The engine's light grid, as it lights the characters (brightened as loaded).
TEST_F(TownTest, TheLightGridHasTheSunInTheStreetsAndTheLampsIndoors) {
    const TownPoint& street = kArrivalPoints[0];
    const GLBspLightCell& outside = level().lookupLightCell(street.x, 40, street.z);
    const GLBspLightCell& home = level().lookupLightCell(kHomePosition.x, 40, kHomePosition.z);
    EXPECT_GT(outside.directed[0] + outside.directed[1] + outside.directed[2], 3 * 100) << "no sun in the street";
    EXPECT_EQ(home.directed[0] + home.directed[1] + home.directed[2], 0) << "the sun shines through the home's roof";
    EXPECT_GT(home.ambient[0] + home.ambient[1] + home.ambient[2], 3 * 50) << "the home is dark";
    EXPECT_GT(outside.ambient[0], 0);
}

}  // namespace
