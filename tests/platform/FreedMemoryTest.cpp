// Large blocks freed stay in the process for the next ones.

#include "FreedMemory.h"
#include "SanitizedBuild.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <sys/resource.h>

namespace {

long minorFaults() {
    rusage use {};
    ::getrusage(RUSAGE_SELF, &use);
    return use.ru_minflt;
}

char *volatile kept = nullptr; // keeps the blocks' writes from being left out

} // namespace

// A block of megabytes, freed and allocated again as a save's directory is,
// gets its pages without the system having to hand them out again.
TEST(FreedMemory, ALargeBlockFreedIsReusedWithoutFaults) {
    if (SanitizedBuild)
        GTEST_SKIP() << "the sanitizer's allocator keeps freed blocks its own way";
    FreedMemory::KeepForReuse();
    constexpr size_t Size = size_t(8) << 20; // 2,048 pages
    for (int round = 0; round < 2; ++round) {
        const long before = minorFaults();
        char *block = static_cast<char *>(std::malloc(Size));
        ASSERT_NE(block, nullptr);
        std::memset(block, round + 1, Size);
        kept = block;
        std::free(kept);
        if (round == 1) {
            EXPECT_LT(minorFaults() - before, 64);
        }
    }
}
