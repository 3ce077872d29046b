#pragma once
// One block of memory for the shapes a drawing file is read into: the
// reader knows every shape's place before it builds any, so the shapes are
// built straight into the block, on several threads at once, and no slot
// goes back to a per-thread pool. Each shape built here holds a reference;
// the last one destroyed frees the block, on whichever thread that happens.
// One freed block is kept for the next load (not in sanitizer builds).

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

class OGLShape;

class ShapeArena {
public:
    static constexpr std::size_t Align = alignof(std::max_align_t);

    // Room for a shape of the given size, rounded to the alignment.
    static constexpr std::size_t slot(std::size_t size) { return (size + Align - 1) / Align * Align; }

    // A block of at least bytes, holding one reference (the builder's).
    static ShapeArena *create(std::size_t bytes);

    // Builds a shape at offset (a multiple of Align, inside the block). The
    // caller then adds a reference for it with addRefs.
    template <class Shape, class... Args>
    Shape *make(std::size_t offset, Args &&...args) {
        Shape *shape = new (storage() + offset) Shape(std::forward<Args>(args)...);
        shape->arena_ = this;
        return shape;
    }

    void addRefs(int count) { refs_.fetch_add(count, std::memory_order_relaxed); }
    // Drops count references; the last frees the block.
    void release(int count = 1);

    // Destroys the shapes held by shapes[0 .. count - 1] (null ones are
    // skipped) and empties the pointers: shapes of a block drop their
    // references to it together.
    static void destroy(std::unique_ptr<OGLShape> *shapes, std::size_t count);

    ShapeArena(const ShapeArena &) = delete;
    ShapeArena &operator=(const ShapeArena &) = delete;

private:
    explicit ShapeArena(std::size_t capacity) : capacity_(capacity) {}
    char *storage() { return reinterpret_cast<char *>(this) + slot(sizeof(ShapeArena)); }

    std::atomic<int> refs_{1};
    std::size_t capacity_;
};
