/*
 * Checks the growing arrays, the linked chains, the list and the string by their results and by
 * their raw fields, such as capacity, count and cursor. Small element types make ownership and
 * order visible: one carries a sort key, and two count their destructor calls in a static. Those
 * counters outlive a single test, so a test that checks deletions sets its counter to zero first.
 * A chain is read through its own cursor, so walking it also moves the place where the next
 * cursor-based insertion goes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/DSContainers.h"

namespace {

// DSSortableArray orders its objects by sortKey(); the plain field lets a test read the resulting
// order.
struct Keyed : DSSortableObject {
    float key;
    explicit Keyed(float k) : key(k) {}
    float sortKey() override { return key; }
};

// Counts deletions, to prove ownership.
struct Counted {
    static int deleted;
    virtual ~Counted() { ++deleted; }
};
int Counted::deleted = 0;

// Built on the two-way node, so one type serves both the one-way and the two-way calls. The
// destructor is virtual, so a chain that deletes through a base pointer is still counted.
struct CountedNode : DSTwoWayChainNode {
    static int deleted;
    int id;
    explicit CountedNode(int i) : id(i) {}
    ~CountedNode() override { ++deleted; }
};
int CountedNode::deleted = 0;

// The cast holds because the chains here contain CountedNode objects and nothing else. first() and
// next() move the chain's cursor.
std::vector<int> walk(DSChain& chain) {
    std::vector<int> ids;
    for (DSChainNode* n = chain.first(); n; n = chain.next()) ids.push_back(static_cast<CountedNode*>(n)->id);
    return ids;
}

std::vector<int> walkBack(DSChain& chain) {
    std::vector<int> ids;
    // previous() steps from the cursor, so it is put on the tail by hand before going back.
    chain.cursor = chain.tail;
    for (DSChainNode* n = chain.tail; n; n = chain.previous()) ids.push_back(static_cast<CountedNode*>(n)->id);
    return ids;
}

}  // namespace

TEST(Containers, ArraysGrowByTheirFixedStep) {
    // A step of zero or less would leave no room to grow, so it is raised to 1.
    for (int n : {0, -3}) {
        DSStaticArray<int> a(n);
        EXPECT_EQ(a.growthStep, 1);
        EXPECT_EQ(a.capacity, 1);
    }
    DSStaticArray<int> a(8);
    // The ninth element exceeds the 8 slots and adds one step, giving 16. The seventeenth, added
    // below, gives 24 where doubling would give 32.
    for (int i = 0; i < 9; ++i) a.add(i * 3);
    EXPECT_EQ(a.capacity, 16);
    EXPECT_EQ(a.count, 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(a[i], i * 3);
    for (int i = 9; i < 17; ++i) a.add(i);
    EXPECT_EQ(a.capacity, 24);  // additive, never doubling
}

// Reserving makes room in one growth and leaves the step as it was; an
// owning array's new slots are null.
TEST(Containers, ReserveGrowsOnceAndKeepsTheStep) {
    DSStaticArray<int> a(4);
    for (int i = 0; i < 3; ++i) a.add(i);
    a.reserve(2);
    EXPECT_EQ(a.capacity, 4) << "never shrinks";
    a.reserve(1000);
    EXPECT_EQ(a.capacity, 1000);
    EXPECT_EQ(a.count, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i], i);
    // The count reaches 1001, one past the reserved 1000, so a single step of 4 is added.
    for (int i = 3; i < 1001; ++i) a.add(i);
    EXPECT_EQ(a.capacity, 1004);
    EXPECT_EQ(a.growthStep, 4);
    DSArray<Counted> owned(2);
    owned.add(new Counted);
    owned.reserve(64);
    // The capacity is at least 64, so these slots can be read although they lie beyond count.
    for (int i = 1; i < 64; ++i) EXPECT_EQ(owned.data[i], nullptr) << i;
}

TEST(Containers, SetAtGrowsZeroedAndRefusesNegativeIndices) {
    DSArray<Counted> a(8);
    Counted* p = new Counted;
    // Index 10 needs one more step of 8, and count becomes index + 1 = 11. The return value is the
    // slot's former content, here null.
    EXPECT_EQ(a.setAt(10, p), nullptr);
    EXPECT_EQ(a.capacity, 16);
    EXPECT_EQ(a.count, 11);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.data[i], nullptr);
    // A refused index stores nothing, so p stays in one slot and has one owner.
    EXPECT_EQ(a.setAt(-1, p), nullptr);
    EXPECT_EQ(a.count, 11);
    EXPECT_EQ(a.at(-1), nullptr);
    EXPECT_EQ(a.at(11), nullptr);
    Counted* q = new Counted;
    // The replaced object is handed back rather than deleted, so the caller has to delete p; q now
    // belongs to the array.
    EXPECT_EQ(a.setAt(10, q), p);
    delete p;
}

TEST(Containers, OwningArrayDisposesOnceAndRemoveAtShifts) {
    Counted::deleted = 0;
    {
        DSArray<Counted> a(2);
        Counted* items[4];
        for (auto*& c : items) a.add(c = new Counted);
        a.add(nullptr);  // null slots are skipped
        // removeAt() deletes the object, moves the later ones down and clears the vacated last
        // slot, so no pointer is left there twice.
        a.removeAt(1);
        EXPECT_EQ(Counted::deleted, 1);
        EXPECT_EQ(a.count, 4);
        EXPECT_EQ(a.data[1], items[2]);
        EXPECT_EQ(a.data[4], nullptr);
        a.removeAt(7);
        a.removeAt(-1);
        EXPECT_EQ(a.count, 4);
        // Unlike removeAt(), remove() lets the object go without deleting it, which is why
        // items[3] is deleted by hand.
        EXPECT_TRUE(a.remove(items[3]));
        EXPECT_FALSE(a.remove(items[3]));
        delete items[3];
        EXPECT_EQ(Counted::deleted, 2);
        // Two objects and the null slot are left, so the count of deletions goes from 2 to 4. The
        // array can be used again afterwards, and its destructor makes the fifth.
        a.clear();
        EXPECT_EQ(Counted::deleted, 4);
        EXPECT_EQ(a.count, 0);
        a.add(new Counted);
    }
    EXPECT_EQ(Counted::deleted, 5);
}

TEST(Containers, SortableArraySortsLargestFirst) {
    const std::vector<std::vector<float>> cases = {
        {1, 5, 3}, {}, {2}, {1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}, {3, 3, 3, 1, 3}, {0.5f, -2, 9, 9, -2, 4, 7, 0}};
    for (const auto& keys : cases) {
        DSSortableArray<Keyed> a(4);
        for (float k : keys) a.add(new Keyed(k));
        a.sortAll();
        ASSERT_EQ(a.count, int(keys.size()));
        // Equal keys may stand in either order, hence "not less" rather than "greater".
        for (int i = 1; i < a.count; ++i) EXPECT_GE(a.data[i - 1]->key, a.data[i]->key) << "case of " << keys.size();
    }
    DSSortableArray<Keyed> a(4);
    for (float k : {1.0f, 5.0f, 3.0f}) a.add(new Keyed(k));
    a.sortAll();
    EXPECT_EQ(a.data[0]->key, 5);
    EXPECT_EQ(a.data[1]->key, 3);
    EXPECT_EQ(a.data[2]->key, 1);
    Keyed stranger(2);
    // The stranger lives on the stack: a remove() that took it would break the array's ownership
    // rule.
    EXPECT_FALSE(a.remove(&stranger));
    EXPECT_EQ(a.count, 3);
}

TEST(Containers, ChainOperations) {
    CountedNode::deleted = 0;
    DSChain chain;
    auto* n1 = new CountedNode(1);
    chain.insertAfterCursor(n1);  // empty chain: head and tail, cursor stays null
    EXPECT_EQ(chain.head, n1);
    EXPECT_EQ(chain.tail, n1);
    EXPECT_EQ(chain.cursor, nullptr);
    chain.append(new CountedNode(2));
    chain.prepend(new CountedNode(0));
    EXPECT_EQ(walk(chain), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(chain.count, 3);

    // This node is on the stack too, so a chain that deleted it would free memory it does not own.
    // Its own destructor runs at the end of the test, after the last check of the counter.
    CountedNode outsider(9);
    EXPECT_FALSE(chain.remove(&outsider));
    EXPECT_EQ(CountedNode::deleted, 0);

    DSChainNode* tail = chain.tail;
    // The chain deletes the node it removes, so the pointer in tail is dead from here on.
    EXPECT_TRUE(chain.remove(tail));  // the node before becomes the tail
    EXPECT_EQ(chain.tail, n1);
    EXPECT_EQ(chain.cursor, nullptr);
    EXPECT_EQ(CountedNode::deleted, 1);

    // The cursor was null after the last removal; first() puts it on the head, so that removing
    // the head has a cursor to move.
    chain.first();
    EXPECT_TRUE(chain.remove(chain.head));  // cursor moves to the next node
    EXPECT_EQ(chain.cursor, n1);
    EXPECT_TRUE(chain.remove(n1));
    EXPECT_EQ(chain.head, nullptr);
    EXPECT_EQ(chain.tail, nullptr);
    EXPECT_EQ(chain.cursor, nullptr);
    EXPECT_EQ(chain.count, 0);
}

TEST(Containers, TwoWayChainKeepsBackLinks) {
    DSChain chain;
    chain.appendTwoWay(new CountedNode(2));
    chain.prependTwoWay(new CountedNode(0));
    chain.first();
    chain.next();  // on 2
    // The cursor stays on 2 after this insertion; had it moved to 1, the 3 inserted next would
    // land between 1 and 2.
    chain.insertBeforeCursorTwoWay(new CountedNode(1));
    chain.insertAfterCursorTwoWay(new CountedNode(3));
    chain.cursor = nullptr;
    chain.insertBeforeCursorTwoWay(new CountedNode(4));  // no cursor: after the tail
    EXPECT_EQ(walk(chain), (std::vector<int>{0, 1, 2, 3, 4}));
    // The forward walk uses the next links alone, so a broken back link would show only here.
    EXPECT_EQ(walkBack(chain), (std::vector<int>{4, 3, 2, 1, 0}));
    DSChainNode* two = chain.head->next->next;
    EXPECT_TRUE(chain.removeTwoWay(static_cast<DSTwoWayChainNode*>(two)));
    EXPECT_EQ(walkBack(chain), (std::vector<int>{4, 3, 1, 0}));
    chain.first();
    chain.insertBeforeCursorTwoWay(new CountedNode(-1));  // cursor on the head: new head
    EXPECT_EQ(walk(chain), (std::vector<int>{-1, 0, 1, 3, 4}));
    EXPECT_EQ(walkBack(chain), (std::vector<int>{4, 3, 1, 0, -1}));
}

TEST(Containers, ChainCountsPastSixteenBits) {
    DSChain chain;
    // 40000 is above 32767, the largest signed 16-bit number.
    for (int i = 0; i < 40000; ++i) chain.append(new CountedNode(i));
    EXPECT_EQ(chain.count, 40000);
    CountedNode::deleted = 0;
    chain.clear();
    EXPECT_EQ(CountedNode::deleted, 40000);
    EXPECT_EQ(chain.count, 0);
}

TEST(Containers, ListOwnsItsObjects) {
    Counted::deleted = 0;
    {
        DSList<Counted> list;
        list.add(new Counted);
        list.add(new Counted);
        int n = 0;
        // The list hands out the objects themselves, not its nodes, and null ends the walk.
        for (Counted* c = list.firstObject(); c; c = list.nextObject()) ++n;
        EXPECT_EQ(n, 2);
    }
    EXPECT_EQ(Counted::deleted, 2);
}

TEST(Containers, Strings) {
    String empty(nullptr);
    // size is that of the buffer, with the closing NUL: 1 for an empty string, 5 for "abcd".
    EXPECT_EQ(empty.size, 1);
    EXPECT_STREQ(empty.text, "");
    String joined("ab", "cd");
    EXPECT_STREQ(joined.text, "abcd");
    EXPECT_EQ(joined.size, 5);
    String number(-42);
    EXPECT_STREQ(number.text, "-42");
    // A number gets a buffer of 16 whatever its length.
    EXPECT_EQ(number.size, 16);

    String s("hello world");
    s.assign("hi");
    EXPECT_STREQ(s.text, "hi");
    EXPECT_EQ(s.size, 12);  // the buffer never shrinks
    s.append(" there, long text");
    EXPECT_STREQ(s.text, "hi there, long text");
    // The 19 characters no longer fit in 12, so the buffer grows to just 19 + 1.
    EXPECT_EQ(s.size, 20);
    s.assign(1234);
    EXPECT_STREQ(s.text, "1234");

    String e("abc");
    // Index 3 is the closing NUL, not a character, so erasing there does nothing, as with -1.
    e.eraseAt(3);
    e.eraseAt(-1);
    EXPECT_STREQ(e.text, "abc");
    e.eraseAt(1);
    EXPECT_STREQ(e.text, "ac");
    e.insertAt('b', 1);
    // Inserting at the length, 3, appends; 9 lies past the end and is ignored.
    e.insertAt('d', 3);
    e.insertAt('x', 9);
    EXPECT_STREQ(e.text, "abcd");
    EXPECT_EQ(e.size, 5);
}
