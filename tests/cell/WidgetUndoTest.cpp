// Undo and redo of a person's edits and of the program's calls, one step per
// handled event; formatted copy and paste inside the component.
#include "CellFixture.h"
#include "CellUndoStack.h"
#include "TestHome.h"
#include "WidgetFixture.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace WidgetFixture;

namespace {

// Lets the event loop run once, which ends the step the calls so far made.
void nextEvent() { QCoreApplication::processEvents(); }

} // namespace

TEST(WidgetUndo, PersonsEditsUndoAndRedoOneByOne) {
    auto t = shownCell();
    t->EnableUndo(1);
    // With this direction Return moves the current cell one row down, so "b" lands in 2,3 under
    // "a".
    t->SetCurCellMoveDir(2);
    t->S(2, 2, 0, QStringLiteral("was"));
    // Ending the step here keeps the program's write apart from the typing that follows.
    nextEvent();
    t->MoveToCell(2, 2);
    EXPECT_EQ(t->GetUndoState(), 1); // the program's write
    type(*t, QStringLiteral("a"));
    key(*t, Qt::Key_Return);
    type(*t, QStringLiteral("b"));
    key(*t, Qt::Key_Return);
    nextEvent();
    EXPECT_EQ(t->GetCellString(2, 2, 0), QStringLiteral("a"));
    EXPECT_EQ(t->GetCellString(2, 3, 0), QStringLiteral("b"));
    EXPECT_EQ(t->GetRedoState(), 0);

    // Each Return made its own step, so one Undo takes back "b" only.
    t->Undo();
    EXPECT_EQ(t->GetCellString(2, 3, 0), QString());
    EXPECT_EQ(t->GetCellString(2, 2, 0), QStringLiteral("a"));
    EXPECT_EQ(t->GetRedoState(), 1);
    t->Undo();
    EXPECT_EQ(t->GetCellString(2, 2, 0), QStringLiteral("was"));
    // Redo replays just the step undone last, so "b" stays away.
    t->Redo();
    EXPECT_EQ(t->GetCellString(2, 2, 0), QStringLiteral("a"));
    EXPECT_EQ(t->GetCellString(2, 3, 0), QString());

    // A new change ends what could be redone.
    t->MoveToCell(4, 4);
    type(*t, QStringLiteral("c"));
    key(*t, Qt::Key_Return);
    EXPECT_EQ(t->GetRedoState(), 0);
    // Nothing is left to redo, so 2,3 stays empty.
    t->Redo();
    EXPECT_EQ(t->GetCellString(2, 3, 0), QString());

    // Delete over a block undoes as one step.
    t->MoveToCell(2, 2);
    // The block 2,2-2,3 is cleared by one key, and a single Undo brings "a" back.
    key(*t, Qt::Key_Down, Qt::ShiftModifier);
    key(*t, Qt::Key_Delete);
    EXPECT_EQ(t->GetCellString(2, 2, 0), QString());
    t->Undo();
    EXPECT_EQ(t->GetCellString(2, 2, 0), QStringLiteral("a"));
    t->MoveToCell(4, 4);

    // Undo while editing takes back the typing only.
    type(*t, QStringLiteral("d"));
    ASSERT_TRUE(t->isEditing());
    t->Undo();
    // The editor closes and the cell keeps "c", the value committed before the typing began.
    EXPECT_FALSE(t->isEditing());
    EXPECT_EQ(t->GetCellString(4, 4, 0), QStringLiteral("c"));
}

