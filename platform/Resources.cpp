/*
 * Searches the resource table linearly; the first entry that matches type and key wins, and null
 * means none.
 */
#include "platform/Resources.h"

#include <cstring>

namespace pf {
extern const Resource gResourceTable[];
extern const size_t gResourceCount;

// Id 0 marks a resource known by name only, so asking for 0 finds nothing.
const Resource* findResource(int id, int type) {
    for (size_t i = 0; i < gResourceCount; ++i)
        if (gResourceTable[i].type == type && gResourceTable[i].id == id && id != 0) return &gResourceTable[i];
    return nullptr;
}

const Resource* findResource(const char* name, int type) {
    if (!name) return nullptr;
    for (size_t i = 0; i < gResourceCount; ++i)
        if (gResourceTable[i].type == type && gResourceTable[i].name && std::strcmp(gResourceTable[i].name, name) == 0)
            return &gResourceTable[i];
    return nullptr;
}

}  // namespace pf
