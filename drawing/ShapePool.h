#pragma once
// Storage of the shapes: a load replaces ten thousand of them at once, so
// they come from blocks of equal-sized slots with a free list per size
// rather than one heap block each. Slots are kept for reuse, per thread;
// memory that held shapes stays with the pool. Sanitizer builds use the
// heap, so that their checks see every shape.

#include <cstddef>

class ShapePool {
public:
    static void *allocate(std::size_t size);
    static void release(void *slot, std::size_t size);
};