TEST(WidgetUndo, TheCallsOfOneEventUndoTogether) {
    auto t = shownCell();
    t->EnableUndo(1);
    EventLog log(*t);
    // The host writes notes and colours while it handles the edit: they
    // belong to the edit's step.
    QObject::connect(t.get(), &TCell::OnEditFinish, t.get(), [&](QString &, int &) {
        t->SetCellNote(3, 3, 0, QStringLiteral("qualified=true"));
        t->SetCellNote(5, 5, 0, QStringLiteral("max=[15]"));
    });
    t->MoveToCell(3, 3);
    type(*t, QStringLiteral("12"));
    key(*t, Qt::Key_Return);
    // This closes the step that holds the typed value and both notes written by the handler.
    nextEvent();

    // A format command of the host over a block: many calls, one step.
    const int red = t->FindColorIndex(0x0000FF, 1);
    for (int c = 1; c <= 3; ++c)
        for (int r = 1; r <= 3; ++r) {
            t->SetCellFontStyle(c, r, 0, 2);
            t->SetCellBackColor(c, r, 0, red);
        }
    t->MergeCells(1, 5, 2, 6);
    t->SetRowHeight(1, 44, 5, 0);
    // Eighteen cell calls, a merge and a row height all fall before this event ends, so they form
    // one step.
    nextEvent();

    t->Undo();
    for (int c = 1; c <= 3; ++c)
        for (int r = 1; r <= 3; ++r) {
            EXPECT_EQ(t->GetCellFontStyle(c, r, 0), 0);
            EXPECT_EQ(t->GetCellBackColor(c, r, 0), -1);
        }
    int c1, r1, c2, r2;
    t->GetMergeRange(1, 5, c1, r1, c2, r2);
    // GetMergeRange on a cell that is not merged gives back the cell itself, here 1,5,1,5.
    EXPECT_EQ(QList<int>({c1, r1, c2, r2}), QList<int>({1, 5, 1, 5}));
    EXPECT_EQ(t->GetRowHeight(5, 0), Sheet::DefaultRowHeight);
    EXPECT_EQ(t->GetCellString(3, 3, 0), QStringLiteral("12")); // the step before is untouched

    t->Undo();
    EXPECT_EQ(t->GetCellString(3, 3, 0), QString());
    EXPECT_EQ(t->GetCellNote(3, 3, 0), QString());
    EXPECT_EQ(t->GetCellNote(5, 5, 0), QString());
    // The undo state is 0 because the history began empty when it was enabled and both steps are
    // now taken back.
    EXPECT_EQ(t->GetUndoState(), 0);

    // Two redos replay both steps in order.
    t->Redo();
    t->Redo();
    EXPECT_EQ(t->GetCellNote(5, 5, 0), QStringLiteral("max=[15]"));
    EXPECT_EQ(t->GetCellBackColor(2, 2, 0), red);
    t->GetMergeRange(1, 5, c1, r1, c2, r2);
    EXPECT_EQ(QList<int>({c1, r1, c2, r2}), QList<int>({1, 5, 2, 6}));
    EXPECT_EQ(t->GetRowHeight(5, 0), 44);
}

TEST(WidgetUndo, RowsAndColumnsComeBackWithTheirCells) {
    TCell t;
    t.EnableUndo(1);
    t.S(2, 3, 0, QStringLiteral("row3"));
    t.S(2, 6, 0, QStringLiteral("=B3&\"!\""));
    t.MergeCells(3, 3, 4, 4);
    t.SetScreenScale(0, 1.25);
    nextEvent();
    // Only the size of these bytes is compared after the Undo.
    const QByteArray before = CellFixture::modelBytes(t);
    // Worked through: deleting row 4 moves B6 to B5 and cuts the merge to 3,3-4,3. Inserting 3
    // columns at column 2 then moves the formula to E5, which now refers to E3, and moves the
    // merge to 6,3-7,3. Both calls fall in one step.
    t.DeleteRow(4, 1, 0);
    t.InsertCol(2, 3, 0);
    EXPECT_EQ(t.GetFormula(5, 5, 0), QStringLiteral("=E3&\"!\""));
    t.MoveToCell(9, t.GetRows(0) - 1);
    nextEvent();
    t.SetScreenScale(0, 2.0); // display settings are not part of the history
    t.Undo();
    EXPECT_EQ(CellFixture::modelBytes(t).size(), before.size());
    EXPECT_EQ(t.GetCellString(2, 6, 0), QStringLiteral("row3!"));
    EXPECT_EQ(t.GetScreenScale(0), 2.0);
    int c1, r1, c2, r2;
    t.GetMergeRange(4, 4, c1, r1, c2, r2);
    EXPECT_EQ(QList<int>({c1, r1, c2, r2}), QList<int>({3, 3, 4, 4}));
    EXPECT_LT(t.GetCurrentCol(), t.GetCols(0)); // the current cell still exists
    EXPECT_LT(t.GetCurrentRow(), t.GetRows(0));
    t.Redo();
    EXPECT_EQ(t.GetFormula(5, 5, 0), QStringLiteral("=E3&\"!\""));
    t.GetMergeRange(6, 3, c1, r1, c2, r2);
    EXPECT_EQ(QList<int>({c1, r1, c2, r2}), QList<int>({6, 3, 7, 3}));
}

