// The engine's containers: additive-growth arrays, owning pointer arrays, a
// sortable array (largest key first) and a singly linked chain with a cursor.
#pragma once
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "core/Void.h"

// An item with a float sort key: view distance for world objects, depth for overlay items.
class DSSortableObject : public virtual Void {
public:
    virtual float sortKey() = 0;
};

template <typename T>
class DSStaticArray {
    static_assert(std::is_trivially_copyable<T>::value, "DSStaticArray holds plain values");

public:
    int growthStep;
    int capacity;
    int count;
    T* data;

    explicit DSStaticArray(int n) : growthStep(n < 1 ? 1 : n), capacity(growthStep), count(0) {
        data = static_cast<T*>(std::malloc(sizeof(T) * size_t(capacity)));
        if (!data) throw std::bad_alloc();
    }
    ~DSStaticArray() { std::free(data); }
    DSStaticArray(const DSStaticArray&) = delete;
    DSStaticArray& operator=(const DSStaticArray&) = delete;

    void grow() { growBy(false); }
    void growZeroed() { growBy(true); }
    // Room for at least n elements in one growth, for a caller that knows how
    // many it will add or grows in doubling steps of its own; the growth step
    // stays as it is. The new slots are not initialised.
    void reserve(int n) { growTo(n, false); }

    void add(const T& value) {
        if (count == capacity) grow();
        data[count++] = value;
    }

    T& operator[](int i) { return data[i]; }
    const T& operator[](int i) const { return data[i]; }
    bool inRange(int i) const { return i >= 0 && i < count; }

protected:
    void growBy(bool zeroed) {
        if (growthStep > INT_MAX - capacity) throw std::bad_alloc();
        growTo(capacity + growthStep, zeroed);
    }
    void growTo(int n, bool zeroed) {
        if (n <= capacity) return;
        T* bigger = static_cast<T*>(std::malloc(sizeof(T) * size_t(n)));
        if (!bigger) throw std::bad_alloc();
        // The whole old storage moves: zeroed arrays keep zero past their count.
        std::memcpy(static_cast<void*>(bigger), data, sizeof(T) * size_t(capacity));
        if (zeroed) std::memset(static_cast<void*>(bigger + capacity), 0, sizeof(T) * (size_t(n) - size_t(capacity)));
        std::free(data);
        data = bigger;
        capacity = n;
    }
};

// How an owning array disposes of one element; a specialisation can make an
// array that does not own its elements.
template <typename T>
struct DSDisposal {
    static void dispose(T* item) { delete item; }
};

template <typename T, int Own = 1>
class DSArray : public DSStaticArray<T*> {
public:
    explicit DSArray(int n) : DSStaticArray<T*>(n) {
        for (int i = 0; i < this->capacity; ++i) this->data[i] = nullptr;
    }
    ~DSArray() { disposeAll(); }

    // As DSStaticArray::reserve; the new slots are null.
    void reserve(int n) { this->growTo(n, true); }

    void clear() {
        disposeAll();
        this->count = 0;
    }

    // Grows (zeroed) until the slot exists and stores the item there; returns
    // what the slot held within the count. A negative index is refused.
    T* setAt(int index, T* item) {
        if (index < 0) return nullptr;
        while (this->capacity <= index) this->growZeroed();
        T* previous = index < this->count ? this->data[index] : nullptr;
        if (index >= this->count) this->count = index + 1;
        this->data[index] = item;
        return previous;
    }

    void add(T* item) {
        if (this->count == this->capacity) this->growZeroed();
        this->data[this->count++] = item;
    }

    // Disposes of one element and closes the gap.
    void removeAt(int index) {
        if (index < 0 || index >= this->count) return;
        if (Own && this->data[index]) DSDisposal<T>::dispose(this->data[index]);
        for (int i = index; i + 1 < this->count; ++i) this->data[i] = this->data[i + 1];
        --this->count;
        this->data[this->count] = nullptr;
    }

    // Takes the first slot holding exactly this pointer out, without disposing of it.
    bool remove(T* item) {
        for (int i = 0; i < this->count; ++i) {
            if (this->data[i] != item) continue;
            for (int k = i; k + 1 < this->count; ++k) this->data[k] = this->data[k + 1];
            --this->count;
            this->data[this->count] = nullptr;
            return true;
        }
        return false;
    }

