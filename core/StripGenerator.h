// Turns an indexed triangle list into triangle strips ordered for a small
// vertex cache, plus a list of the triangles left over. The settings below are
// process-wide and read by every run.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

struct StripGroup {
    enum { LIST = 0, STRIP = 1, FAN = 2 };
    int32_t kind = STRIP;
    uint32_t indexCount = 0;
    uint16_t* indices = nullptr;  // the caller takes it over
};

void setStripCacheSize(uint32_t n);
void setStitchStrips(bool on);
void setMinStripSize(uint32_t n);
void setStripListsOnly(bool on);
void enableStripRestart(uint32_t index);
void disableStripRestart();

// Builds groups over the triangles of indices (indexCount / 3 of them). With
// validate, every triangle written is looked up among the input's; false only
// when one is missing. No usable triangle gives no groups.
bool buildStrips(const uint16_t* indices, uint32_t indexCount, StripGroup*& groups, int& groupCount, bool validate);

// Copies the groups with the vertices renumbered 0, 1, 2 ... in order of first
// use. False, and no copy, when an index is not below vertexCount.
bool remapStripIndices(const StripGroup* groups, int groupCount, uint32_t vertexCount, StripGroup*& out);

// Frees a group table and its index arrays.
void deleteStripGroups(StripGroup* groups, int groupCount);

struct StripFace {
    int32_t v[3];
    int32_t stripId = -1, testStripId = -1, experimentId = -1;
    bool fake = false;
};

struct StripEdge {
    int32_t useCount = 2;
    StripFace* first = nullptr;
    StripFace* second = nullptr;
    int32_t a, b;
    int32_t nextA = -1, nextB = -1;  // next edge in a's and in b's list
};

struct StripRecord {
    StripFace* startFace = nullptr;
    int32_t startEdge = -1;
    bool direction = true;  // leaves the start edge from a towards b
    std::vector<StripFace*> faces;
    // The strip's own index sequence: face k is indices k, k + 1, k + 2.
    std::vector<int32_t> stream;
    int32_t stripId = -1, experimentId = -1;
    bool visited = false;
    int32_t degenerate = 0;

    int32_t realFaces() const { return int32_t(faces.size()) - degenerate; }
};

class StripGenerator {
public:
    StripGenerator() = default;
    StripGenerator(const StripGenerator&) = delete;
    StripGenerator& operator=(const StripGenerator&) = delete;
    ~StripGenerator();

    // Covers the triangles (3 indices each) with strips cut for the cache and
    // ordered; the faces of strips shorter than minStripSize come back loose.
    void generate(const std::vector<int32_t>& triangles, uint32_t cacheSize, uint32_t minStripSize,
                  int32_t highestIndex, std::vector<StripRecord*>& strips, std::vector<StripFace*>& looseFaces);

private:
    struct Start {
        StripFace* face = nullptr;
        int32_t edge = -1;
        bool direction = true;
    };

    std::vector<int32_t> vertexEdges_;  // head of each vertex's edge list
    std::vector<StripEdge> edges_;
    std::vector<StripFace*> faces_;
    std::deque<StripFace> facePool_;
    std::vector<StripFace*> freeFaces_;
    std::vector<std::unique_ptr<StripRecord>> strips_;  // committed strips, then their pieces
    std::vector<uint32_t> usedStamp_;
    std::vector<int32_t> forward_, backward_;
    std::vector<StripFace*> ahead_, behind_;
    std::vector<uint32_t> skip_;  // a face known to be in a strip leads on to a later one
    std::vector<std::unique_ptr<StripRecord>> spareRecords_;
    uint32_t stamp_ = 0;
    int32_t workingCacheSize_ = 1;
    uint32_t minStripSize_ = 0;
    float meshJump_ = 0.0f;
    bool firstStart_ = true;
    int32_t nextStripId_ = 0, nextExperimentId_ = 0;

    using Experiment = std::vector<std::unique_ptr<StripRecord>>;

    StripFace* newFace(int32_t a, int32_t b, int32_t c);
    void freeFace(StripFace* f);

    void buildFacesAndEdges(const std::vector<int32_t>& triangles, int32_t highestIndex);
    int32_t findEdge(int32_t a, int32_t b) const;
    StripFace* otherFace(int32_t a, int32_t b, const StripFace* face) const;
    StripFace* findBoundaryFace() const;
    StripFace* pickStartFace();
    size_t firstFreeFrom(size_t i);
    void coverWithStrips();
    bool isTaken(const StripFace* f, const StripRecord& s) const;
    bool isInStrip(const StripFace* f, const StripRecord& s) const;
    void take(StripFace* f, const StripRecord& s) const;
    StripFace* nextFace(int32_t s, int32_t t, const StripFace* from, const StripRecord& strip) const;
    bool addsNewVertex(const StripFace* f) const;
    void markUsed(const StripFace* f);
    void grow(StripRecord& strip, std::vector<int32_t>& stream, std::vector<StripFace*>& grown, StripFace* start,
              bool backward);
    void buildFromStart(StripRecord& strip);
    bool findContinuation(const StripRecord& last, Start& start) const;
    void runExperiment(Experiment& strips, StripFace* face, int32_t edge, bool direction);
    void splitStrips();
    void dissolveShortStrips(std::vector<StripFace*>& looseFaces);
    std::vector<StripRecord*> orderPieces();
    int32_t neighbours(const StripFace* f) const;
};
