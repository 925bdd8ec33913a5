#include "tools/town/TownLevel.h"

#include <algorithm>
#include <cmath>

#include "tools/level/LevelWriter.h"
#include "tools/town/TownTextures.h"
#include "tools/town/TownVisibility.h"
#include "town/TownGeometry.h"

namespace town {
namespace {

using level::LevelBuilder;
using level::Material;
using level::PlanRect;
using level::Vec3;

// The two layers of a wall: the facade outside, the room's own face inside.
constexpr double kLayer = kWallThickness / 2;
// The clusters' boxes reach this far above the town, over everything.
constexpr double kSkyTop = 4096;

Material material(const char* texture) {
    Material m;
    m.texture = texture;
    m.unitsPerRepeat = 128;
    return m;
}

const char* facadeOf(const Building& b) {
    if (b.use == Use::Pub) return kTexturePubWall;
    return kTextureHouseWalls[(b.district * 7 + b.column * 3 + b.row) % 3];
}

class Describer {
public:
    Describer(const TownPlan& plan, LevelBuilder& builder, std::string& error)
        : plan_(plan), b_(builder), error_(error) {}

    bool run(TownClusters& clusters) {
        if (!ground() || !townWall()) return false;
        for (const Building& building : plan_.buildings)
            if (!addBuilding(building)) return false;
        if (!outdoorFloor() || !areaSigns()) return false;
        const TownPoint3& home = kHomePosition;
        if (!b_.addEntity("info_player_start", Vec3(home.x, kPlayerStartHeight, home.z))) return failed();
        addClusters(clusters);
        return true;
    }

private:
    bool failed() {
        error_ = b_.error();
        return false;
    }

    bool box(const PlanRect& r, double y0, double y1, const Material& m) {
        if (r.x1 - r.x0 < 0.5 || r.z1 - r.z0 < 0.5 || y1 - y0 < 0.5) return true;
        return b_.addBox(Vec3(r.x0, y0, r.z0), Vec3(r.x1, y1, r.z1), m) >= 0 || failed();
    }

    // A floor face at height 0, facing up.
    bool floor(const PlanRect& r, const char* texture) {
        if (r.x1 - r.x0 < 0.5 || r.z1 - r.z0 < 0.5) return true;
        const std::vector<Vec3> points = {Vec3(r.x0, 0, r.z0), Vec3(r.x1, 0, r.z0), Vec3(r.x1, 0, r.z1),
                                          Vec3(r.x0, 0, r.z1)};
        return b_.addPolygon(points, material(texture)) || failed();
    }

    // One solid floor under the whole town, so that a box moving at floor
    // height never meets a seam; its faces are the floor polygons.
    bool ground() {
        Material clip = material(kTextureFloorClip);
        clip.surfaceFlags = level::kSurfaceNoDraw;
        const PlanRect all = kTownArea.expanded(kTownWallThickness);
        return box(all, -kFloorDepth, 0, clip);
    }

    bool townWall() {
        const Material m = material(kTextureTownWall);
        const PlanRect& t = kTownArea;
        const double w = kTownWallThickness;
        return box({t.x0 - w, t.z0 - w, t.x1 + w, t.z0}, 0, kTownWallHeight, m) &&
               box({t.x0 - w, t.z1, t.x1 + w, t.z1 + w}, 0, kTownWallHeight, m) &&
               box({t.x0 - w, t.z0, t.x0, t.z1}, 0, kTownWallHeight, m) &&
               box({t.x1, t.z0, t.x1 + w, t.z1}, 0, kTownWallHeight, m);
    }

    // The parts of r outside every rectangle of `holes`.
    static std::vector<PlanRect> minus(const PlanRect& r, const std::vector<PlanRect>& holes) {
        std::vector<PlanRect> parts = {r};
        for (const PlanRect& h : holes) {
            std::vector<PlanRect> next;
            for (const PlanRect& p : parts) level::subtractRect(p, h, next);
            parts = std::move(next);
        }
        return parts;
    }

