// One raw data resource compiled into the program, found by number or name.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pf {
struct Resource;
}

class DRResource {
public:
    const pf::Resource* handle;

    // Raise "FindResource" when the program has no such raw resource.
    explicit DRResource(int id);
    explicit DRResource(const char* name);

    // The resource's bytes; raises "LoadResource" or "LockResource".
    const uint8_t* lock();
    size_t size() const;
};
