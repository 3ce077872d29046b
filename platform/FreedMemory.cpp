#include "FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void FreedMemory::KeepForReuse() {
#if defined(__GLIBC__)
    // A setting refused leaves the library's own: slower, nothing lost.
    ::mallopt(M_MMAP_THRESHOLD, int(LargestReusedBlock));
    ::mallopt(M_TRIM_THRESHOLD, int(KeptFreeBytes));
#endif
}