    T* at(int index) const { return index >= 0 && index < this->count ? this->data[index] : nullptr; }

private:
    void disposeAll() {
        if (!Own) return;
        for (int i = 0; i < this->count; ++i) {
            if (this->data[i]) DSDisposal<T>::dispose(this->data[i]);
            this->data[i] = nullptr;
        }
    }
};

// An array of elements it does not own: clearing or destroying it leaves them be.
template <typename T>
using DSBorrowingArray = DSArray<T, 0>;

// Items ordered by sortKey, largest first (farthest world object, deepest overlay item).
template <typename T>
class DSSortableArray : public DSArray<T, 1> {
public:
    explicit DSSortableArray(int step) : DSArray<T, 1>(step) {}

    void sortAll() { sort(0, this->count - 1); }

    // Quicksort with the range's first slot as pivot: recursion on the left
    // part, a loop on the right part.
    void sort(int low, int high) {
        if (low < 0) low = 0;
        if (high >= this->count) high = this->count - 1;
        T** d = this->data;
        while (low < high) {
            float pivot = key(d[low]);
            int i = low, j = high + 1;
            for (;;) {
                do {
                    ++i;
                } while (i < high && key(d[i]) >= pivot);
                do {
                    --j;
                } while (j > low && pivot >= key(d[j]));
                if (i < j)
                    swap(i, j);
                else
                    break;
            }
            swap(j, low);
            sort(low, j - 1);
            low = j + 1;
        }
    }

private:
    static float key(T* item) { return item ? static_cast<DSSortableObject*>(item)->sortKey() : -INFINITY; }
    void swap(int a, int b) {
        T* t = this->data[a];
        this->data[a] = this->data[b];
        this->data[b] = t;
    }
};

// ---- chains -----------------------------------------------------------------

class DSChainNode {
public:
    DSChainNode* next = nullptr;
    virtual ~DSChainNode() = default;
};

class DSTwoWayChainNode : public DSChainNode {
public:
    DSTwoWayChainNode* previous = nullptr;
};

class DSChain {
public:
    int32_t count = 0;
    DSChainNode* head = nullptr;
    DSChainNode* tail = nullptr;
    DSChainNode* cursor = nullptr;

    DSChain() = default;
    virtual ~DSChain() { clear(); }
    DSChain(const DSChain&) = delete;
    DSChain& operator=(const DSChain&) = delete;

    DSChainNode* first() { return cursor = head; }
    DSChainNode* next() {
        if (!cursor) return nullptr;
        return cursor = cursor->next;
    }
    DSTwoWayChainNode* previous() {
        if (!cursor) return nullptr;
        DSTwoWayChainNode* p = static_cast<DSTwoWayChainNode*>(cursor)->previous;
        cursor = p;
        return p;
    }

    void prepend(DSChainNode* node);
    void append(DSChainNode* node);
    DSChainNode* insertAfterCursor(DSChainNode* node);
    bool remove(DSChainNode* node);
    void clear();

    void prependTwoWay(DSTwoWayChainNode* node);
    void appendTwoWay(DSTwoWayChainNode* node);
    DSTwoWayChainNode* insertBeforeCursorTwoWay(DSTwoWayChainNode* node);
    DSTwoWayChainNode* insertAfterCursorTwoWay(DSTwoWayChainNode* node);
    bool removeTwoWay(DSTwoWayChainNode* node);
};

template <typename T, int Own = 1>
class DSListNode : public DSChainNode {
public:
    T* object;
    explicit DSListNode(T* o) : object(o) {}
    ~DSListNode() override {
        if (Own) delete object;
    }
};

template <typename T, int Own = 1>
class DSList : public DSChain {
public:
    DSListNode<T, Own>* add(T* object) {
        auto* node = new DSListNode<T, Own>(object);
        append(node);
        return node;
    }
    T* firstObject() {
        DSChainNode* n = first();
        return n ? static_cast<DSListNode<T, Own>*>(n)->object : nullptr;
    }
    T* nextObject() {
        DSChainNode* n = next();
        return n ? static_cast<DSListNode<T, Own>*>(n)->object : nullptr;
    }
};

// ---- string ------------------------------------------------------------------

class String {
public:
    int32_t size;  // bytes of the buffer, terminator included
    char* text;

    explicit String(const char* t = nullptr);
    String(const char* a, const char* b);
    explicit String(int value);
    ~String();
    String(const String&) = delete;
    String& operator=(const String&) = delete;

    void assign(const char* t);
    void assign(int value);
    void append(const char* t);
    void eraseAt(int index);
    void insertAt(char c, int index);
    int length() const { return int(std::strlen(text)); }
};
