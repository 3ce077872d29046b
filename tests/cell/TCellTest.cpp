/*
 * Each test drives a fresh TCell through its call interface and checks the answers it gives. The
 * tests cover addresses out of range, label parsing, the modified flag and signals, selection
 * walks over merges, and row, column and sheet edits that carry merges, heights and page breaks
 * along. They also cover palettes and borders, clearing, filling, copy and paste between two
 * instances, pictures and best row heights. Each test builds its own TCell, so no state passes
 * from one test to the next. Picture files are written with CellFixture::writePicture into the
 * directory that TestHome gives.
 */
#include "CellFixture.h"
#include "TCell.h"
#include "TestHome.h"

#include <QFile>
#include <QSignalSpy>
#include <tuple>
#include <gtest/gtest.h>

TEST(TCellCalls, GettersTolerateAnyAddressAndSettersIgnoreIt) {
    TCell t;
    // Each tuple is (column, row, sheet) with one coordinate out of range: negative, far past the
    // default size, or a sheet index past the only sheet.
    const std::tuple<int, int, int> addresses[] = {{-1, 1, 0}, {1, -1, 0}, {1, 1, -1}, {999, 1, 0}, {1, 999, 0}, {1, 1, 5}};
    // The setters run before the getters, so a setter that wrote anywhere for a bad address would
    // show up in the getters that follow.
    for (auto [c, r, s] : addresses) {
        t.SetCellString(c, r, s, QStringLiteral("x"));
        t.SetCellNote(c, r, s, QStringLiteral("n"));
        t.SetCellBackColor(c, r, s, t.FindColorIndex(0x00FF00, 1));
        t.SetCellImage(c, r, s, 0, 1, 1, 1);
        EXPECT_EQ(t.GetCellString(c, r, s), QString());
        EXPECT_EQ(t.GetCellNote(c, r, s), QString());
        // For an invalid address GetCellInput answers 1, while the other getters answer an empty
        // string or -1.
        EXPECT_EQ(t.GetCellInput(c, r, s), 1);
        EXPECT_EQ(t.GetCellBackColor(c, r, s), -1);
        EXPECT_EQ(t.GetCellFont(c, r, s), -1);
        EXPECT_EQ(t.GetCellImageIndex(c, r, s), -1);
    }
    // Sheets 7 and -1 do not exist, so their counts are 0. An invalid font index gives the default
    // family name, and an invalid colour index gives 0.
    EXPECT_EQ(t.GetCols(7), 0);
    EXPECT_EQ(t.GetRows(-1), 0);
    EXPECT_EQ(t.GetFontName(-1), QStringLiteral("宋体"));
    EXPECT_EQ(t.GetColor(-1), 0);
    EXPECT_EQ(t.GetSheetLabel(9), QString());
    // Heading cells and the last cell of a loop 0 .. count-1 are addressable.
    t.SetCellNote(t.GetCols(0) - 1, t.GetRows(0) - 1, 0, QStringLiteral("edge"));
    EXPECT_EQ(t.GetCellNote(t.GetCols(0) - 1, t.GetRows(0) - 1, 0), QStringLiteral("edge"));
}

TEST(TCellCalls, LabelsConvertBothWays) {
    TCell t;
    // When ok is false, LabelToCell must return false; col and row are then not compared, so a
    // failed parse may leave them at any value.
    const struct {
        const char *label;
        bool ok;
        int col, row;
    } cases[] = {{"A1", true, 1, 1},  {"b12", true, 2, 12}, {"$AB$3", true, 28, 3}, {"Z9", true, 26, 9},
                 {"A0", false, 0, 0}, {"1A", false, 0, 0},  {"", false, 0, 0},     {"AAAA1", false, 0, 0},
                 {"A1B", false, 0, 0}, {"工1", false, 0, 0}};
    for (const auto &c : cases) {
        // Seeded with -7 so that a success which left an output untouched fails the comparison.
        int col = -7, row = -7;
        EXPECT_EQ(t.LabelToCell(QString::fromUtf8(c.label), col, row), c.ok) << c.label;
        if (c.ok) {
            EXPECT_EQ(col, c.col) << c.label;
            EXPECT_EQ(row, c.row) << c.label;
        }
    }
    // Column letters count from A = 1: Z is 26, AA is 27 and AB is 28, matching "$AB$3" above. The
    // label comes back without dollar signs, and column 0 has no label.
    EXPECT_EQ(t.CellToLabel(28, 3), QStringLiteral("AB3"));
    EXPECT_EQ(t.CellToLabel(0, 3), QString());
    int c1, r1, c2, r2;
    // The corners come back ordered: "c4:a2" gives columns 1..3 and rows 2..4, so the corners may
    // be given in either order.
    ASSERT_TRUE(t.LabelToArea(QStringLiteral("c4:a2"), c1, r1, c2, r2));
    EXPECT_EQ(QList<int>({c1, r1, c2, r2}), QList<int>({1, 2, 3, 4}));
    // A missing second corner fails the whole area.
    EXPECT_FALSE(t.LabelToArea(QStringLiteral("A1:"), c1, r1, c2, r2));
}

