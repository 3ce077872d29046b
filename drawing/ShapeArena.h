#pragma once
// One block of memory for the shapes a drawing file is read into, so that a
// load of ten thousand shapes neither allocates nor frees them one by one.
// Each shape built here holds a reference; the last one destroyed frees the
// block, on whichever thread that happens. Two freed blocks are kept for the
// next load, which may fill two (not in sanitizer builds, whose checks
// should see every block).
//
// The reader puts the shapes whose destructor has nothing to do (no member
// owns memory) at the start of the block and marks that part plain; destroy()
// then passes over them without touching them. The text shapes after them
// own memory only once one of their strings holds some (markOwning); until
// then the whole block is plain.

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

    // The shapes in the first bytes of the block have destructors with
    // nothing to do.
    void markPlain(std::size_t bytes) { plainBytes_ = bytes; }
    // A shape beyond the plain part holds memory its destructor frees.
    void markOwning() { owning_.store(true, std::memory_order_relaxed); }

    void addRefs(int count) { refs_.fetch_add(count, std::memory_order_relaxed); }
    // Drops count references; the last frees the block.
    void release(int count = 1);

    // Destroys the shapes held by shapes[0 .. count - 1] (null ones are
    // skipped) and empties the pointers. The shapes of a block drop their
    // references to it together, and those in its plain part are not
    // touched.
    static void destroy(std::unique_ptr<OGLShape> *shapes, std::size_t count);

    ShapeArena(const ShapeArena &) = delete;
    ShapeArena &operator=(const ShapeArena &) = delete;

private:
    explicit ShapeArena(std::size_t capacity) : capacity_(capacity) {}
    char *storage() { return reinterpret_cast<char *>(this) + slot(sizeof(ShapeArena)); }
    // The bytes at the start of the block whose shapes need no destructor.
    std::size_t plainSize() const { return owning_.load(std::memory_order_relaxed) ? plainBytes_ : capacity_; }
    bool isPlain(const void *shape) {
        const char *at = static_cast<const char *>(shape);
        return at >= storage() && at < storage() + plainSize();
    }

    std::atomic<int> refs_{1};
    std::size_t capacity_;
    std::size_t plainBytes_ = 0;
    std::atomic<bool> owning_{false};
};
