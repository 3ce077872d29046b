// Editing in the widget by keys and mouse: the order and the arguments of
// the events for typing, committing, cancelling, deleting, drop-down picks,
// check boxes and moves, and what the host's answers do.
#include "CellDropList.h"
#include "CellEditor.h"
#include "WidgetFixture.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

using namespace WidgetFixture;

namespace {

// Each test starts with (2,2) current and holding "old", move direction 2 (down, as the cases
// below show) and an empty event log. The log therefore holds only what the test itself causes.
class WidgetEdit : public ::testing::Test {
protected:
    // log is built from *t, so t must be initialised first; members initialise in declaration
    // order, and t is declared before log.
    WidgetEdit() : t(shownCell()), log(*t) {
        t->SetCurCellMoveDir(2);
        t->S(2, 2, 0, QStringLiteral("old"));
        t->MoveToCell(2, 2);
        // Clearing here keeps the events from the setup's S and MoveToCell out of every test's
        // expected list.
        log.clear();
    }
    std::unique_ptr<TCell> t;
    EventLog log;
};

} // namespace

TEST_F(WidgetEdit, TypingThenEnterAsksEditsStoresAndMoves) {
    // Typing on the current cell asks the host with AllowEdit and opens the editor. The text is
    // not stored until a commit key.
    type(*t, QStringLiteral("42"));
    EXPECT_TRUE(t->isEditing());
    EXPECT_EQ(log.lines, QStringList({QStringLiteral("AllowEdit 2,2")}));
    EXPECT_EQ(t->GetCellString(2, 2, 0), QStringLiteral("old")); // not stored while typing
    key(*t, Qt::Key_Return);
    EXPECT_FALSE(t->isEditing());
    // On Return the order is EditFinish with the typed text, then Change with the stored text,
    // then the move from 2,2 to 2,3.
    EXPECT_EQ(log.lines, QStringList({QStringLiteral("AllowEdit 2,2"), QStringLiteral("EditFinish '42'"),
                                      QStringLiteral("Change 2,2 '42'"), QStringLiteral("Sel 2,2>2,3")}));
    EXPECT_EQ(t->GetCellString(2, 2, 0), QStringLiteral("42"));
}

TEST_F(WidgetEdit, CommitKeysMoveAsCurCellMoveDirSays) {
    // Each case gives the move direction, the commit key with its modifiers, and where the current
    // cell must land from (2,2). Directions 1, 2, 3 and 4 move right, down, left and up, and 0
    // stays put. Shift+Return goes the opposite way, Enter with KeypadModifier acts like Return,
    // and Tab, Backtab, Right and Up (tried with direction 2) move by themselves.
    const struct {
        int dir;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int col, row;
    } cases[] = {
        {2, Qt::Key_Return, Qt::NoModifier, 2, 3},   {2, Qt::Key_Enter, Qt::KeypadModifier, 2, 3},
        {2, Qt::Key_Return, Qt::ShiftModifier, 2, 1}, {1, Qt::Key_Return, Qt::NoModifier, 3, 2},
        {3, Qt::Key_Return, Qt::NoModifier, 1, 2},   {4, Qt::Key_Return, Qt::NoModifier, 2, 1},
        {0, Qt::Key_Return, Qt::NoModifier, 2, 2},   {2, Qt::Key_Tab, Qt::NoModifier, 3, 2},
        {2, Qt::Key_Backtab, Qt::ShiftModifier, 1, 2}, {2, Qt::Key_Right, Qt::NoModifier, 3, 2},
        {2, Qt::Key_Up, Qt::NoModifier, 2, 1},
    };
    for (const auto &c : cases) {
        t->MoveToCell(2, 2);
        t->SetCurCellMoveDir(c.dir);
        type(*t, QStringLiteral("x"));
        key(*t, c.key, c.mods);
        EXPECT_FALSE(t->isEditing()) << c.dir << " " << c.key;
        EXPECT_EQ(t->GetCellString(2, 2, 0), QStringLiteral("x"));
        EXPECT_EQ(t->GetCurrentCol(), c.col) << c.dir << " " << c.key;
        EXPECT_EQ(t->GetCurrentRow(), c.row) << c.dir << " " << c.key;
        // Without an editor the same keys only move.
        t->MoveToCell(2, 2);
        key(*t, c.key, c.mods);
        EXPECT_EQ(t->GetCurrentCol(), c.col) << "no edit " << c.dir << " " << c.key;
        EXPECT_EQ(t->GetCurrentRow(), c.row) << "no edit " << c.dir << " " << c.key;
        t->S(2, 2, 0, QStringLiteral("old"));
    }
}