    // One layer of one wall of a room, cut by its doors.
    bool wallLayer(const Building& bld, size_t room, int side, const PlanRect& band, const Material& m,
                   const std::vector<PlanRect>& otherRooms) {
        const bool alongZ = side == kWestWall || side == kEastWall;
        const double lo = alongZ ? band.z0 : band.x0, hi = alongZ ? band.z1 : band.x1;
        std::vector<double> cuts = {lo, hi};
        std::vector<std::pair<double, double>> doors;
        for (const Door& d : bld.doors)
            if (d.room == int(room) && d.side == side) {
                doors.push_back({d.from, d.to});
                for (double c : {d.from, d.to})
                    if (c > lo && c < hi) cuts.push_back(c);
            }
        std::sort(cuts.begin(), cuts.end());
        for (size_t i = 0; i + 1 < cuts.size(); ++i) {
            const double a = cuts[i], c = cuts[i + 1];
            if (c - a < 0.5) continue;
            bool inDoor = false;
            for (const auto& d : doors) inDoor |= a >= d.first && c <= d.second;
            PlanRect piece = band;
            (alongZ ? piece.z0 : piece.x0) = a;
            (alongZ ? piece.z1 : piece.x1) = c;
            for (const PlanRect& part : minus(piece, otherRooms))
                if (!box(part, inDoor ? kDoorHeight : 0, kWallTop, m)) return false;
        }
        return true;
    }

    // A wall inside a room, up to the ceiling, cut by its doors.
    bool partition(const Partition& p, const Material& m) {
        const double lo = p.alongZ ? p.wall.z0 : p.wall.x0, hi = p.alongZ ? p.wall.z1 : p.wall.x1;
        std::vector<double> cuts = {lo, hi};
        for (const auto& d : p.doors)
            for (double c : {d.first, d.second})
                if (c > lo && c < hi) cuts.push_back(c);
        std::sort(cuts.begin(), cuts.end());
        for (size_t i = 0; i + 1 < cuts.size(); ++i) {
            const double a = cuts[i], c = cuts[i + 1];
            bool inDoor = false;
            for (const auto& d : p.doors) inDoor |= a >= d.first && c <= d.second;
            PlanRect piece = p.wall;
            (p.alongZ ? piece.z0 : piece.x0) = a;
            (p.alongZ ? piece.z1 : piece.x1) = c;
            if (!box(piece, inDoor ? kDoorHeight : 0, kCeilingHeight, m)) return false;
        }
        return true;
    }

    bool addBuilding(const Building& bld) {
        const std::vector<PlanRect> rooms = bld.rooms();
        const Material facade = material(facadeOf(bld)), inner = material(kTextureInteriorWall);
        const double t = kWallThickness, h = kLayer;
        for (size_t k = 0; k < rooms.size(); ++k) {
            const PlanRect& r = rooms[k];
            std::vector<PlanRect> others;
            for (size_t j = 0; j < rooms.size(); ++j)
                if (j != k) others.push_back(rooms[j]);
            // The facade layers close the corners; the inner layers meet inside them.
            const PlanRect facades[4] = {{r.x0 - t, r.z0 - t, r.x0 - h, r.z1 + t},
                                         {r.x1 + h, r.z0 - t, r.x1 + t, r.z1 + t},
                                         {r.x0 - h, r.z0 - t, r.x1 + h, r.z0 - h},
                                         {r.x0 - h, r.z1 + h, r.x1 + h, r.z1 + t}};
            const PlanRect inners[4] = {{r.x0 - h, r.z0 - h, r.x0, r.z1 + h},
                                        {r.x1, r.z0 - h, r.x1 + h, r.z1 + h},
                                        {r.x0, r.z0 - h, r.x1, r.z0},
                                        {r.x0, r.z1, r.x1, r.z1 + h}};
            for (int side = 0; side < 4; ++side)
                if (!wallLayer(bld, k, side, facades[side], facade, others) ||
                    !wallLayer(bld, k, side, inners[side], inner, others))
                    return false;
            if (!box(r, kCeilingHeight, kWallTop, material(kTextureCeiling)) ||
                !box(r.expanded(t), kWallTop, kRoofTop, material(kTextureRoof)) ||
                !floor(r, bld.use == Use::Pub ? kTexturePubFloor : kTextureInteriorFloor))
                return false;
        }
        // The floor through each door.
        std::vector<PlanRect> laid = rooms;
        for (const PlanRect& passage : doorPassages(bld)) {
            for (const PlanRect& part : minus(passage, laid))
                if (!floor(part, kTextureInteriorFloor)) return false;
            laid.push_back(passage);
        }
        if (bld.hasCounter && !box(bld.counter, 0, kCounterHeight, material(kTextureBarCounter))) return false;
        for (const PlanRect& board : bld.barTop)
            if (!box(board, kCounterHeight, kBarTopHeight, material(kTextureBarCounter))) return false;
        if (!doorSigns(bld)) return false;
        for (const Partition& p : bld.partitions)
            if (!partition(p, inner)) return false;
        return true;
    }