TEST(TCellCalls, ProgramWritesNeverFireOnChangeCellButMarkModified) {
    TCell t;
    // Writes made through S, D, SetCellString and SetCellNote leave OnChangeCell silent but still
    // set the modified flag, which only SetModified(0) clears.
    QSignalSpy change(&t, &TCell::OnChangeCell);
    EXPECT_EQ(t.GetModified(), 0);
    t.SetCellString(1, 1, 0, QStringLiteral("a"));
    t.S(1, 2, 0, QStringLiteral("b"));
    t.D(1, 3, 0, 2);
    t.SetCellNote(1, 1, 0, QStringLiteral("Type=x"));
    EXPECT_EQ(change.count(), 0);
    EXPECT_EQ(t.GetModified(), 1);
    t.SetModified(0);
    EXPECT_EQ(t.GetModified(), 0);
}

TEST(TCellCalls, SelectionWalkDeliversMergedBlocksOnceColumnByColumn) {
    TCell t;
    t.MergeCells(2, 2, 3, 3);
    QSignalSpy moved(&t, &TCell::OnSelChanged);
    // (3,3) lies in the merge from (2,2) to (3,3), so moving there selects the whole block and
    // OnSelChanged fires once.
    t.MoveToCell(3, 3);
    EXPECT_EQ(moved.count(), 1);
    int c1, r1, c2, r2;
    t.GetSelectRange(c1, r1, c2, r2);
    EXPECT_EQ(QList<int>({c1, r1, c2, r2}), QList<int>({2, 2, 3, 3}));
    t.SetSelectRange(1, 1, 2, 2); // touches the merge: grows over it
    QList<QPair<int, int>> seen;
    int c, r;
    // The walk returns 0 while it still delivers a cell and nonzero once it runs out. The
    // selection grown to 1,1..3,3 is walked column by column, and the merge is given once, by its
    // top-left cell (2,2). So (2,3), (3,2) and (3,3) never appear.
    for (int more = t.GetFirstSelectedCell(c, r); more == 0; more = t.GetNextSelectedCell(c, r))
        seen.append({c, r});
    const QList<QPair<int, int>> expected = {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {3, 1}};
    EXPECT_EQ(seen, expected);
    // Asking again after the end keeps answering nonzero.
    EXPECT_NE(t.GetNextSelectedCell(c, r), 0);
    // MoveToCell(-1, -1) leaves no current cell, and then the walk has no first cell.
    t.MoveToCell(-1, -1);
    EXPECT_EQ(t.GetCurrentCol(), -1);
    EXPECT_NE(t.GetFirstSelectedCell(c, r), 0);
    t.MoveToCell(2, 2);
    // GetCellRect gives pixel edges measured after the heading column and row, with one default
    // width or height for each column or row before the cell. For cell (2,2) that is one default
    // size in, and for its far edge it is two.
    t.GetCellRect(2, 2, c1, r1, c2, r2);
    EXPECT_EQ(QList<int>({c1, r1, c2, r2}),
              QList<int>({Sheet::HeadingColWidth + Sheet::DefaultColWidth, Sheet::HeadingRowHeight + Sheet::DefaultRowHeight,
                          Sheet::HeadingColWidth + 2 * Sheet::DefaultColWidth,
                          Sheet::HeadingRowHeight + 2 * Sheet::DefaultRowHeight}));
}

