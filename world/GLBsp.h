// The level: the BSP tree with its leaves, planes and brushes for collision,
// the drawable faces with their textures and lightmaps, the light grid, the
// cluster visibility bits and the entity positions the game reads at start.
// GLBspLoader fills it from a level file and checks every index on the way,
// so the queries here trust the data they were given.
#pragma once
#include <cstdint>
#include <vector>

#include "core/DSContainers.h"
#include "core/GLHeaders.h"
#include "core/M3tMath.h"
#include "world/GLBspBitSet.h"
#include "world/GLBspFace.h"
#include "world/GLBspRecords.h"
#include "world/GLScenery.h"

class GLTexture;
class GLBspBuffers;
class GLFrustum;

// An entry of the drawing's depth sorts: its key, its place and its value.
struct GLBspSortEntry {
    float key;
    int32_t slot;
    uint32_t value;
};

// The state of the last trace of a level.
struct GLBspTrace {
    float fraction = 1.0f;  // part of the segment that is free; 1 = clear
    M3tVectorf start;
    M3tVectorf end;          // after the trace, the point reached
    M3tVectorf halfExtents;  // box traces: the box is centred on the moving point
    M3tVectorf normal;       // of the plane that stopped the trace; zero when none
    uint8_t allSolid = 0;    // the segment lies wholly inside a solid brush
};

class GLBsp : public GLScenery {
public:
    // Hits stop this far (in plane distance) short of a surface.
    static constexpr float kSurfaceEpsilon = 0.03125f;
    // Brushes of a texture with any of these contents take part in collision.
    static constexpr int32_t kSolidContents = 0x2010003;
    // An occluder's contents hold this; none of its sides' surfaces these
    // (sky, not drawn).
    static constexpr int32_t kOpaqueContents = 0x1;
    static constexpr int32_t kUndrawnSurfaces = 0x4 | 0x80;