    // A board of the picture facing out (one of the four ground axes), the
    // middle of its foot at `foot`; drawn only, nothing stands in the way.
    bool board(const char* texture, const Vec3& foot, const Vec3& out, double width, double height) {
        const Vec3 right(out.z, 0, -out.x);  // for someone facing the board
        const Vec3 half = right * (width / 2), up(0, height, 0);
        const Vec3 corners[4] = {foot - half + up, foot + half + up, foot + half, foot - half};
        const float s[4] = {0, 1, 1, 0}, t[4] = {1, 1, 0, 0};  // pictures keep their bottom row first
        std::vector<level::FaceVertex> vertices;
        for (int i = 0; i < 4; ++i) {
            level::FaceVertex v;
            v.position = corners[i];
            v.s = s[i], v.t = t[i];
            vertices.push_back(v);
        }
        Material m = material(texture);
        m.contents = 0;
        return b_.addMesh(vertices, {0, 1, 2, 0, 2, 3}, m) || failed();
    }

    // The pubs' and the workplace's signs, over every door, on the facade.
    bool doorSigns(const Building& bld) {
        const char* texture = bld.use == Use::Pub && bld.pub >= 0 && bld.pub < 3 ? kSigns[bld.pub].texture
                              : bld.use == Use::Workplace                        ? kSigns[kSignWork].texture
                                                                                 : nullptr;
        if (!texture) return true;
        const std::vector<PlanRect> rooms = bld.rooms();
        const double t = kWallThickness, off = 0.5;
        for (const Door& d : bld.doors) {
            if (d.room < 0 || d.room >= int(rooms.size())) continue;
            const PlanRect& r = rooms[size_t(d.room)];
            const bool alongZ = d.side == kWestWall || d.side == kEastWall;
            // Kept on the wall's face, clear of its corners.
            const double lo = (alongZ ? r.z0 : r.x0) - t, hi = (alongZ ? r.z1 : r.x1) + t;
            if (hi - lo < kSignWidth) continue;
            const double c = std::clamp((d.from + d.to) / 2, lo + kSignWidth / 2, hi - kSignWidth / 2);
            Vec3 foot, out;
            switch (d.side) {
                case kWestWall:
                    foot = Vec3(r.x0 - t - off, kSignFoot, c), out = Vec3(-1, 0, 0);
                    break;
                case kEastWall:
                    foot = Vec3(r.x1 + t + off, kSignFoot, c), out = Vec3(1, 0, 0);
                    break;
                case kNorthWall:
                    foot = Vec3(c, kSignFoot, r.z0 - t - off), out = Vec3(0, 0, -1);
                    break;
                default:
                    foot = Vec3(c, kSignFoot, r.z1 + t + off), out = Vec3(0, 0, 1);
                    break;
            }
            if (!board(texture, foot, out, kSignWidth, kSignHeight)) return false;
        }
        return true;
    }

