/*
 * Checks reference counting: holders raise and drop the count through dmHold and dmRelease, the
 * object destroys itself when the last one lets go, and a DMCache keeps or drops its bytes on
 * resize.
 */
#include <gtest/gtest.h>

#include "core/DMReference.h"

namespace {
struct Resource : DMReference {
    int* destroyed;
    explicit Resource(int* d) : destroyed(d) {}
    void destroy() override {
        // The counter lives in the test, so it can still be read after delete this has freed the
        // object.
        ++*destroyed;
        delete this;
    }
};
}  // namespace

TEST(References, LastHolderDestroysExactlyOnce) {
    int destroyed = 0;
    Resource* r = new Resource(&destroyed);
    EXPECT_EQ(r->count, 0);
    Resource* holderA = nullptr;
    Resource* holderB = nullptr;
    dmHold(holderA, r);
    dmHold(holderB, r);
    EXPECT_EQ(r->count, 2);
    dmRelease(holderA);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(r->count, 1);
    dmRelease(holderB);
    EXPECT_EQ(destroyed, 1);
    dmRelease(holderB);  // nothing held: nothing happens
    EXPECT_EQ(destroyed, 1);
}

TEST(References, SetterKeepsTheResourceItAlreadyHolds) {
    int destroyed = 0;
    Resource* held = nullptr;
    Resource* r = new Resource(&destroyed);
    dmHold(held, r);
    dmHold(held, r);  // the new reference is taken before the old one goes
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(r->count, 1);
    // Holding null only gives up the old reference, which takes the count from 1 to 0.
    dmHold(held, static_cast<Resource*>(nullptr));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(held, nullptr);
}

TEST(References, CacheResizeKeepsOrDiscards) {
    DMCache* c = (new DMCache(4))->acquire();
    for (int i = 0; i < 4; ++i) c->data[i] = uint8_t(10 + i);
    c->resize(64, true);
    EXPECT_EQ(c->size, 64u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c->data[i], 10 + i);
    c->resize(128, false);
    EXPECT_EQ(c->size, 128u);
    c->data[127] = 1;  // the whole buffer is there
    c->release();
}
