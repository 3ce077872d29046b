#pragma once
// The PPM model's memory: one heap handed out in 12-byte units. Every block
// is named by a 32-bit offset into the heap (0 is never a block), so the
// model's layout and the moment memory runs out are the same on every
// platform.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

class PPMSubAllocator {
public:
    static constexpr uint32_t UnitSize = 12;
    static constexpr int IndexCount = 38;
    // Bytes after the heap's last unit that may be read (never written), so
    // that a scan over a block at the end of the heap can read whole words.
    static constexpr uint32_t ReadSlack = 64;

    PPMSubAllocator();
    ~PPMSubAllocator();
    PPMSubAllocator(const PPMSubAllocator &) = delete;
    PPMSubAllocator &operator=(const PPMSubAllocator &) = delete;

    // Takes a heap of exactly `bytes` bytes; false when the memory cannot be
    // had.
    bool Start(uint32_t bytes);
    // Forgets every block: the whole heap is untouched again.
    void Reset();

    // A context (one unit); 0 when memory is used up.
    uint32_t AllocContext() {
        assert(loUnit_ <= hiUnit_);
        if (hiUnit_ != loUnit_)
            return hiUnit_ -= UnitSize;
        return AllocUnits(1);
    }
    // A block of `units` units (1..128); 0 when memory is used up.
    uint32_t AllocUnits(uint32_t units) {
        const int index = units2Indx_[units - 1];
        if (freeList_[index])
            return RemoveNode(index);
        const uint32_t bytes = indx2Units_[index] * UnitSize;
        assert(loUnit_ <= hiUnit_);
        if (hiUnit_ - loUnit_ >= bytes) {
            const uint32_t block = loUnit_;
            loUnit_ += bytes;
            return block;
        }
        return AllocUnitsRare(index);
    }
    // Grows a block of `oldUnits` by one unit, moving it only when its size
    // class changes; 0 (old block kept) when memory is used up.
    uint32_t ExpandUnits(uint32_t block, uint32_t oldUnits) {
        if (units2Indx_[oldUnits - 1] == units2Indx_[oldUnits])
            return block;
        return MoveToLargerClass(block, oldUnits);
    }
    // Shrinks a block from `oldUnits` to `newUnits`.
    uint32_t ShrinkUnits(uint32_t block, uint32_t oldUnits, uint32_t newUnits);
    void FreeUnits(uint32_t block, uint32_t units) { InsertNode(block, units2Indx_[units - 1]); }

    uint8_t *Ptr(uint32_t offset) const { return base_ + offset; }

    // Whether `units` units at `block` can be a block handed out: inside the
    // heap, on a unit boundary, clear of the untouched area between the two
    // ends that units are taken from and of the reserve still held back.
    bool IsBlock(uint32_t block, uint32_t units) const;

private:
    uint32_t RemoveNode(int index) {
        const uint32_t block = freeList_[index];
        assert(IsBlock(block, indx2Units_[index]));
        std::memcpy(&freeList_[index], base_ + block, 4);
        return block;
    }
    void InsertNode(uint32_t block, int index) {
        assert(IsBlock(block, indx2Units_[index]));
        std::memcpy(base_ + block, &freeList_[index], 4);
        freeList_[index] = block;
    }
    uint32_t AllocUnitsRare(int index);
    uint32_t MoveToLargerClass(uint32_t block, uint32_t oldUnits);
    void SplitBlock(uint32_t block, int oldIndex, int newIndex);

    void Release();

    uint8_t *map_ = nullptr; // the mapping holding the heap
    size_t mapSize_ = 0;
    uint8_t *base_ = nullptr; // offset 0
    uint32_t size_ = 0;
    uint32_t loUnit_ = 0, hiUnit_ = 0;
    bool reserveReleased_ = false;
    uint32_t freeList_[IndexCount] = {};
    uint8_t indx2Units_[IndexCount];
    uint8_t units2Indx_[128];
};