TEST_F(WidgetEdit, EscapeCancelsWithoutAnEvent) {
    type(*t, QStringLiteral("new"));
    key(*t, Qt::Key_Escape);
    EXPECT_FALSE(t->isEditing());
    // Escape sends nothing after AllowEdit: no EditFinish, no Change and no move.
    EXPECT_EQ(log.lines, QStringList({QStringLiteral("AllowEdit 2,2")}));
    EXPECT_EQ(t->GetCellString(2, 2, 0), QStringLiteral("old"));
    EXPECT_EQ(t->GetCurrentRow(), 2);
}

TEST_F(WidgetEdit, HostAnswersDecide) {
    // A host that refuses the editor: no editor, the key does nothing else.
    log.allowEdit = 0;
    // With allowEdit 0 both the typing and F2 ask the host and are refused, so AllowEdit appears
    // twice and nothing else does.
    type(*t, QStringLiteral("a"));
    key(*t, Qt::Key_F2);
    EXPECT_FALSE(t->isEditing());
    EXPECT_EQ(log.lines, QStringList({QStringLiteral("AllowEdit 2,2"), QStringLiteral("AllowEdit 2,2")}));

    // A host that refuses the text: the old text stays and so does the current cell.
    log.allowEdit = 1;
    log.editFinishApprove = 0;
    log.clear();
    type(*t, QStringLiteral("999"));
    key(*t, Qt::Key_Return);
    EXPECT_FALSE(t->isEditing());
    EXPECT_EQ(log.lines, QStringList({QStringLiteral("AllowEdit 2,2"), QStringLiteral("EditFinish '999'")}));
    EXPECT_EQ(t->GetCellString(2, 2, 0), QStringLiteral("old"));
    EXPECT_EQ(t->GetCurrentRow(), 2);

    // A host that rewrites the text: what it leaves is stored and reported.
    log.editFinishApprove = 1;
    // The host's rewrite replaces the typed text, and the Change event carries the rewritten text,
    // CR LF included.
    log.rewrite = [](const QString &s) { return QStringLiteral("+\r\n") + s; };
    log.clear();
    type(*t, QStringLiteral("5"));
    key(*t, Qt::Key_Return);
    EXPECT_EQ(t->GetCellString(2, 2, 0), QStringLiteral("+\r\n5"));
    EXPECT_EQ(log.only({QStringLiteral("Change")}), QStringList({QStringLiteral("Change 2,2 '+\r\n5'")}));

    // A host that puts the old text back (a read-only cell): nothing changed, no OnChangeCell.
    log.rewrite = [this](const QString &) { return t->GetCellString(2, 3, 0); };
    // The previous commit moved the current cell to (2,3), so this edit lands there. The rewrite
    // reads "fixed" back at commit time, so nothing changes: Change is left out but the move still
    // comes.
    t->S(2, 3, 0, QStringLiteral("fixed"));
    log.clear();
    type(*t, QStringLiteral("z"));
    key(*t, Qt::Key_Return);
    EXPECT_EQ(t->GetCellString(2, 3, 0), QStringLiteral("fixed"));
    EXPECT_EQ(log.lines, QStringList({QStringLiteral("AllowEdit 2,3"), QStringLiteral("EditFinish 'z'"),
                                      QStringLiteral("Sel 2,3>2,4")}));
}

TEST_F(WidgetEdit, F2AndDoubleClickEditTheCellsTextAndKeepTheArrows) {
    key(*t, Qt::Key_F2);
    ASSERT_TRUE(t->isEditing());
    // F2 fills the CellEditor child with the cell's text and puts the caret at the end.
    auto *editor = t->findChild<CellEditor *>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("old"));
    key(*t, Qt::Key_Left); // moves the caret, not the cell
    EXPECT_TRUE(t->isEditing());
    type(*t, QStringLiteral("X"));
    key(*t, Qt::Key_Return);
    // Left put the caret between l and d, so X goes in there.
    EXPECT_EQ(t->GetCellString(2, 2, 0), QStringLiteral("olXd"));

    // Unchanged text: the edit closes without OnEditFinish, the move still comes.
    doubleClick(*t, 2, 2);
    ASSERT_TRUE(t->isEditing());
    log.clear();
    key(*t, Qt::Key_Return);
    // Only the move is logged; there is no EditFinish and no Change.
    EXPECT_EQ(log.lines, QStringList({QStringLiteral("Sel 2,2>2,3")}));

    // A formula is edited as its formula.
    t->S(3, 3, 0, QStringLiteral("=1+2"));
    t->MoveToCell(3, 3);
    // F2 on a formula cell shows the formula, while GetCellString gives its value 3. Escape leaves
    // both as they were.
    key(*t, Qt::Key_F2);
    EXPECT_EQ(t->findChild<CellEditor *>()->toPlainText(), QStringLiteral("=1+2"));
    key(*t, Qt::Key_Escape);
    EXPECT_EQ(t->GetCellString(3, 3, 0), QStringLiteral("3"));
}

