// The cell-note keys as the worksheet reads and writes them: the first of
// two lines wins, and a note of plain text gets the first key after it.

#include "TCell.h"
#include "Utility.h"

#include <gtest/gtest.h>

namespace {

TEST(NoteVocabularyTest, TheFirstOfTwoLinesIsRead) {
    TCell cell;
    cell.SetCellNote(2, 3, 0, QStringLiteral("Type=工程名称\r\ntype=施工单位\r\n"));
    EXPECT_EQ(GetCellTypeAttr(&cell, 0, 2, 3), QStringLiteral("工程名称"));
    SetCellTypeAttr(&cell, 0, 2, 3, QStringLiteral("建设单位"));
    EXPECT_EQ(cell.GetCellNote(2, 3, 0), QStringLiteral("Type=建设单位\r\ntype=施工单位\r\n"));
}

TEST(NoteVocabularyTest, ANoteWithoutKeysGetsItsFirstKeyAfterItsText) {
    TCell cell;
    cell.SetCellNote(2, 3, 0, QStringLiteral("实测项目\r\n允许偏差"));
    EXPECT_EQ(GetCellNoteValue(&cell, 0, 2, 3, QStringLiteral("max")), QString());
    EXPECT_FALSE(IsCellLocked(&cell, 0, 2, 3));
    SetCellNoteValue(&cell, 0, 2, 3, QStringLiteral("qualified"), QStringLiteral("true"));
    EXPECT_EQ(cell.GetCellNote(2, 3, 0), QStringLiteral("实测项目\r\n允许偏差\r\nqualified=true\r\n"));
}

} // namespace