TEST(TCellCalls, RowsColumnsAndMergesMoveTogether) {
    TCell t;
    t.MergeCells(2, 3, 3, 5);
    t.S(2, 3, 0, QStringLiteral("m"));
    // The height set here and the break set after row 6 both move with their rows: after two rows
    // go in at 4, the height is read at row 6 and the break is held at 8.
    t.SetRowHeight(1, 50, 4, 0);
    t.SetRowPageBreak(6, 1);
    const int rows = t.GetRows(0);
    t.InsertRow(4, 2, 0); // inside the merge: it grows
    EXPECT_EQ(t.GetRows(0), rows + 2);
    int c1, r1, c2, r2;
    // The merge covered rows 3..5. Inserting two rows at 4 pushes its end to 7 while its start
    // stays, so any cell inside it, such as (3,7), reports 2,3..3,7.
    t.GetMergeRange(3, 7, c1, r1, c2, r2);
    EXPECT_EQ(QList<int>({c1, r1, c2, r2}), QList<int>({2, 3, 3, 7}));
    EXPECT_EQ(t.GetRowHeight(6, 0), 50);
    EXPECT_EQ(t.workbook().sheet(0)->rowBreaks(), std::set<int>({8}));
    t.DeleteRow(3, 4, 0); // takes the merge's first rows: its last row is left
    // Deleting rows 3..6 of the merge 3..7 leaves only row 7, which moves up to row 3.
    t.GetMergeRange(2, 3, c1, r1, c2, r2);
    EXPECT_EQ(QList<int>({c1, r1, c2, r2}), QList<int>({2, 3, 3, 3}));
    t.DeleteCol(3, 1, 0); // now one cell is left: no merge
    t.GetMergeRange(2, 3, c1, r1, c2, r2);
    // An unmerged cell reports itself as its own merge range.
    EXPECT_EQ(QList<int>({c1, r1, c2, r2}), QList<int>({2, 3, 2, 3}));
    t.InsertRow(t.GetRows(0), 3, 0); // index = count appends
    // rows + 2 - 4 + 3 = rows + 1.
    EXPECT_EQ(t.GetRows(0), rows + 1);
    t.InsertCol(t.GetCols(0), 1, 0);
    // DeleteCol removed one column earlier, so appending one column brings the count back to the
    // default.
    EXPECT_EQ(t.GetCols(0), Sheet::DefaultCols);
    t.DeleteCol(1, 999, 0); // clamped: the heading column stays
    // Only column 0 is left.
    EXPECT_EQ(t.GetCols(0), 1);
}

TEST(TCellCalls, SheetsInsertCopyDeleteAndLabels) {
    TCell t;
    t.S(1, 1, 0, QStringLiteral("first"));
    t.SetSheetLabel(0, QStringLiteral("甲"));
    // Inserting at index GetTotalSheets() appends the new sheet.
    t.InsertSheet(t.GetTotalSheets(), 1);
    EXPECT_EQ(t.GetTotalSheets(), 2);
    EXPECT_EQ(t.GetCurSheet(), 1); // the new sheet becomes current
    // The argument order is (target, source): sheet 0's cells go into the current sheet 1.
    t.CopySheet(t.GetCurSheet(), 0);
    EXPECT_EQ(t.GetCellString(1, 1, 1), QStringLiteral("first"));
    t.SetSheetLabel(1, t.GetSheetLabel(0) + QStringLiteral("克隆"));
    EXPECT_EQ(t.GetSheetLabel(1), QStringLiteral("甲克隆"));
    t.S(1, 1, 1, QStringLiteral("changed"));
    EXPECT_EQ(t.GetCellString(1, 1, 0), QStringLiteral("first")); // a copy, not a share
    // Two sheets go in before sheet 0, so the old sheet 0 with label 甲 becomes sheet 2.
    t.InsertSheet(0, 2);
    EXPECT_EQ(t.GetTotalSheets(), 4);
    EXPECT_EQ(t.GetSheetLabel(2), QStringLiteral("甲"));
    // Deleting the two inserted sheets brings 甲 back to index 0.
    t.DeleteSheet(0, 2);
    EXPECT_EQ(t.GetSheetLabel(0), QStringLiteral("甲"));
    t.DeleteSheet(0, 10); // the last sheet always stays
    EXPECT_EQ(t.GetTotalSheets(), 1);
    // The current sheet moves to the one sheet that remains.
    EXPECT_EQ(t.GetCurSheet(), 0);
}

