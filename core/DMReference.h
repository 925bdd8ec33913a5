// Intrusive reference counts for shared drawing resources. A resource starts
// at 0; every holder takes one reference and the holder whose release reaches
// 0 destroys the resource.
#pragma once
#include <cstdint>

#include "core/Void.h"

class DMReference : public virtual Void {
public:
    int32_t count = 0;

    DMReference() = default;
    DMReference(const DMReference&) = delete;
    DMReference& operator=(const DMReference&) = delete;

    // Frees what the resource owns and deletes it; only release calls it.
    virtual void destroy() = 0;

    void addReference() { ++count; }
    // Returns true when this release destroyed the resource.
    bool release() {
        if (--count <= 0) {
            destroy();
            return true;
        }
        return false;
    }

protected:
    ~DMReference() override = default;
};

// Swaps the resource a holder keeps: the new one is taken before the old one is
// let go, so handing a holder the resource it already holds keeps it alive.
template <typename T>
void dmHold(T*& field, T* value) {
    if (value) value->addReference();
    T* old = field;
    field = value;
    if (old) old->release();
}

// Lets go of a held resource and holds none.
template <typename T>
void dmRelease(T*& field) {
    T* old = field;
    field = nullptr;
    if (old) old->release();
}

// A counted, resizable byte buffer used as shared scratch memory.
class DMCache : public DMReference {
public:
    uint8_t* data;
    uint32_t size;

    explicit DMCache(uint32_t n);
    void destroy() override;
    void resize(uint32_t newSize, bool keep);
    DMCache* acquire() {
        ++count;
        return this;
    }

private:
    ~DMCache() override;
};