    // The gym and the club lie in the open: a post carries their sign on all
    // four sides, over the heads of the passers-by. It stands beside the
    // ground, off the way by which the player comes in from the street and
    // leaves, so that the camera behind him does not look through it; and it
    // is solid, so that a camera that comes round to it stops in front of it.
    bool areaSigns() {
        for (const OpenArea& a : plan_.areas) {
            if (a.use == AreaUse::Clear) continue;
            const char* texture = kSigns[a.use == AreaUse::Gym ? kSignGym : kSignClub].texture;
            const SitePoint post = postBeside(a.rect);
            const double half = kPostSignWidth / 2;
            if (!box({post.x - kPostHalfWidth, post.z - kPostHalfWidth, post.x + kPostHalfWidth,
                      post.z + kPostHalfWidth},
                     0, kPostSignFoot, material(kTextureTownWall)))
                return false;
            const Vec3 sides[4] = {Vec3(-1, 0, 0), Vec3(1, 0, 0), Vec3(0, 0, -1), Vec3(0, 0, 1)};
            for (const Vec3& out : sides)
                if (!board(texture, Vec3(post.x, kPostSignFoot, post.z) + out * half, out, kPostSignWidth,
                           kPostSignWidth / 2))
                    return false;
        }
        return true;
    }

    // A step out from the middle of the ground's side that runs along the way
    // in from the nearest line of the walking network.
    SitePoint postBeside(const PlanRect& r) const {
        const double cx = (r.x0 + r.x1) / 2, cz = (r.z0 + r.z1) / 2;
        double best = -1, wayX = 1, wayZ = 0;
        for (const SiteLine& l : plan_.sites.lines) {
            const double lx = l.b.x - l.a.x, lz = l.b.z - l.a.z, length = lx * lx + lz * lz;
            const double t = length > 0 ? std::clamp(((cx - l.a.x) * lx + (cz - l.a.z) * lz) / length, 0.0, 1.0) : 0;
            const double dx = cx - (l.a.x + lx * t), dz = cz - (l.a.z + lz * t), d = dx * dx + dz * dz;
            if (best >= 0 && d >= best) continue;
            best = d, wayX = dx, wayZ = dz;
        }
        if (std::fabs(wayX) >= std::fabs(wayZ)) return {cx, r.z0 - kPostStep};
        return {r.x0 - kPostStep, cz};
    }

    // The ground between the buildings, in pieces no larger than a street
    // cluster; the club and the gym have floors of their own.
    bool outdoorFloor() {
        std::vector<PlanRect> holes;
        for (const Building& bld : plan_.buildings)
            for (const PlanRect& o : bld.outlines()) holes.push_back(o);
        std::vector<PlanRect> marked;
        for (const OpenArea& a : plan_.areas) {
            if (a.use == AreaUse::Clear) continue;
            for (const PlanRect& part : minus(a.rect, holes))
                if (!floor(part, a.use == AreaUse::Club ? kTextureClubFloor : kTextureGymFloor)) return false;
            marked.push_back(a.rect);
        }
        holes.insert(holes.end(), marked.begin(), marked.end());
        for (const PlanRect& cell : streetCells())
            for (const PlanRect& part : minus(cell, holes))
                if (!floor(part, kTextureGround)) return false;
        return true;
    }

    static std::vector<PlanRect> streetCells() {
        std::vector<PlanRect> cells;
        const PlanRect& t = kTownArea;
        for (double x = t.x0; x < t.x1; x += kClusterSide)
            for (double z = t.z0; z < t.z1; z += kClusterSide)
                cells.push_back({x, z, std::min(t.x1, x + kClusterSide), std::min(t.z1, z + kClusterSide)});
        return cells;
    }