TEST(TCellCalls, PalettesBordersAndGridLines) {
    TCell t;
    // With 0 FindColorIndex only looks up, and it answers -1 for a colour not in the palette. With
    // 1 it adds the colour, and a second call returns the same index. FindFontIndex below works
    // the same way for fonts.
    EXPECT_EQ(t.FindColorIndex(0x112233, 0), -1);
    const int red = t.FindColorIndex(0x0000FF, 1);
    EXPECT_EQ(t.FindColorIndex(0x0000FF, 1), red);
    EXPECT_EQ(t.GetColor(red), 0x0000FF);
    EXPECT_EQ(t.FindFontIndex(QStringLiteral("黑体"), 0), -1);
    const int hei = t.FindFontIndex(QStringLiteral("黑体"), 1);
    EXPECT_EQ(t.GetFontName(hei), QStringLiteral("黑体"));
    t.SetCellFont(1, 1, 0, 42); // not in the palette: ignored
    EXPECT_EQ(t.GetCellFont(1, 1, 0), -1);

    // Mode 1 outlines the block 2,2..3,3. Cell (2,2) gets style 4 on sides 0 and 1 but not on side
    // 2, which lies inside the block, and (3,3) gets it on side 3.
    t.DrawGridLine(2, 2, 3, 3, 1, 4, 0x0000FF); // outline of the block
    EXPECT_EQ(t.GetCellBorder(2, 2, 0, 0), 4);
    EXPECT_EQ(t.GetCellBorder(2, 2, 0, 1), 4);
    EXPECT_EQ(t.GetCellBorder(2, 2, 0, 2), 0);
    EXPECT_EQ(t.GetCellBorder(3, 3, 0, 3), 4);
    t.SetCellBorder(1, 2, 0, 2, 3); // right side of A2: the same line as the left of B2
    t.ClearGridLine(2, 2, 2, 2, 2); // clears the left line of B2 from both cells
    EXPECT_EQ(t.GetCellBorder(2, 2, 0, 0), 0);
    EXPECT_EQ(t.GetCellBorder(1, 2, 0, 2), 0);
    // Mode 6 sets the diagonal, which is read with GetCellDiagonal rather than GetCellBorder.
    t.DrawGridLine(2, 2, 3, 3, 6, 2, -1);
    EXPECT_EQ(t.GetCellDiagonal(3, 3, 0, 0), 2);
    t.ClearGridLine(2, 2, 3, 3, 6);
    EXPECT_EQ(t.GetCellDiagonal(3, 3, 0, 0), 0);
    // Drawing and then clearing with mode 0 leaves no line on any side of (3,2), a cell on the
    // block's edge.
    t.DrawGridLine(2, 2, 3, 3, 0, 2, -1);
    t.ClearGridLine(2, 2, 3, 3, 0);
    for (int side = 0; side < 4; ++side)
        EXPECT_EQ(t.GetCellBorder(3, 2, 0, side), 0);
}

TEST(TCellCalls, ClearAreaWithFlags23KeepsNotesFormatsAndBorders) {
    TestHome home;
    TCell t;
    // The first picture added gets index 0, which SetCellImage below relies on.
    const int pic = t.AddImage(CellFixture::writePicture(home.path(), QStringLiteral("p.png"), 4, 4, 0xFF, "PNG"));
    ASSERT_EQ(pic, 0);
    t.S(1, 1, 0, QStringLiteral("text"));
    t.D(2, 1, 0, 5);
    t.S(3, 1, 0, QStringLiteral("=B1"));
    t.SetCellNote(1, 1, 0, QStringLiteral("Type=a"));
    t.SetCellBorder(1, 1, 0, 3, 2);
    t.SetCellBackColor(1, 1, 0, t.FindColorIndex(0xFF, 1));
    t.SetCellImage(2, 1, 0, pic, 1, 1, 1);
    // Flags 23 clear text, numbers, formulas and the cell's picture, but keep the note, the border
    // and the background colour.
    t.ClearArea(1, 1, 3, 1, 23);
    EXPECT_EQ(t.GetCellString(1, 1, 0), QString());
    EXPECT_EQ(t.GetCellString(2, 1, 0), QString());
    EXPECT_EQ(t.GetFormula(3, 1, 0), QString());
    EXPECT_EQ(t.GetCellImageIndex(2, 1, 0), -1);
    EXPECT_EQ(t.GetCellNote(1, 1, 0), QStringLiteral("Type=a"));
    EXPECT_EQ(t.GetCellBorder(1, 1, 0, 3), 2);
    EXPECT_NE(t.GetCellBackColor(1, 1, 0), -1);
}

TEST(TCellCalls, FillCopiesAndContinuesSeries) {
    TCell t;
    t.D(1, 1, 0, 2);
    t.D(1, 2, 0, 5);
    t.S(2, 1, 0, QStringLiteral("=A1*10"));
    // Flag 32 continues the step of the first two values, 5 - 2 = 3, down to row 5.
    t.Fill(1, 1, 1, 5, 32); // 2, 5, 8, 11, 14
    EXPECT_EQ(t.GetCellString(1, 5, 0), QStringLiteral("14"));
    t.Fill(2, 1, 2, 3, 1); // the formula moves down with its references
    EXPECT_EQ(t.GetFormula(2, 3, 0), QStringLiteral("=A3*10"));
    // A3 holds 8 after the series fill, so =A3*10 gives 80.
    EXPECT_EQ(t.GetCellString(2, 3, 0), QStringLiteral("80"));
    t.D(3, 1, 0, 3);
    t.D(4, 1, 0, 6);
    // Flag 64 continues the ratio of the first two values, 6 / 3 = 2, giving 12 in column 5 and 24
    // in column 6.
    t.Fill(3, 1, 6, 1, 64); // along a single row: 3, 6, 12, 24
    EXPECT_EQ(t.GetCellString(6, 1, 0), QStringLiteral("24"));
}