TEST_F(WidgetEdit, MultiLineTextKeepsItsLinesAsCrLf) {
    type(*t, QStringLiteral("a"));
    // Alt+Return and Ctrl+Return break the line inside the editor rather than committing.
    key(*t, Qt::Key_Return, Qt::AltModifier);
    type(*t, QStringLiteral("b"));
    key(*t, Qt::Key_Return, Qt::ControlModifier);
    type(*t, QStringLiteral("c"));
    EXPECT_TRUE(t->isEditing());
    key(*t, Qt::Key_Return);
    EXPECT_EQ(t->GetCellString(2, 2, 0), QStringLiteral("a\r\nb\r\nc"));
    t->MoveToCell(2, 2);
    key(*t, Qt::Key_F2);
    // Stored lines are joined with CR LF, but the editor shows them with plain LF. A commit turns
    // them back into CR LF, so an edit round trip keeps the text unchanged.
    EXPECT_EQ(t->findChild<CellEditor *>()->toPlainText(), QStringLiteral("a\nb\nc"));
    key(*t, Qt::Key_Return);
    EXPECT_EQ(t->GetCellString(2, 2, 0), QStringLiteral("a\r\nb\r\nc"));
}

TEST_F(WidgetEdit, ClickElsewhereCommitsBeforeMoving) {
    type(*t, QStringLiteral("7"));
    click(*t, 4, 5);
    EXPECT_FALSE(t->isEditing());
    // A click elsewhere first commits (EditFinish, Change), then moves, then reports LClick twice
    // for the clicked cell, with 0 and then 1.
    EXPECT_EQ(log.lines, QStringList({QStringLiteral("AllowEdit 2,2"), QStringLiteral("EditFinish '7'"),
                                      QStringLiteral("Change 2,2 '7'"), QStringLiteral("Sel 2,2>4,5"),
                                      QStringLiteral("LClick 4,5 0"), QStringLiteral("LClick 4,5 1")}));
    // SaveEdit commits without moving.
    type(*t, QStringLiteral("8"));
    // The edit commits at (4,5), where the click left the current cell.
    t->SaveEdit();
    EXPECT_FALSE(t->isEditing());
    EXPECT_EQ(t->GetCellString(4, 5, 0), QStringLiteral("8"));
    EXPECT_EQ(t->GetCurrentCol(), 4);
    EXPECT_EQ(t->GetCurrentRow(), 5);
}

TEST_F(WidgetEdit, InputMethodTextStartsAnEdit) {
    // An input method's commit string starts an edit just as typed keys do, with the composed text
    // already in the editor.
    QInputMethodEvent compose;
    compose.setCommitString(QStringLiteral("合格"));
    QCoreApplication::sendEvent(t.get(), &compose);
    ASSERT_TRUE(t->isEditing());
    EXPECT_EQ(t->findChild<CellEditor *>()->toPlainText(), QStringLiteral("合格"));
    key(*t, Qt::Key_Return);
    EXPECT_EQ(t->GetCellString(2, 2, 0), QStringLiteral("合格"));
    EXPECT_EQ(log.only({QStringLiteral("Change")}), QStringList({QStringLiteral("Change 2,2 '合格'")}));
}