    void addClusters(TownClusters& c) {
        c = TownClusters();
        for (const Building& bld : plan_.buildings) {
            c.buildingClusters.emplace_back();
            // Rooms are cut into cells: from a cell far from a door the
            // street is seen through a narrower opening.
            for (const PlanRect& room : bld.rooms()) {
                const int nx = std::max(1, int(std::ceil((room.x1 - room.x0) / kRoomCellSide)));
                const int nz = std::max(1, int(std::ceil((room.z1 - room.z0) / kRoomCellSide)));
                for (int i = 0; i < nx; ++i)
                    for (int j = 0; j < nz; ++j) {
                        const PlanRect r = {
                            room.x0 + (room.x1 - room.x0) * i / nx, room.z0 + (room.z1 - room.z0) * j / nz,
                            room.x0 + (room.x1 - room.x0) * (i + 1) / nx, room.z0 + (room.z1 - room.z0) * (j + 1) / nz};
                        c.buildingClusters.back().push_back(
                            b_.addCluster(Vec3(r.x0, 0, r.z0), Vec3(r.x1, kCeilingHeight, r.z1)));
                        c.buildingBoxes.push_back(r);
                    }
            }
        }
        c.firstStreet = int(c.buildingBoxes.size());
        c.streets = streetCells();
        for (const PlanRect& s : c.streets) b_.addCluster(Vec3(s.x0, 0, s.z0), Vec3(s.x1, kRoofTop, s.z1));
        const PlanRect& t = kTownArea;
        c.sky = b_.addCluster(Vec3(t.x0, kRoofTop, t.z0), Vec3(t.x1, kSkyTop, t.z1));
        c.count = c.sky + 1;
    }

    const TownPlan& plan_;
    LevelBuilder& b_;
    std::string& error_;
};

level::Lighting townLight(const TownPlan& plan, int threads) {
    level::Lighting light;
    // A low afternoon sun: walls that face it outshine the streets.
    light.sunDirection = Vec3(0.72, 0.5, 0.48);
    light.sun[0] = 78, light.sun[1] = 74, light.sun[2] = 62;
    light.sky[0] = 22, light.sky[1] = 24, light.sky[2] = 30;
    light.ambient[0] = light.ambient[1] = light.ambient[2] = 6;
    light.bounce = 0.35;
    light.texelSize = 20;
    light.skySamples = 16;
    light.threads = threads;
    for (const Building& b : plan.buildings)
        for (const PlanRect& r : b.rooms()) {
            const double w = r.x1 - r.x0, d = r.z1 - r.z0;
            if (w < 64 || d < 64) continue;  // alcoves take the light of their room
            level::Lamp lamp;
            lamp.position = Vec3((r.x0 + r.x1) * 0.5, kCeilingHeight - 32, (r.z0 + r.z1) * 0.5);
            lamp.radius = std::max(360.0, 0.8 * std::sqrt(w * w + d * d));
            lamp.colour[0] = 70, lamp.colour[1] = 62, lamp.colour[2] = 48;
            light.lamps.push_back(lamp);
        }
    return light;
}

}  // namespace

bool describeTown(const TownPlan& plan, LevelBuilder& builder, TownClusters& clusters, std::string& error) {
    Describer d(plan, builder, error);
    return d.run(clusters);
}

bool compileTown(std::vector<uint8_t>& bytes, std::string& error, const TownLevelOptions& options) {
    TownPlan plan;
    if (!planTown(plan, error)) return false;
    LevelBuilder builder;
    TownClusters clusters;
    if (!describeTown(plan, builder, clusters, error)) return false;
    const level::VisibilityRows rows = townVisibility(plan, clusters, options.threads);
    for (int a = 0; a < clusters.count; ++a)
        for (int c = 0; c < clusters.count; ++c)
            if (!rows.get(a, c)) builder.setVisible(a, c, false);
    builder.setLighting(townLight(plan, options.threads));
    level::LevelFile file;
    if (!builder.build(file)) {
        error = builder.error();
        return false;
    }
    bytes = level::writeBsp(file);
    return true;
}

}  // namespace town