TEST(WidgetUndo, HistoryIsOffUntilEnabledAndClearedByOpeningAndSheetChanges) {
    TestHome home;
    TCell t;
    t.S(1, 1, 0, QStringLiteral("a"));
    EXPECT_EQ(t.GetUndoState(), 0); // off by default
    t.EnableUndo(1);
    t.S(1, 1, 0, QStringLiteral("b"));
    EXPECT_EQ(t.GetUndoState(), 1);
    const QString path = home.file(QStringLiteral("u.cll"));
    ASSERT_GT(t.SaveFile(path, 0), 0);
    // Opening a file clears the history.
    ASSERT_EQ(t.OpenFile(path, QString()), 1);
    EXPECT_EQ(t.GetUndoState(), 0);
    t.Undo(); // nothing to take back
    EXPECT_EQ(t.GetCellString(1, 1, 0), QStringLiteral("b"));

    t.S(1, 1, 0, QStringLiteral("c"));
    nextEvent();
    t.InsertSheet(1, 1);
    EXPECT_EQ(t.GetUndoState(), 0);
    t.S(1, 1, 1, QStringLiteral("d"));
    nextEvent();
    // Deleting a sheet clears the history as well.
    t.DeleteSheet(0, 1);
    EXPECT_EQ(t.GetUndoState(), 0);

    t.S(1, 1, 0, QStringLiteral("e"));
    // Turning history off clears it. "f" is written while history is off, so it is never recorded
    // and re-enabling starts empty.
    t.EnableUndo(0);
    EXPECT_EQ(t.GetUndoState(), 0);
    t.S(1, 1, 0, QStringLiteral("f"));
    t.EnableUndo(1);
    EXPECT_EQ(t.GetUndoState(), 0);
}

TEST(WidgetUndo, StackKeepsAHundredStepsAndGivesUpOnHugeSheets) {
    Workbook book;
    CellUndoStack stack;
    stack.setEnabled(true);
    // Each step records the cell before writing i, so step i holds the text of step i-1 and step 0
    // holds an empty cell.
    for (int i = 0; i < CellUndoStack::MaxSteps + 20; ++i) {
        stack.recordCell(book, 0, 1, 1);
        book.setCellText(0, 1, 1, QString::number(i));
        stack.closeStep();
    }
    int undone = 0;
    while (stack.undo(book) >= 0)
        ++undone;
    // Only MaxSteps steps are kept, and the 20 oldest are dropped. Undoing every kept step
    // restores what step 20 recorded, which is "19".
    EXPECT_EQ(undone, CellUndoStack::MaxSteps);
    EXPECT_EQ(book.displayText(0, 1, 1), QStringLiteral("19"));

    // A snapshot larger than the limit: nothing of the history is left, and
    // the rest of that step records nothing.
    ASSERT_TRUE(book.sheet(0)->resize(1024, 2048));
    stack.recordCell(book, 0, 2, 2);
    stack.closeStep();
    // The snapshot of the resized sheet is over the limit, so the whole history is dropped. The
    // recordCell that follows in the same step records nothing.
    stack.recordSheet(book, 0);
    stack.recordCell(book, 0, 3, 3);
    EXPECT_FALSE(stack.canUndo());
    stack.closeStep();
    // After closeStep, recording works again.
    stack.recordCell(book, 0, 3, 3);
    EXPECT_TRUE(stack.canUndo());
}

