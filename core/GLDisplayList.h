// Uncounted holders of display lists, for the shapes, meshes, skies and
// terrains that compile their geometry once.
#pragma once
#include <cstdint>

class GLDisplayList {
public:
    uint32_t name = 0;
    uint8_t valid = 0;

    GLDisplayList() = default;
    ~GLDisplayList();
    GLDisplayList(const GLDisplayList&) = delete;
    GLDisplayList& operator=(const GLDisplayList&) = delete;
};

// A run of count consecutive lists starting at base.
class GLDisplayLists {
public:
    int32_t count;
    uint32_t base = 0;

    explicit GLDisplayLists(int count);
    ~GLDisplayLists();
    // Lets go of the lists held and holds a fresh run of n; returns its base.
    uint32_t reserve(int n);
    GLDisplayLists(const GLDisplayLists&) = delete;
    GLDisplayLists& operator=(const GLDisplayLists&) = delete;
};