    GLBspArray<GLBspVertex> vertices;
    GLBspArray<uint32_t> indices;  // mesh indices, relative to their face's first vertex
    GLBspArray<GLBspNode> nodes;
    GLBspArray<GLBspLeaf> leaves;
    GLBspArray<float> leafDepth;    // one per leaf, for the drawing
    GLBspArray<int32_t> leafOrder;  // one per leaf: leaf index + 1, reordered by the drawing
    GLBspArray<GLBspPlane> planes;
    GLBspArray<GLBspBrush> brushes;
    GLBspArray<GLBspBrushSide> brushSides;
    GLBspArray<uint32_t> leafFaces;
    GLBspArray<uint32_t> leafBrushes;
    GLBspModel gridBounds = {};
    int32_t gridCount[3] = {0, 0, 0};  // cells along file x, up (file z), file y
    float gridScale[3] = {0, 0, 0};    // cells per unit on the same axes
    GLBspArray<GLBspLightCell> gridCells;
    int32_t visVectorCount = 0;      // cluster rows
    int32_t visVectorSize = 0;       // bytes per row
    uint8_t* visBits = nullptr;      // null: no visibility data
    DSArray<GLBspFace> faces{1};     // one slot per face record; null for unknown types
    DSArray<GLTexture> textures{1};  // one slot per texture record; null when no picture
    GLBspBitSet solidTextures;
    GLBspBitSet translucentTextures;
    // Brushes that hide what lies behind them: solid, and every side of a
    // texture drawn opaque (a picture without alpha, neither sky nor left
    // undrawn). Set by the loader.
    GLBspBitSet occluders;
    DSArray<GLTexture> lightmaps{1};  // null when the picture is missing
    GLBspBitSet drawnFaces;
    GLTexture* fallbackTexture = nullptr;  // held; set by the game
    GLuint greyTexture = 0;                // 1 x 1 grey, for faces without a lightmap
    uint8_t showBareMeshes = 0;
    uint8_t showBarePatches = 0;
    uint8_t showBarePolygons = 0;
    uint8_t twoPass = 0;
    // The geometry in buffer objects, made at load when the driver has them
    // (null: drawn from client memory), and the GL draw calls of the last frame.
    GLBspBuffers* buffers = nullptr;
    int32_t drawCalls = 0;
    std::vector<GLBspSortEntry> sortScratch;  // kept between frames: the sorts allocate nothing
    std::vector<int32_t> sortSlots;
    // The one-pass frame from the buffers: the visible leaves in the tree's
    // order from the eye, and the walk's stack; each node's and leaf's parent
    // (-1 at the root; made at the first walk) and the frame number that last
    // marked a leaf visible or a node as holding a visible leaf. Kept between frames.
    std::vector<int32_t> treeOrder;
    std::vector<int32_t> treeStack;
    std::vector<int32_t> nodeParents, leafParents;
    std::vector<uint32_t> nodeMarks, leafMarks;
    uint32_t treeFrame = 0;
    // Which leaves the visibility walk of this frame found, by leaf: the walk
    // tests the leaves in their own order, which the memory holds them in, and
    // then marks the depth-ordered slots from this. Kept between frames.
    std::vector<uint8_t> leafSeen;
    // The leaves a view may see while it stays near the one they were found
    // for: the same viewer cluster, each side plane of the frustum turned and
    // moved within bounds. The frustum test of a frame then runs over these
    // alone and marks the same leaves as over all of them. Kept between frames.
    struct ViewCache {
        bool valid = false;
        int32_t cluster = 0;
        float planes[4][4] = {};          // the side planes it was found for
        M3tVectorf eye;                   // the eye it was found for
        std::vector<int32_t> candidates;  // leaves, ascending
        std::vector<int32_t> leafSlot;    // by leaf: its slot in leafOrder
        std::vector<int32_t> shown;       // the slots the last frame marked visible
        uint32_t builds = 0;              // how often the set was found anew
        bool used = false;                // by the last visibility walk
    };
    // The slots the last visibility walk marked visible, ascending, when it
    // went through the view cache; else null (every slot must be looked at).
    const std::vector<int32_t>* shownSlots() const { return viewCache.used ? &viewCache.shown : nullptr; }
    ViewCache viewCache;
    bool cacheVisibleSet = true;  // off: every frame tests every leaf (the tests compare)
    // Off: no leaf or object is left out for lying behind an occluder (the tests compare).
    bool hideBehindOccluders = true;
    // The occluders that hid the last boxes, tried first: what hides one box
    // mostly hides its neighbours. And by brush, the test that last tried it.
    int32_t recentOccluders[4] = {-1, -1, -1, -1};
    std::vector<uint32_t> occluderTried;
    uint32_t occlusionTest = 0;
    // By leaf, the eye (x, y, z) it was last found in sight from; NaN: not
    // yet. Within kRetestMove of there it is taken as in sight again.
    std::vector<float> leafInSightFrom;
    std::vector<int32_t> leafHiders;  // by leaf, the occluder that last hid it; -1: none
    static constexpr float kRetestMove = 96.0f;
    // Entity positions, world axes.
    DSStaticArray<M3tVectorf> playerStarts{8};
    DSStaticArray<M3tVectorf> healthItems{1};
    DSStaticArray<M3tVectorf> regenItems{1};
    DSStaticArray<M3tVectorf> armorItems{1};
    DSStaticArray<M3tVectorf> bulletAmmo{1};
    DSStaticArray<M3tVectorf> grenadeAmmo{1};
    DSStaticArray<M3tVectorf> machineGuns{1};
    GLBspTrace trace;

    // An empty level; makes greyTexture, so a GL context must be current.
    GLBsp();
    ~GLBsp() override;

    // ---- the scenery (drawing in GLBspDraw.cpp) ----
    // The ground under a point along the light, and the light-grid direction there.
    float shadowPlane(M3tVectorf& point, const M3tVectorf& direction, M3tVectorf& normal) override;
    bool lightDirection(M3tVectorf& point) override;
    bool splitsTranslucent() override { return twoPass != 0; }
    // Light 0 from the light-grid cell of the point; it also becomes the camera's main light.
    void lightAt(GLCamera* camera, float x, float y, float z) override;
    void setupLighting(GLCamera* camera) override;
    // The visibility walk of a frame: the camera's cluster, then which leaves
    // it sees inside the frustum, their depths and their order, farthest first.
    void findVisibleLeaves(GLCamera* camera);
    // Whether the view cache holds for the camera's view from that cluster, and
    // finding it anew (false when it cannot be used for this level or view).
    bool viewCacheHolds(const GLCamera& camera, int32_t viewer) const;
    bool buildViewCache(const GLCamera& camera, int32_t viewer);
    // The leaves findVisibleLeaves found, into treeOrder nearest first by the
    // tree: from node 0, at each node the child on the eye's side of its plane
    // before the other. Leaves are convex and apart, so a leaf can only hide
    // the leaves after it.
    void orderVisibleLeaves(const M3tVectorf& eye);
    // The frustum's answer for a box (GLFrustum::boxInFrustum) from one corner
    // a plane: the corner farthest along each plane's normal (either bound may
    // be the larger on an axis, as in a leaf's stored bounds). Each term of a
    // distance is exact and rounding keeps order, so that corner's distance is
    // the largest of the eight as computed, and the answer is the same.
    static bool boxInFrustum(const GLFrustum& frustum, const float mins[3], const float maxs[3]);
    void drawObject(GLCamera* camera, GLObject* object) override;
    void drawLevel(GLCamera* camera) override;
    void drawOpaque(GLCamera* camera) override;
    void drawTranslucent(GLCamera* camera) override;
    bool isPointVisible(GLCamera* camera, float x, float y, float z) override;
    bool isObjectHidden(GLCamera* camera, GLObject* object) override;

