#pragma once
// Storage of the shapes: a load replaces ten thousand of them at once, so
// they come from blocks of equal-sized slots with a free list per size
// rather than one heap block each. Slots are kept for reuse, per thread;
// memory that held shapes stays with the pool. Sanitizer builds use the
// heap, so that their checks see every shape.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define PALVEN_SHAPE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define PALVEN_SHAPE_POOL 0
#endif
#endif
#ifndef PALVEN_SHAPE_POOL
#define PALVEN_SHAPE_POOL 1
#endif

class ShapePool {
public:
    // Memory is kept for reuse (false in sanitizer builds).
    static constexpr bool Pooled = PALVEN_SHAPE_POOL != 0;

    static void *allocate(std::size_t size);
    static void release(void *slot, std::size_t size);
};
