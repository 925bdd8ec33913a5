// One bit per item of a level (texture, face): bit i is bit i mod 32 of word i / 32.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>

class GLBspBitSet {
public:
    uint32_t wordCount = 0;
    uint32_t* words = nullptr;

    GLBspBitSet() = default;
    ~GLBspBitSet() { std::free(words); }
    GLBspBitSet(const GLBspBitSet&) = delete;
    GLBspBitSet& operator=(const GLBspBitSet&) = delete;

    // items / 32 + 1 zeroed words, the old ones freed; false when out of memory.
    bool size(int32_t items) {
        std::free(words);
        wordCount = 0;
        words = static_cast<uint32_t*>(std::calloc(size_t(items > 0 ? items : 0) / 32 + 1, sizeof(uint32_t)));
        if (!words) return false;
        wordCount = uint32_t(items > 0 ? items : 0) / 32 + 1;
        return true;
    }

    // Items past the words read as clear and are not set.
    bool test(int32_t i) const { return i >= 0 && uint32_t(i) / 32 < wordCount && (words[i / 32] >> (i % 32)) & 1u; }
    void set(int32_t i) {
        if (i >= 0 && uint32_t(i) / 32 < wordCount) words[i / 32] |= 1u << (i % 32);
    }
    void clear(int32_t i) {
        if (i >= 0 && uint32_t(i) / 32 < wordCount) words[i / 32] &= ~(1u << (i % 32));
    }
    void clearAll() {
        if (words) std::memset(words, 0, wordCount * sizeof(uint32_t));
    }
};
