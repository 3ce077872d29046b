#include "PPMSubAllocator.h"

#include <sys/mman.h>

namespace {
// The first units of the heap are held back until the untouched area and
// the free lists cannot serve a request; then they join the largest class.
constexpr uint32_t ReserveBlocks = 128;
constexpr uint32_t ReserveBlockUnits = 128;
// Offset of the heap's first byte: offset 0 stays free to mean "no block".
constexpr uint32_t HeapStart = PPMSubAllocator::UnitSize;
// The model reaches all over its heap: on 2 MiB pages its accesses miss the
// address translation far less often. The heap starts on such a page.
constexpr size_t PageSize = size_t(2) << 20;

size_t roundUp(size_t n, size_t to) {
    return (n + to - 1) / to * to;
}
} // namespace

PPMSubAllocator::PPMSubAllocator() {
    int k = 0;
    for (int i = 0; i < IndexCount; ++i) {
        int step = i >= 12 ? 4 : (i >> 2) + 1;
        do {
            units2Indx_[k++] = static_cast<uint8_t>(i);
        } while (--step);
        indx2Units_[i] = static_cast<uint8_t>(k);
    }
}

PPMSubAllocator::~PPMSubAllocator() {
    Release();
}

void PPMSubAllocator::Release() {
    if (map_)
        munmap(map_, mapSize_);
    map_ = base_ = nullptr;
    mapSize_ = 0;
    size_ = 0;
}

bool PPMSubAllocator::Start(uint32_t bytes) {
    Release();
    if (bytes < (ReserveBlocks * ReserveBlockUnits + 256) * UnitSize)
        return false;
    // A mapping of its own, so that the large pages asked for stay with the
    // heap: a page's room before the heap aligns its start.
    const size_t heap = roundUp(bytes + size_t(ReadSlack), PageSize);
    void *map = mmap(nullptr, heap + PageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED)
        return false;
    map_ = static_cast<uint8_t *>(map);
    mapSize_ = heap + PageSize;
    uint8_t *const start = map_ + (PageSize - reinterpret_cast<uintptr_t>(map_) % PageSize);
#ifdef MADV_HUGEPAGE
    madvise(start, heap, MADV_HUGEPAGE);
#endif
    base_ = start - HeapStart;
    size_ = bytes;
    Reset();
    return true;
}

void PPMSubAllocator::Reset() {
    std::memset(freeList_, 0, sizeof(freeList_));
    reserveReleased_ = false;
    loUnit_ = HeapStart + ReserveBlocks * ReserveBlockUnits * UnitSize;
    hiUnit_ = HeapStart + size_ / UnitSize * UnitSize;
}

bool PPMSubAllocator::IsBlock(uint32_t block, uint32_t units) const {
    const uint32_t heapEnd = HeapStart + size_ / UnitSize * UnitSize;
    const uint32_t reserveEnd = HeapStart + ReserveBlocks * ReserveBlockUnits * UnitSize;
    if (block < HeapStart || (block - HeapStart) % UnitSize != 0 || units == 0 || block > heapEnd ||
        units > (heapEnd - block) / UnitSize)
        return false;
    const uint32_t end = block + units * UnitSize;
    return (end <= loUnit_ || block >= hiUnit_) && (reserveReleased_ || block >= reserveEnd);
}

void PPMSubAllocator::SplitBlock(uint32_t block, int oldIndex, int newIndex) {
    uint32_t diff = indx2Units_[oldIndex] - indx2Units_[newIndex];
    uint32_t p = block + indx2Units_[newIndex] * UnitSize;
    int i = units2Indx_[diff - 1];
    if (indx2Units_[i] != diff) {
        --i;
        InsertNode(p, i);
        p += indx2Units_[i] * UnitSize;
        diff -= indx2Units_[i];
    }
    InsertNode(p, units2Indx_[diff - 1]);
}

uint32_t PPMSubAllocator::AllocUnitsRare(int index) {
    if (!reserveReleased_) {
        reserveReleased_ = true;
        for (uint32_t b = 0; b < ReserveBlocks; ++b)
            InsertNode(HeapStart + b * ReserveBlockUnits * UnitSize, IndexCount - 1);
    }
    int i = index;
    do {
        if (++i == IndexCount)
            return 0;
    } while (!freeList_[i]);
    const uint32_t block = RemoveNode(i);
    SplitBlock(block, i, index);
    return block;
}

uint32_t PPMSubAllocator::MoveToLargerClass(uint32_t block, uint32_t oldUnits) {
    const uint32_t moved = AllocUnits(oldUnits + 1);
    if (moved) {
        std::memcpy(base_ + moved, base_ + block, oldUnits * UnitSize);
        InsertNode(block, units2Indx_[oldUnits - 1]);
    }
    return moved;
}

uint32_t PPMSubAllocator::ShrinkUnits(uint32_t block, uint32_t oldUnits, uint32_t newUnits) {
    const int i0 = units2Indx_[oldUnits - 1];
    const int i1 = units2Indx_[newUnits - 1];
    if (i0 == i1)
        return block;
    if (freeList_[i1]) {
        const uint32_t moved = RemoveNode(i1);
        std::memmove(base_ + moved, base_ + block, newUnits * UnitSize);
        InsertNode(block, i0);
        return moved;
    }
    SplitBlock(block, i0, i1);
    return block;
}
