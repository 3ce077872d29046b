#include "ShapeArena.h"

#include "OGLShape.h"
#include "ShapePool.h"

#include <cstdint>

namespace {

static_assert(ShapeArena::Align <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

// A block is kept for the next load if it is no larger than this.
constexpr std::size_t MaxSpareBytes = 8 * 1024 * 1024;

// The kept blocks (trivially destroyed, so a release during exit is safe):
// a load may fill two.
std::atomic<ShapeArena *> spare[2] = {nullptr, nullptr};

} // namespace

ShapeArena *ShapeArena::create(std::size_t bytes) {
    if (ShapePool::Pooled) {
        for (std::atomic<ShapeArena *> &slot : spare) {
            ShapeArena *kept = slot.exchange(nullptr, std::memory_order_acquire);
            if (!kept)
                continue;
            if (kept->capacity_ >= bytes) {
                kept->refs_.store(1, std::memory_order_relaxed);
                kept->plainBytes_ = 0;
                kept->owning_.store(false, std::memory_order_relaxed);
                return kept;
            }
            // Too small for this load; kept for another if there is room.
            if (ShapeArena *other = slot.exchange(kept, std::memory_order_acq_rel))
                ::operator delete(other);
        }
    }
    return new (::operator new(slot(sizeof(ShapeArena)) + bytes)) ShapeArena(bytes);
}

void ShapeArena::release(int count) {
    if (refs_.fetch_sub(count, std::memory_order_acq_rel) != count)
        return;
    ShapeArena *block = this;
    if (ShapePool::Pooled && capacity_ <= MaxSpareBytes) {
        for (std::atomic<ShapeArena *> &slot : spare) {
            block = slot.exchange(block, std::memory_order_acq_rel);
            if (!block)
                return;
        }
    }
    ::operator delete(block);
}

void ShapeArena::destroy(std::unique_ptr<OGLShape> *shapes, std::size_t count) {
    // The block of the shapes met last, its plain part, and the references
    // they drop.
    ShapeArena *arena = nullptr;
    std::uintptr_t plainFrom = 0, plainTo = 0;
    int dropped = 0;
    for (std::size_t i = 0; i < count; ++i) {
        OGLShape *shape = shapes[i].release();
        if (!shape)
            continue;
        const auto at = reinterpret_cast<std::uintptr_t>(shape);
        if (at >= plainFrom && at < plainTo) {
            ++dropped;
            continue;
        }
        if (!shape->arena_) {
            delete shape;
            continue;
        }
        if (shape->arena_ != arena) {
            if (arena)
                arena->release(dropped);
            arena = shape->arena_;
            dropped = 0;
            plainFrom = reinterpret_cast<std::uintptr_t>(arena->storage());
            plainTo = plainFrom + arena->plainSize();
        }
        if (!arena->isPlain(shape))
            shape->~OGLShape();
        ++dropped;
    }
    if (arena)
        arena->release(dropped);
}
