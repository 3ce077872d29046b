/*
 * Hands out shape memory in size classes that are multiples of 16 bytes, up to 512. For each
 * class, each thread keeps a free list of returned slots and a bump pointer into its current 64 KB
 * block. Larger sizes, and builds that are not pooled, go to the global heap. release must get the
 * size that allocate got, so the slot returns to its own class.
 */
#include "ShapePool.h"

#include <new>

namespace {

constexpr std::size_t Granule = 16;
constexpr std::size_t Classes = 32;  // slots of 16 to 512 bytes
constexpr std::size_t BlockBytes = 64 * 1024;

struct FreeSlot {
    FreeSlot *next;
};

struct Pool {
    FreeSlot *free[Classes] = {};
    char *next[Classes] = {};
    char *end[Classes] = {};
};

thread_local Pool pool;

// Sizes 1 to 16 map to class 0 and 17 to 32 map to class 1. Size 513 maps to class 32, which is
// the heap. Size 0 wraps around to a huge class, which also goes to the heap.
std::size_t classOf(std::size_t size) { return (size + Granule - 1) / Granule - 1; }

} // namespace

void *ShapePool::allocate(std::size_t size) {
    const std::size_t c = classOf(size);
    if (!Pooled || c >= Classes)
        return ::operator new(size);
    // Returned slots are reused first, newest first.
    if (FreeSlot *slot = pool.free[c]) {
        pool.free[c] = slot->next;
        return slot;
    }
    const std::size_t slotBytes = (c + 1) * Granule;
    if (pool.next[c] == pool.end[c]) {
        // A new block for this size; blocks are never given back.
        const std::size_t count = BlockBytes / slotBytes;
        pool.next[c] = static_cast<char *>(::operator new(count * slotBytes));
        pool.end[c] = pool.next[c] + count * slotBytes;
    }
    void *slot = pool.next[c];
    pool.next[c] += slotBytes;
    return slot;
}

void ShapePool::release(void *slot, std::size_t size) {
    if (!slot)
        return;
    const std::size_t c = classOf(size);
    if (!Pooled || c >= Classes) {
        ::operator delete(slot);
        return;
    }
    // The slot's first bytes become the list link; every class is at least 16 bytes, so a pointer
    // fits.
    auto *s = static_cast<FreeSlot *>(slot);
    s->next = pool.free[c];
    pool.free[c] = s;
}
