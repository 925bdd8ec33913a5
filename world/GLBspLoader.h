// Reads a level entry of an archive into a new GLBsp: the 17-lump layout when
// the name contains ".bsp", else the compact layout (a name with ".bsx").
// Level files are untrusted: every lump, count and index is checked against
// the bytes and the other records, and a bad file gives no level.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/M3tMath.h"
#include "world/GLBspRecords.h"

class DRZipFile;
class GLBsp;
class GLBspBitSet;

class GLBspLoader {
public:
    static constexpr int kPatchLevel = 8;
    // Pieces of all patches together: twelve times the most a real level
    // has (696), about 30 MB tessellated.
    static constexpr int64_t kMaxPatchPieces = 8192;
    // Deeper trees are refused: the traces descend them recursively.
    static constexpr int kMaxTreeDepth = 4096;
    // Light-grid cells along one axis.
    static constexpr int32_t kMaxGridCells = 65536;
    // The compact layout names its lightmaps by count alone.
    static constexpr uint32_t kMaxCompactLightmaps = 4096;
    static constexpr int kEntityLists = 7;

    // Textures come from textureArchive, or from archive when it is null;
    // lightmap and light-grid colours are brightened by the factor.
    GLBspLoader(DRZipFile& archive, float brightness, DRZipFile* textureArchive);
    GLBspLoader(const GLBspLoader&) = delete;
    GLBspLoader& operator=(const GLBspLoader&) = delete;

    // A new level owned by the caller, or null; a GL context must be current.
    GLBsp* load(const char* name);
    // Why the last load gave no level; null after a success.
    const char* failure() const { return failure_; }
    // The texture names of the last load that no picture answered, each once.
    const std::vector<std::string>& missingTextures() const { return missingTextures_; }

    // The file's records that the level does not keep as they are.
    struct FileTexture {
        char name[64];
        int32_t surfaceFlags;
        int32_t contents;
    };
    struct FileFace {
        int32_t texture, effect, type;
        int32_t firstVertex, vertexCount, firstIndex, indexCount;
        int32_t lightmap;
        int32_t lightmapStart[2], lightmapSize[2];
        float lightmapOrigin[3], lightmapAxes[2][3], normal[3];
        int32_t patchWidth, patchHeight;
    };

private:
    bool fail(const char* why);
    bool readLumps();
    bool readCompact();
    bool check();
    bool checkTree();
    bool checkFaces();
    bool computeGrid();
    bool buildFaces();
    bool loadTextures();
    bool findOccluders(const GLBspBitSet& opaque);
    bool loadLightmaps();
    bool finish();

    DRZipFile& archive_;
    DRZipFile& textureArchive_;
    float brightness_;
    const char* failure_ = nullptr;
    std::vector<std::string> missingTextures_;

    // The state of one load.
    std::string name_;
    bool lumpLayout_ = true;     // else the compact layout
    uint8_t* buffer_ = nullptr;  // the entry, freed at the end of the load
    uint32_t size_ = 0;
    GLBsp* level_ = nullptr;
    GLBspArray<FileTexture> textureRecords_;
    GLBspArray<FileFace> faceRecords_;
    int32_t lightmapCount_ = 0;
    uint8_t* lightmapPixels_ = nullptr;  // lump layout: inside buffer_
    std::vector<M3tVectorf> entities_[kEntityLists];
};

// The level in the archive's entry of that name, or null (GLBspLoader::load).
GLBsp* loadBsp(DRZipFile& archive, const char* name, float brightness, DRZipFile* textureArchive);

// Reads an entity's "origin" (three whole numbers, file axes) into a world
// position; false, and nothing read, when the text has no complete origin.
// The text is cut up in place.
bool parseOrigin(char* entityText, M3tVectorf& out);

// Brightens one RGB triple in place keeping its hue: each channel times the
// factor, all shrunk together when one would pass 255.
void brightenPixel(uint8_t* rgb, float factor);
