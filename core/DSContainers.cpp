/*
 * Links nodes made by the caller into a chain, and edits text held in a malloc buffer. The chain
 * owns its nodes once they are linked: removing or clearing deletes them. Two-way calls cast nodes
 * without a check, so a chain they are used on must hold two-way nodes alone and be changed
 * through the two-way forms, or back links go stale. A string keeps its text terminated, while its
 * buffer size may exceed the text and grows only when an edit does not fit.
 */
#include "core/DSContainers.h"

#include <cstdio>

// ---- chain -------------------------------------------------------------------

void DSChain::prepend(DSChainNode* node) {
    if (!head) {
        head = tail = cursor = node;
        node->next = nullptr;
    } else {
        node->next = head;
        head = node;
    }
    ++count;
}

void DSChain::append(DSChainNode* node) {
    node->next = nullptr;
    if (!head) {
        head = tail = cursor = node;
    } else {
        tail->next = node;
        tail = node;
    }
    ++count;
}

// Without a cursor the node goes to the front. The cursor itself stays put, so it is still null
// after an insertion into an empty chain, unlike after prepend or append.
DSChainNode* DSChain::insertAfterCursor(DSChainNode* node) {
    bool cursorWasTail = cursor == tail;
    if (cursor) {
        node->next = cursor->next;
        cursor->next = node;
    } else {
        node->next = head;
        head = node;
    }
    // In an empty chain cursor and tail are both null and so compare equal, which makes the new
    // node the tail too.
    if (cursorWasTail) tail = node;
    ++count;
    return node;
}

// Searches by pointer from the head; a node not found is neither unlinked nor deleted. On success
// the cursor moves to the successor wherever it stood before, and is null after the tail is
// removed.
bool DSChain::remove(DSChainNode* node) {
    DSChainNode* before = nullptr;
    DSChainNode* n = head;
    while (n && n != node) {
        before = n;
        n = n->next;
    }
    if (!n) return false;
    cursor = node->next;
    if (!cursor) tail = before;
    if (before)
        before->next = node->next;
    else
        head = node->next;
    --count;
    delete node;
    return true;
}

void DSChain::clear() {
    DSChainNode* n = head;
    // Detached before the deletions, so a node destructor that looks at the chain finds it empty.
    head = tail = cursor = nullptr;
    count = 0;
    while (n) {
        DSChainNode* next = n->next;
        delete n;
        n = next;
    }
}

void DSChain::prependTwoWay(DSTwoWayChainNode* node) {
    // Taken first, because prepend overwrites head.
    DSChainNode* oldHead = head;
    prepend(node);
    node->previous = nullptr;
    if (oldHead) static_cast<DSTwoWayChainNode*>(oldHead)->previous = node;
}

void DSChain::appendTwoWay(DSTwoWayChainNode* node) {
    DSChainNode* oldTail = tail;
    append(node);
    node->previous = static_cast<DSTwoWayChainNode*>(oldTail);
}

// Without a cursor the node goes to the end; the cursor does not move.
DSTwoWayChainNode* DSChain::insertBeforeCursorTwoWay(DSTwoWayChainNode* node) {
    bool cursorWasHead = cursor == head;
    if (cursor) {
        auto* c = static_cast<DSTwoWayChainNode*>(cursor);
        if (c->previous) c->previous->next = node;
        node->previous = c->previous;
        node->next = c;
        c->previous = node;
    } else {
        node->previous = static_cast<DSTwoWayChainNode*>(tail);
        node->next = nullptr;
        if (tail) tail->next = node;
        tail = node;
    }
    ++count;
    if (cursorWasHead) head = node;
    return node;
}

DSTwoWayChainNode* DSChain::insertAfterCursorTwoWay(DSTwoWayChainNode* node) {
    // On null the node was not linked and still belongs to the caller.
    if (!cursor) return nullptr;  // needs a cursor
    insertAfterCursor(node);
    node->previous = static_cast<DSTwoWayChainNode*>(cursor);
    if (node->next) static_cast<DSTwoWayChainNode*>(node->next)->previous = node;
    return node;
}