    // ---- what the level's occluders hide (GLBspOcclusion.cpp) ----
    // Where the camera sees from and how far the eye must stay outside an
    // occluder for the occluder's faces to lie past the near plane; false
    // when the view is not a plain perspective one (nothing is then hidden).
    bool occlusionView(const GLCamera& camera, M3tVectorf& eye, float& clearance) const;
    // Whether the box (world axes, mins <= maxs) lies wholly behind one
    // occluder: the segment from the eye to each of its corners passes
    // through the brush shrunk by kOccluderMargin. The points whose segment
    // passes through a convex solid form a convex set, so the eight corners
    // answer for the whole box, and each such point lies at least the margin
    // behind the brush's face. Only a brush that the segment to the box's
    // middle passes through can hide the box: those in the first
    // kOccluderLeaves leaves along it are tried, after `hider` (the one to
    // try first, and the one that hid the box; kept when none did) and the
    // recent ones.
    bool boxHidden(const M3tVectorf& eye, float clearance, const float mins[3], const float maxs[3], int32_t& hider);
    // Whether the brush hides the points: the eye is outside it by the
    // clearance and every segment from it passes through the shrunk brush.
    bool brushHides(int32_t brush, const M3tVectorf& eye, float clearance, const M3tVectorf* points, int count) const;
    static constexpr float kOccluderMargin = 1.0f;
    static constexpr int32_t kOccluderLeaves = 8;

    // ---- visibility and light grid (GLBspLookup.cpp) ----
    // Whether the viewer's cluster sees the cluster. No data for the viewer
    // (no bits, a negative viewer, a viewer past the rows) sees everything, and
    // a cluster outside the rows' bits or negative (a point in no cluster) is seen.
    bool clusterVisible(int32_t viewerCluster, int32_t cluster) const;
    // Whether a leaf is drawn for the viewer: never for a leaf in no cluster.
    bool leafVisible(int32_t viewerCluster, int32_t leaf) const;
    // The light-grid cell of a world point; a neutral grey cell when the
    // level has no cell there (short or missing light volumes).
    const GLBspLightCell& lookupLightCell(float x, float y, float z) const;

    // ---- collision (GLBspCollision.cpp) ----
    // The leaf holding the point; -1 when the level has no tree.
    int findLeaf(float x, float y, float z) const;
    void traceRay(const M3tVectorf& start, const M3tVectorf& end);
    void traceBox(const M3tVectorf& start, const M3tVectorf& end, const M3tVectorf& halfExtents);
    // Moves the point as far as the level lets it (up to four tries, no sliding).
    void moveRay(M3tVectorf& point, const M3tVectorf& move);
    void moveBox(M3tVectorf& point, const M3tVectorf& move, const M3tVectorf& halfExtents);
    // Walking moves: velocity is this call's displacement, written back clipped.
    void slideMove(M3tVectorf& position, M3tVectorf& velocity, const M3tVectorf& halfExtents);
    void stepSlideMove(M3tVectorf& position, M3tVectorf& velocity, const M3tVectorf& halfExtents);

    // The descent of one part of the segment, and the brush tests.
    void traceRayNode(float startFraction, float endFraction, M3tVectorf p1, M3tVectorf p2, int node);
    void traceBoxNode(float startFraction, float endFraction, M3tVectorf p1, M3tVectorf p2, int node);
    void clipRayToLeafBrushes(int leaf);
    void clipBoxToLeafBrushes(int leaf);
    void clipRayToBrush(const GLBspBrush& brush);
    void clipBoxToBrush(const GLBspBrush& brush);

private:
    template <bool Box>
    void traceNode(float startFraction, float endFraction, M3tVectorf p1, M3tVectorf p2, int node);
    template <bool Box>
    void clipToLeafBrushes(int leaf);
    template <bool Box>
    void clipToBrush(const GLBspBrush& brush);
    template <bool Box>
    void runTrace(const M3tVectorf& start, const M3tVectorf& end);
    template <bool Box>
    void movePoint(M3tVectorf& point, const M3tVectorf& move);
};

// out = in minus its part along the normal, times overbounce; components
// smaller than 0.1 become 0. out may be in.
void clipVelocity(M3tVectorf in, M3tVectorf normal, M3tVectorf& out, float overbounce);
