// The counting behind MemoryTally.h, replacing operator new, malloc, realloc
// and free in the test binary (the plain builds only).
#include "tests/game/MemoryTally.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SALLOWMERE_MEMORY_TALLY 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define SALLOWMERE_MEMORY_TALLY 0
#endif
#endif
#if !defined(SALLOWMERE_MEMORY_TALLY) && defined(__GLIBC__)
#define SALLOWMERE_MEMORY_TALLY 1
#endif
#ifndef SALLOWMERE_MEMORY_TALLY
#define SALLOWMERE_MEMORY_TALLY 0
#endif

namespace memtally {

namespace {
std::atomic<size_t> ownHeap{0}, driverScenes{0};
}

bool counting() { return SALLOWMERE_MEMORY_TALLY != 0; }
size_t ownHeapBytes() { return ownHeap.load(std::memory_order_relaxed); }
size_t driverSceneBytes() { return driverScenes.load(std::memory_order_relaxed); }
#if !SALLOWMERE_MEMORY_TALLY
size_t driverSceneResidentBytes() { return 0; }
#endif

Sample sample() {
    Sample m;
#if defined(__GLIBC__)
    malloc_trim(0);
    m.heapInUse = long(mallinfo2().uordblks / 1024);
#endif
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            long kib = 0;
            if (std::sscanf(line, "VmRSS: %ld", &kib) == 1) m.resident = kib;
            if (std::sscanf(line, "RssAnon: %ld", &kib) == 1) m.anonymous = kib;
        }
        std::fclose(f);
    }
    m.ownHeap = long(ownHeapBytes() / 1024);
    m.driverScenes = long(driverSceneResidentBytes() / 1024);
    return m;
}

}  // namespace memtally

#if SALLOWMERE_MEMORY_TALLY
// glibc's allocator under its own names, and this executable's text (from
// the GNU linker's default script).
extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_realloc(void*, size_t);
extern char __executable_start;
extern char etext;
}

namespace {

bool fromThisExecutable(const void* caller) {
    const char* c = static_cast<const char*>(caller);
    return c >= &__executable_start && c < &etext;
}

// ---- the driver's scene blocks: a set of live pointers ---------------------

// A scene block: 64 KiB of data, then its fill count and its link.
constexpr size_t kSceneBlockSize = 64 * 1024 + 16;
// Room for every block of the driver's largest scene pool many times over.
constexpr size_t kSlots = size_t(1) << 17;

void* slots[kSlots];
size_t used = 0;
std::atomic_flag busy = ATOMIC_FLAG_INIT;
std::atomic<bool> anyTracked{false};

struct Lock {
    Lock() {
        while (busy.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~Lock() { busy.clear(std::memory_order_release); }
};

size_t slotOf(const void* p) { return size_t((uintptr_t(p) >> 4) * 0x9E3779B97F4A7C15ull >> 40) & (kSlots - 1); }

void track(void* p) {
    Lock lock;
    if (used >= kSlots / 2) return;  // past any real pool: left uncounted
    size_t i = slotOf(p);
    while (slots[i]) i = (i + 1) & (kSlots - 1);
    slots[i] = p;
    ++used;
    memtally::driverScenes.fetch_add(kSceneBlockSize, std::memory_order_relaxed);
    anyTracked.store(true, std::memory_order_relaxed);
}

// Linear probing with backward-shift removal, so no tombstones pile up over
// a ten-day run.
void untrack(void* p) {
    if (!p || !anyTracked.load(std::memory_order_relaxed)) return;
    Lock lock;
    size_t i = slotOf(p);
    while (slots[i] && slots[i] != p) i = (i + 1) & (kSlots - 1);
    if (!slots[i]) return;
    slots[i] = nullptr;
    --used;
    memtally::driverScenes.fetch_sub(kSceneBlockSize, std::memory_order_relaxed);
    for (size_t j = (i + 1) & (kSlots - 1); slots[j]; j = (j + 1) & (kSlots - 1)) {
        const size_t home = slotOf(slots[j]);
        // Move the entry at j into the hole unless its home lies in (i, j].
        const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (!stays) {
            slots[i] = slots[j];
            slots[j] = nullptr;
            i = j;
        }
    }
}

// ---- operator new: a 16-byte header with the size and the owner -----------

struct alignas(16) Header {
    size_t size;
    size_t own;
};
static_assert(sizeof(Header) == 16, "keeps the block's alignment");

void* take(size_t size, const void* caller, bool nothrow) {
    const bool own = fromThisExecutable(caller);
    for (;;) {
        if (auto* h = static_cast<Header*>(__libc_malloc(sizeof(Header) + size))) {
            h->size = size;
            h->own = own;
            if (own) memtally::ownHeap.fetch_add(size, std::memory_order_relaxed);
            return h + 1;
        }
        std::new_handler handler = std::get_new_handler();
        if (!handler) {
            if (nothrow) return nullptr;
            throw std::bad_alloc();
        }
        handler();
    }
}

void give(void* p) {
    if (!p) return;
    Header* h = static_cast<Header*>(p) - 1;
    if (h->own) memtally::ownHeap.fetch_sub(h->size, std::memory_order_relaxed);
    __libc_free(h);
}

}  // namespace

size_t memtally::driverSceneResidentBytes() {
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    constexpr size_t kMostPages = kSceneBlockSize / 4096 + 2;
    unsigned char resident[kMostPages];
    // The blocks by address, so that a page two neighbouring blocks share
    // (the driver takes them one after the other) is counted once.
    static uintptr_t sorted[kSlots / 2];
    size_t bytes = 0;
    Lock lock;
    size_t n = 0;
    for (void* p : slots)
        if (p && n < kSlots / 2) sorted[n++] = uintptr_t(p);
    std::sort(sorted, sorted + n);
    uintptr_t counted = 0;  // pages below it are counted
    for (size_t i = 0; i < n; ++i) {
        const uintptr_t first = std::max(sorted[i] & ~(page - 1), counted);
        const uintptr_t end = (sorted[i] + kSceneBlockSize + page - 1) & ~(page - 1);
        if (end <= first) continue;
        counted = end;
        const size_t pages = (end - first) / page;
        if (pages > kMostPages || mincore(reinterpret_cast<void*>(first), end - first, resident) != 0) continue;
        for (size_t k = 0; k < pages; ++k)
            if (resident[k] & 1) bytes += page;
    }
    return bytes;
}

extern "C" {
void* malloc(size_t size) {
    void* p = __libc_malloc(size);
    if (p && size == kSceneBlockSize && !fromThisExecutable(__builtin_return_address(0))) track(p);
    return p;
}
void free(void* p) {
    untrack(p);
    __libc_free(p);
}
void* realloc(void* p, size_t size) {
    untrack(p);
    return __libc_realloc(p, size);
}
}

void* operator new(size_t size) { return take(size, __builtin_return_address(0), false); }
void* operator new[](size_t size) { return take(size, __builtin_return_address(0), false); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return take(size, __builtin_return_address(0), true);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return take(size, __builtin_return_address(0), true);
}
void operator delete(void* p) noexcept { give(p); }
void operator delete[](void* p) noexcept { give(p); }
void operator delete(void* p, size_t) noexcept { give(p); }
void operator delete[](void* p, size_t) noexcept { give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { give(p); }
#endif