bool DSChain::removeTwoWay(DSTwoWayChainNode* node) {
    // Both neighbours are read before remove deletes the node, so the pointer must be valid even
    // if the node is not in this chain.
    auto* next = static_cast<DSTwoWayChainNode*>(node->next);
    DSTwoWayChainNode* previous = node->previous;
    if (!remove(node)) return false;
    if (next) next->previous = previous;
    return true;
}

// ---- string ------------------------------------------------------------------

namespace {
// The size must cover the text and its terminator.
char* copyOf(const char* t, size_t size) {
    char* p = static_cast<char*>(std::malloc(size));
    if (!p) throw std::bad_alloc();
    std::memcpy(p, t, std::strlen(t) + 1);
    return p;
}
}  // namespace

String::String(const char* t) {
    if (!t) t = "";
    size = int32_t(std::strlen(t) + 1);
    text = copyOf(t, size_t(size));
}

String::String(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    size_t la = std::strlen(a), lb = std::strlen(b);
    size = int32_t(la + lb + 1);
    text = static_cast<char*>(std::malloc(size_t(size)));
    if (!text) throw std::bad_alloc();
    std::memcpy(text, a, la);
    std::memcpy(text + la, b, lb + 1);
}

// Sixteen bytes suffice: the longest 32-bit value, -2147483648, takes 11 characters and a
// terminator.
String::String(int value) : size(16) {
    text = static_cast<char*>(std::malloc(16));
    if (!text) throw std::bad_alloc();
    std::snprintf(text, 16, "%d", value);
}

String::~String() { std::free(text); }

void String::assign(const char* t) {
    if (!t) t = "";
    size_t len = std::strlen(t);
    if (len + 1 > size_t(size)) {
        // Copied before the old buffer is freed, so a failed allocation leaves the string as it
        // was.
        char* bigger = copyOf(t, len + 1);
        std::free(text);
        text = bigger;
        size = int32_t(len + 1);
        return;
    }
    // The source may be a part of this same text, hence memmove.
    std::memmove(text, t, len + 1);
}

void String::assign(int value) {
    char scratch[16];
    std::snprintf(scratch, sizeof scratch, "%d", value);
    assign(scratch);
}

void String::append(const char* t) {
    if (!t) return;
    size_t old = std::strlen(text), add = std::strlen(t);
    // Growth is to the exact need: "ab" plus "cde" takes 2 + 3 + 1 = 6 bytes.
    if (old + add + 1 > size_t(size)) {
        char* bigger = static_cast<char*>(std::malloc(old + add + 1));
        if (!bigger) throw std::bad_alloc();
        std::memcpy(bigger, text, old + 1);
        std::free(text);
        text = bigger;
        size = int32_t(old + add + 1);
    }
    std::memmove(text + old, t, add + 1);
}

void String::eraseAt(int index) {
    int len = length();
    if (index < 0 || index >= len) return;
    // The count includes the terminator: erasing index 1 of "abcd" moves 3 bytes, "cd" and the
    // NUL.
    std::memmove(text + index, text + index + 1, size_t(len - index));
}

void String::insertAt(char c, int index) {
    int len = length();
    // An index equal to the length is allowed and appends.
    if (index < 0 || index > len) return;
    if (len + 2 > size) {
        char* bigger = static_cast<char*>(std::malloc(size_t(len) + 2));
        if (!bigger) throw std::bad_alloc();
        std::memcpy(bigger, text, size_t(len) + 1);
        std::free(text);
        text = bigger;
        size = len + 2;
    }
    // Opens the gap, terminator included: for index 2 of "abd", 2 bytes move up by one.
    std::memmove(text + index + 1, text + index, size_t(len - index) + 1);
    text[index] = c;
}