TEST(TCellCalls, FormattedCopyAndPasteCarryFormatsMergesAndMoveFormulas) {
    TCell a, b;
    a.S(1, 1, 0, QStringLiteral("标题"));
    a.MergeCells(1, 1, 2, 1);
    a.SetCellBackColor(1, 1, 0, a.FindColorIndex(0x00FFFF, 1));
    a.D(1, 2, 0, 4);
    a.S(2, 2, 0, QStringLiteral("=A2+1"));
    // What CopyRange takes from a reaches b.Paste, even though b never copied anything.
    a.CopyRange(1, 1, 2, 2);
    // An unrelated colour is added to b first so its palette differs from a's. The check below
    // then compares the pasted background by colour value, which would catch an index carried over
    // unchanged.
    b.FindColorIndex(0x123456, 1);
    b.Paste(3, 4, 0, 1, 0);
    EXPECT_EQ(b.GetCellString(3, 4, 0), QStringLiteral("标题"));
    EXPECT_EQ(b.GetColor(b.GetCellBackColor(3, 4, 0)), 0x00FFFF);
    int c1, r1, c2, r2;
    // The merge A1:B1 lands at C4:D4, and any cell inside it, such as (4,4), reports that range.
    b.GetMergeRange(4, 4, c1, r1, c2, r2);
    EXPECT_EQ(QList<int>({c1, r1, c2, r2}), QList<int>({3, 4, 4, 4}));
    // The formula =A2+1 moves two columns right and three rows down to D5, so it becomes =C5+1 and
    // gives 4 + 1 = 5 from the pasted value in C5.
    EXPECT_EQ(b.GetFormula(4, 5, 0), QStringLiteral("=C5+1"));
    EXPECT_EQ(b.GetCellString(4, 5, 0), QStringLiteral("5"));
}

TEST(TCellCalls, PicturesAreKeptInTheWorkbook) {
    TestHome home;
    TCell t;
    const QString png = CellFixture::writePicture(home.path(), QStringLiteral("a.png"), 6, 4, 0xFF0000, "PNG");
    const QString bmp = CellFixture::writePicture(home.path(), QStringLiteral("b.bmp"), 3, 3, 0x00FF00, "BMP");
    EXPECT_EQ(t.AddImage(png), 0);
    EXPECT_EQ(t.AddImage(png), 1); // a new entry each call
    // A file that cannot be read gives -1.
    EXPECT_EQ(t.AddImage(home.file(QStringLiteral("missing.png"))), -1);
    t.SetCellImage(2, 2, 0, 1, 1, 1, 1);
    EXPECT_EQ(t.GetCellImageIndex(2, 2, 0), 1);
    // UpdateImage answers 1 when it replaces an existing entry and 0 for an index with no entry.
    // The replaced entry takes the BMP's 3 x 3 size.
    EXPECT_EQ(t.UpdateImage(1, bmp), 1);
    EXPECT_EQ(t.workbook().pictures()[1].picture().naturalSize(), QSizeF(3, 3));
    EXPECT_EQ(t.UpdateImage(5, bmp), 0);
    QFile::remove(bmp); // the workbook keeps its own copy
    EXPECT_FALSE(t.workbook().pictures()[1].data().isEmpty());
    // Index -1 takes the picture off the cell.
    t.SetCellImage(2, 2, 0, -1, 0, 0, 0);
    EXPECT_EQ(t.GetCellImageIndex(2, 2, 0), -1);
}

TEST(TCellCalls, RowBestHeightGrowsWithWrappedText) {
    TCell t;
    const int empty = t.GetRowBestHeight(2);
    EXPECT_GT(empty, 8);
    t.S(1, 2, 0, QStringLiteral("一行\r\n二行\r\n三行"));
    // Three lines separated by CR LF need more than twice the height of an empty row, and so does
    // one character at font size 30.
    EXPECT_GT(t.GetRowBestHeight(2), 2 * empty);
    t.SetCellFontSize(1, 3, 0, 30);
    t.S(1, 3, 0, QStringLiteral("大"));
    EXPECT_GT(t.GetRowBestHeight(3), empty * 2);
}
