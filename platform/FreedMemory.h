#pragma once
// The C library hands a large block back to the system when it is freed,
// and every page of the next such block then costs a fault. A save
// allocates and frees blocks of megabytes each time (an archive's directory,
// the working folder's listing), so the program keeps freed blocks for reuse
// instead: up to KeptFreeBytes of free memory stays in the process.

#include <cstddef>

namespace FreedMemory {

// Blocks up to this size come from the heap and are reused once freed.
constexpr std::size_t LargestReusedBlock = std::size_t(32) << 20;
// Free memory the heap keeps before it gives any back to the system.
constexpr std::size_t KeptFreeBytes = std::size_t(64) << 20;

// Sets the process's allocator up so; to be called once, first in main.
void KeepForReuse();

} // namespace FreedMemory
