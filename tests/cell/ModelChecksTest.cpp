#include "Sheet.h"

#include <gtest/gtest.h>

// In a build with assertions (the sanitizer build) a change that would
// leave a sheet broken stops the program at once.
TEST(ModelChecksTest, AMergeOutsideTheSheetStopsABuildWithAssertions) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are off in this build";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Sheet sheet(5, 5);
    EXPECT_DEATH(sheet.setMerges({CellRange(1, 1, 9, 2)}), "consistent");
#endif
}
