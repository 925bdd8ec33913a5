// Describes a level in world axes (y up) and builds its file: convex brushes
// with their materials, extra faces (polygons, meshes, patches, billboards),
// entities, lightmaps, the light grid, clusters and their visibility.
//
//     LevelBuilder b;
//     b.addLightmap(200, 200, 200);
//     b.addBox({0, -16, 0}, {512, 0, 512}, Material{});      // a floor
//     b.addEntity("info_player_start", {64, 40, 64});
//     LevelFile file;
//     if (b.build(file)) bytes = writeBsp(file);
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/level/ConvexPoly.h"
#include "tools/level/LevelFile.h"
#include "tools/level/Lighting.h"

namespace level {

// Lightmap 0 when the level has any lightmap, else none.
constexpr int kAutoLightmap = -2;
constexpr int kNoLightmap = -1;

struct Material {
    std::string texture = "textures/base/wall";  // without extension, at most 63 characters
    int32_t contents = kContentsSolid;
    int32_t surfaceFlags = 0;
    int lightmap = kAutoLightmap;
    double unitsPerRepeat = 64;  // world units one repeat of the texture covers on planar faces
};

// A vertex of a mesh or patch: texture t as the engine draws it (world form).
struct FaceVertex {
    Vec3 position;
    float s = 0, t = 0;
    float lightmapS = 0.5f, lightmapT = 0.5f;
};

using KeyValues = std::vector<std::pair<std::string, std::string>>;

class LevelBuilder {
public:
    LevelBuilder();

    // A convex brush: the solid behind every plane (normals point out).
    // Returns the brush number, or -1 when the planes enclose no finite
    // volume (see error()). Planes that cut nothing off are dropped.
    int addBrush(const std::vector<Plane>& planes, const Material& material);
    int addBox(const Vec3& mins, const Vec3& maxs, const Material& material);
    // The part of the box behind `cut`, e.g. a wall at 45 degrees.
    int addCutBox(const Vec3& mins, const Vec3& maxs, const Plane& cut, const Material& material);

    // Extra faces. A polygon is convex and planar, clockwise seen from the
    // side it is drawn on; its coordinates are made as for brush faces.
    bool addPolygon(const std::vector<Vec3>& points, const Material& material);
    // Triangles: three indices each into `vertices`, clockwise seen from the front.
    bool addMesh(const std::vector<FaceVertex>& vertices, const std::vector<uint32_t>& indices,
                 const Material& material);
    // A grid of width x height control points (odd, at least 3), row by row.
    bool addPatch(int width, int height, const std::vector<FaceVertex>& controls, const Material& material);
    bool addBillboard(const Vec3& position, const Material& material);

    // The origin is stored as whole numbers, as the engine reads it.
    bool addEntity(const std::string& className, const Vec3& origin, const KeyValues& keys = {});

    // Returns the lightmap number, or -1 when the pixels are not 128 x 128 RGB.
    int addLightmap(const std::vector<uint8_t>& rgb);
    int addLightmap(uint8_t r, uint8_t g, uint8_t b);
    void setLightGrid(const LightCell& cell);
    void setLightGrid(std::function<LightCell(const Vec3& centre)> cellAt);
    // Computes the lightmaps and the light grid from this light instead:
    // every planar face that takes the automatic lightmap gets texels of its
    // own (faces too large for one page are cut into pieces); meshes and
    // patches share a page lit by the sky alone; the light grid is lit the
    // same way, and setLightGrid no longer counts.
    void setLighting(const Lighting& lighting);

    // The tree is cut along the faces of every cluster box before anything
    // else, so that no leaf straddles a box. Empty leaves inside a box join
    // its cluster; the first box that holds a leaf wins. Leaves in no box
    // share one more cluster, which sees and is seen by every cluster. Every
    // cluster sees every other until told otherwise.
    int addCluster(const Vec3& mins, const Vec3& maxs);
    void setVisible(int viewer, int seen, bool visible);
    // Writes no visibility data: the engine then treats everything as visible.
    void omitVisibility() { writeVisibility_ = false; }

    // Builds the file; false with error() set when the description is not valid.
    bool build(LevelFile& out);
    const std::string& error() const { return error_; }

private:
    struct Brush {
        Material material;
        ConvexPoly poly;          // real sides, in the order given
        std::vector<int> bevels;  // planes added so that box traces meet edges and corners true
        Vec3 mins, maxs;
    };
    struct ExtraFace {
        int32_t type;
        Material material;
        std::vector<FaceVertex> vertices;
        std::vector<int32_t> indices;
        int width = 0, height = 0;
        Vec3 normal;
    };
    struct Region {
        Vec3 mins, maxs;
    };
    struct Entity {
        std::string text;
        Vec3 origin;
    };

    struct Assembly;
    struct LitFace;

    bool fail(const std::string& message);   // false, with the message kept
    int failed(const std::string& message);  // -1, likewise
    bool checkMaterial(const Material& material);
    void addBevels(Brush& brush);
    bool checkReferences();
    void levelBounds(Vec3& lo, Vec3& hi) const;
    void addBrushFaces(Assembly& a) const;
    void addExtraFaces(Assembly& a) const;
    void addTree(Assembly& a) const;
    void addLightGrid(Assembly& a) const;
    void addPlanarFace(Assembly& a, FaceRecord face, const Winding& w, const Vec3& normal, const Material& m,
                       const std::vector<int>& leaves,
                       const std::function<std::vector<int>(const Winding&)>& leavesOf) const;
    void bakeLightmaps(Assembly& a) const;
    bool lit(const Material& m) const { return hasLighting_ && m.lightmap == kAutoLightmap; }

    PlaneSet planes_;
    std::vector<Brush> brushes_;
    std::vector<ExtraFace> faces_;
    std::vector<Entity> entities_;
    std::vector<LightmapRecord> lightmaps_;
    std::function<LightCell(const Vec3&)> lightGrid_;
    std::vector<Region> clusters_;
    std::vector<std::vector<bool>> hidden_;  // [viewer][seen]
    bool badVisibility_ = false;
    Lighting lighting_;
    bool hasLighting_ = false;
    bool writeVisibility_ = true;
    std::string error_;
};

}  // namespace level
