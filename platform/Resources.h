// Resources compiled into the program from resources/: icons, dialog templates
// and raw data, looked up by number or by name.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pf {

enum ResourceType : int { RES_RAW = 10, RES_ICON = 14, RES_DIALOG = 5 };

struct Resource {
    int type;
    int id;             // 0 when the resource is known by name only
    const char* name;   // null when the resource is known by number only
    const uint8_t* data;
    size_t size;
};

const Resource* findResource(int id, int type);
const Resource* findResource(const char* name, int type);

}  // namespace pf