TEST_F(WidgetEdit, DeleteAsksThenClearsTheSelectedCells) {
    t->S(3, 2, 0, QStringLiteral("b"));
    t->D(2, 3, 0, 4);
    t->SetCellBackColor(3, 3, 0, t->FindColorIndex(0xFF, 1));
    click(*t, 2, 2);
    // Shift+click extends the selection from (2,2) to (3,3).
    click(*t, 3, 3, Qt::ShiftModifier);
    log.clear();
    log.allowDelete = 0;
    // AllowDel is asked once, with the current cell 2,2. A refusal stops the whole delete.
    key(*t, Qt::Key_Delete);
    EXPECT_EQ(log.lines, QStringList({QStringLiteral("AllowDel 2,2")}));
    EXPECT_EQ(t->GetCellString(3, 2, 0), QStringLiteral("b"));

    log.allowDelete = 1;
    log.clear();
    key(*t, Qt::Key_Delete);
    // Column by column, the cells that held something.
    EXPECT_EQ(log.lines, QStringList({QStringLiteral("AllowDel 2,2"), QStringLiteral("Change 2,2 ''"),
                                      QStringLiteral("Change 2,3 ''"), QStringLiteral("Change 3,2 ''")}));
    // (3,3) held only a background colour, so it got no Change event and keeps its colour: delete
    // clears text, not formats.
    for (int c = 2; c <= 3; ++c)
        for (int r = 2; r <= 3; ++r)
            EXPECT_EQ(t->GetCellString(c, r, 0), QString()) << c << "," << r;
    EXPECT_NE(t->GetCellBackColor(3, 3, 0), -1); // formats stay
}

TEST_F(WidgetEdit, DropDownCellsOfferTheirItemsAndAcceptTyping) {
    // The items come as one string separated by CR LF, giving three entries.
    t->SetDroplistCell(3, 4, 0, QStringLiteral("合格\r\n不合格\r\n/"), 0);
    t->MoveToCell(3, 4);
    log.clear();
    // Alt+Down asks AllowEdit and then opens the CellDropList.
    key(*t, Qt::Key_Down, Qt::AltModifier);
    auto *list = t->findChild<CellDropList *>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("不合格"));
    // A click on item 1 stores its text, closes the list, and reports Change before DropSelected.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(1)).center());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(t->GetCellString(3, 4, 0), QStringLiteral("不合格"));
    EXPECT_EQ(log.lines, QStringList({QStringLiteral("AllowEdit 3,4"), QStringLiteral("Change 3,4 '不合格'"),
                                      QStringLiteral("DropSelected 3,4")}));

    // The same item again: stored already, only the pick is reported. By keys this time.
    log.clear();
    // F4 opens the list with the stored item already current, so Return picks the same item: no
    // Change, only AllowEdit and DropSelected.
    key(*t, Qt::Key_F4);
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->currentRow(), 1);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(log.lines, QStringList({QStringLiteral("AllowEdit 3,4"), QStringLiteral("DropSelected 3,4")}));

    // A click on the marker at the cell's right end opens the list too; Escape closes it.
    int left, top, right, bottom;
    t->GetCellRect(3, 4, left, top, right, bottom);
    // right - 4 is a point four pixels in from the cell's right edge, on the marker.
    clickAt(*t, QPoint(right - 4, (top + bottom) / 2));
    ASSERT_TRUE(list->isVisible());
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());

    // Typed text is accepted like in any cell.
    log.clear();
    type(*t, QStringLiteral("ok"));
    key(*t, Qt::Key_Return);
    EXPECT_EQ(t->GetCellString(3, 4, 0), QStringLiteral("ok"));
    EXPECT_EQ(log.only({QStringLiteral("EditFinish"), QStringLiteral("Change")}),
              QStringList({QStringLiteral("EditFinish 'ok'"), QStringLiteral("Change 3,4 'ok'")}));

    // A host that refuses the edit gets no list.
    log.allowEdit = 0;
    t->MoveToCell(3, 4);
    // With allowEdit 0, F4 asks and is refused, so the list stays closed.
    key(*t, Qt::Key_F4);
    EXPECT_FALSE(list->isVisible());
}