TEST(WidgetUndo, FormattedCopyAndPasteCarryLookAndUndoAsOne) {
    TestHome home;
    auto a = shownCell();
    auto b = shownCell();
    a->S(1, 1, 0, QStringLiteral("标题"));
    a->MergeCells(1, 1, 2, 1);
    a->SetCellFontStyle(1, 1, 0, 2 | 4);
    a->SetCellAlign(1, 1, 0, 4 | 32);
    a->SetCellBorder(1, 2, 0, 3, 4);
    a->SetCellInput(2, 2, 0, 5);
    a->SetCellNote(2, 2, 0, QStringLiteral("Type=工程名称"));
    a->SetDroplistCell(1, 2, 0, QStringLiteral("甲\r\n乙"), 0);
    const int pic = a->AddImage(CellFixture::writePicture(home.path(), QStringLiteral("p.png"), 4, 4, 0xFF, "PNG"));
    a->SetCellImage(2, 2, 0, pic, 1, 2, 2);
    a->CopyRange(1, 1, 2, 2);

    b->EnableUndo(1);
    b->S(5, 5, 0, QStringLiteral("under"));
    // Ending the step here keeps "under" out of the paste's step.
    nextEvent();
    b->Paste(5, 5, 0, 1, 0);
    // The block from 1,1 lands at 5,5, so every cell moves 4 columns and 4 rows. 1,2 becomes 5,6,
    // 2,2 becomes 6,6, and the merge 1,1-2,1 becomes 5,5-6,5.
    EXPECT_EQ(b->GetCellString(5, 5, 0), QStringLiteral("标题"));
    EXPECT_EQ(b->GetCellFontStyle(5, 5, 0), 2 | 4);
    EXPECT_EQ(b->GetCellAlign(5, 5, 0), 4 | 32);
    EXPECT_EQ(b->GetCellBorder(5, 6, 0, 3), 4);
    EXPECT_EQ(b->GetCellInput(6, 6, 0), 5);
    EXPECT_EQ(b->GetCellNote(6, 6, 0), QStringLiteral("Type=工程名称"));
    EXPECT_EQ(b->GetDroplistCellItemString(5, 6, 0), QStringLiteral("甲\r\n乙"));
    EXPECT_GE(b->GetCellImageIndex(6, 6, 0), 0);
    int c1, r1, c2, r2;
    b->GetMergeRange(6, 5, c1, r1, c2, r2);
    EXPECT_EQ(QList<int>({c1, r1, c2, r2}), QList<int>({5, 5, 6, 5}));

    // One Undo takes back the text, the look, the input kind, the picture and the merge together.
    b->Undo();
    EXPECT_EQ(b->GetCellString(5, 5, 0), QStringLiteral("under"));
    EXPECT_EQ(b->GetCellFontStyle(5, 5, 0), 0);
    EXPECT_EQ(b->GetCellInput(6, 6, 0), 1);
    EXPECT_EQ(b->GetCellImageIndex(6, 6, 0), -1);
    b->GetMergeRange(6, 5, c1, r1, c2, r2);
    EXPECT_EQ(QList<int>({c1, r1, c2, r2}), QList<int>({6, 5, 6, 5}));

    // Values only: the text comes, the look stays.
    b->Paste(5, 5, 1, 0, 0);
    EXPECT_EQ(b->GetCellString(5, 5, 0), QStringLiteral("标题"));
    EXPECT_EQ(b->GetCellFontStyle(5, 5, 0), 0);
}
