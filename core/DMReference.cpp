/*
 * Keeps the counted byte buffer in a malloc block that is never null, even at size 0; failed
 * allocation throws.
 */
#include "core/DMReference.h"

#include <cstdlib>
#include <cstring>
#include <new>

DMCache::DMCache(uint32_t n) : data(static_cast<uint8_t*>(std::malloc(n ? n : 1))), size(n) {
    if (!data) throw std::bad_alloc();
}

DMCache::~DMCache() { std::free(data); }

void DMCache::destroy() { delete this; }

// The old block is freed only once the new one exists, so a throw leaves the buffer intact.
void DMCache::resize(uint32_t newSize, bool keep) {
    uint8_t* bigger = static_cast<uint8_t*>(std::malloc(newSize ? newSize : 1));
    if (!bigger) throw std::bad_alloc();
    if (keep && data) std::memcpy(bigger, data, size < newSize ? size : newSize);
    std::free(data);
    data = bigger;
    size = newSize;
}