TEST_F(WidgetEdit, CheckBoxesTurnOverWhenAClickLandsOnThem) {
    // Type 4 makes the cell a check box whose text is "0" or "1".
    t->SetCellType(4, 3, 0, 4);
    t->S(4, 3, 0, QStringLiteral("0"));
    click(*t, 4, 3);
    EXPECT_EQ(t->GetCellString(4, 3, 0), QStringLiteral("1"));
    // A click on a cell that was not current still turns the box: the move comes first, then
    // Change, then the LClick pair.
    EXPECT_EQ(log.lines, QStringList({QStringLiteral("Sel 2,2>4,3"), QStringLiteral("Change 4,3 '1'"),
                                      QStringLiteral("LClick 4,3 0"), QStringLiteral("LClick 4,3 1")}));
    // Clicked again while current: it lands again.
    log.clear();
    click(*t, 4, 3);
    EXPECT_EQ(t->GetCellString(4, 3, 0), QStringLiteral("0"));
    EXPECT_EQ(log.only({QStringLiteral("Sel"), QStringLiteral("Change")}),
              QStringList({QStringLiteral("Sel 4,3>4,3"), QStringLiteral("Change 4,3 '0'")}));
    // Typing does not edit a check box; keys moving onto it do not turn it.
    log.clear();
    // Typing on a check box opens no editor, and Up then Down comes back onto it without turning
    // it.
    type(*t, QStringLiteral("1"));
    EXPECT_FALSE(t->isEditing());
    key(*t, Qt::Key_Up);
    key(*t, Qt::Key_Down);
    EXPECT_EQ(t->GetCellString(4, 3, 0), QStringLiteral("0"));
    EXPECT_TRUE(log.only({QStringLiteral("Change"), QStringLiteral("AllowEdit")}).isEmpty());

    // A read-only check box, or any in a read-only workbook, is left to the host.
    t->SetCellInput(4, 3, 0, 5);
    // Clicking away first makes the next click a fresh landing on the box.
    click(*t, 2, 2);
    click(*t, 4, 3);
    EXPECT_EQ(t->GetCellString(4, 3, 0), QStringLiteral("0"));
    // SetCellInput 1 lifts the cell's own restriction, leaving only the workbook's read-only flag
    // to stop the turn.
    t->SetCellInput(4, 3, 0, 1);
    t->SetWorkbookReadonly(1);
    click(*t, 2, 2);
    click(*t, 4, 3);
    EXPECT_EQ(t->GetCellString(4, 3, 0), QStringLiteral("0"));
}

TEST_F(WidgetEdit, ReadOnlyWorkbookRefusesEveryEditWithoutAsking) {
    t->SetWorkbookReadonly(1);
    type(*t, QStringLiteral("a"));
    key(*t, Qt::Key_F2);
    key(*t, Qt::Key_Delete);
    key(*t, Qt::Key_Backspace);
    doubleClick(*t, 2, 2);
    EXPECT_FALSE(t->isEditing());
    EXPECT_EQ(t->GetCellString(2, 2, 0), QStringLiteral("old"));
    // None of these reaches the host, not even as AllowEdit: the refusal happens before the host
    // is asked.
    EXPECT_TRUE(log.only({QStringLiteral("AllowEdit"), QStringLiteral("AllowDel"), QStringLiteral("Change")}).isEmpty());
    // Moving still works.
    key(*t, Qt::Key_Right);
    EXPECT_EQ(t->GetCurrentCol(), 3);
}

TEST(WidgetFocus, LeavingTheComponentCommitsTheEditAndSaysExit) {
    QWidget window;
    // The widgets are children of window, so destroying window deletes them; they are never
    // deleted by hand.
    auto *t = new TCell(&window);
    auto *other = new QLineEdit(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(t);
    layout->addWidget(other);
    window.resize(500, 360);
    window.show();
    window.activateWindow();
    // Focus events only arrive in an active window, and the exit checks below depend on them.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    t->setFocus();
    t->MoveToCell(2, 2);
    EventLog log(*t);
    type(*t, QStringLiteral("9"));
    ASSERT_TRUE(t->isEditing());
    // Focus going into the editor, or away with the window, is no exit.
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.only({QStringLiteral("Exit")}).isEmpty());
    // Tab focus into the QLineEdit takes focus out of the component: the edit commits, and Exit
    // follows Change.
    other->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_FALSE(t->isEditing());
    EXPECT_EQ(t->GetCellString(2, 2, 0), QStringLiteral("9"));
    EXPECT_EQ(log.only({QStringLiteral("EditFinish"), QStringLiteral("Change"), QStringLiteral("Exit")}),
              QStringList({QStringLiteral("EditFinish '9'"), QStringLiteral("Change 2,2 '9'"), QStringLiteral("Exit")}));
    // Without an edit: only the exit.
    t->setFocus(Qt::MouseFocusReason);
    log.clear();
    // With no edit open, losing focus reports Exit alone.
    other->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(log.lines, QStringList({QStringLiteral("Exit")}));
}
