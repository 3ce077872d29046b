// The worksheet window's cell format commands: font, alignment, reference
// text, special character, the read-only switch, the menus that carry them,
// and paste judged like typing.

#include "WorksheetTestSupport.h"

#include "MessageDialogTypes.h"
#include "Modal.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TformDocument.h"
#include "Utility.h"
#include "WorksheetDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>

#include <gtest/gtest.h>

using namespace worksheettest;

namespace {

// Drives the worksheet window's format commands against a blank worksheet and checks what they
// write into its cells. The fixture opens the worksheet for each test and keeps its document, cell
// grid and sheet index. It turns off both auto-fill signing switches and full editing, so
// read-only cells are skipped unless a test sets fullEdit itself. Modal dialogs are answered from
// expectations queued on the ScriptedAnswerer before each call. The alignment, reference-text and
// special-character dialogs are replaced through WorksheetDialogs hooks. Each test sets cells,
// calls an Execute handler directly and reads the cells back.
class CellFormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fails the test at once when the environment has no template library, before any
        // worksheet is opened.
        ASSERT_TRUE(env.ready()) << "the build wrote no template library";
        const BlankWorksheet w = OpenBlankWorksheet(env);
        ASSERT_NE(w.doc, nullptr);
        doc = w.doc;
        cell = w.cell;
        S = w.sheet;
        doc->autoFillSigned = false;
        doc->autoFillSignNewLine = false;
        // Limited editing is the starting state; tests that expect read-only cells to be written
        // set fullEdit to true themselves.
        env.main.fullEdit = false;
    }
    // Resets the WorksheetDialogs hooks after each test, since several tests install their own
    // dialog stubs.
    void TearDown() override { WorksheetDialogs::Reset(); }

    // (c1, r1) current, the block up to (c2, r2) selected.
    void Select(int c1, int r1, int c2, int r2) {
        cell->MoveToCell(c1, r1);
        cell->SetSelectRange(c1, r1, c2, r2);
    }
    // Writes input value 5 into the cell; IsReadOnly reports that value as read-only.
    void ReadOnly(int c, int r) { cell->SetCellInput(c, r, S, 5); }
    bool IsReadOnly(int c, int r) { return IsCellReadOnly(cell, S, c, r); }

    WorksheetEnvironment env;
    // Holds the queued answers for font dialogs, message boxes and forms that the commands open.
    ScriptedAnswerer answers;
    TformDocument *doc = nullptr;
    TCell *cell = nullptr;
    // Sheet index passed to every cell call, taken from the opened worksheet.
    int S = 0;
};

// --- Menus ---------------------------------------------------------------------------------------------------

TEST_F(CellFormatTest, TheEditAndCellMenusCarryTheFormatActions) {
    // Collects the object names of visible plain actions only; separators and submenu entries are
    // skipped, so positions count commands alone.
    const auto names = [](QMenu *menu) {
        QStringList out;
        for (QAction *a : menu->actions())
            if (!a->isSeparator() && !a->menu() && a->isVisible())
                out << a->objectName();
        return out;
    };
    // The window has three menus; index 1 is checked as the Edit menu and index 2 as the Cell
    // menu.
    const QList<QMenu *> menus = doc->MainMenu1();
    ASSERT_EQ(menus.size(), 3);
    const QStringList edit = names(menus[1]);
    // Only the first four Edit entries are fixed in order; paste only has to appear somewhere in
    // the menu.
    EXPECT_EQ(edit.mid(0, 4), (QStringList{QStringLiteral("actionUndo"), QStringLiteral("actionRedo"),
                                           QStringLiteral("ActionAlignStyle"), QStringLiteral("ActionCellGraphic")}));
    EXPECT_TRUE(edit.contains(QStringLiteral("actionPaste")));
    const QStringList cellMenu = names(menus[2]);
    EXPECT_EQ(cellMenu.mid(0, 3), (QStringList{QStringLiteral("ActionCellFont"), QStringLiteral("ActionCellBgColor"),
                                               QStringLiteral("ActionLinkSysDoc")}));
    EXPECT_EQ(doc->ActionCellFont->text(), QStringLiteral("单元格字体...(&T)"));
    EXPECT_EQ(doc->ActionAlignStyle->toolTip(), QStringLiteral("单元格对其方式"));

    // The alignment follows the current cell as the other editing actions do.
    ReadOnly(3, 3);
    cell->MoveToCell(2, 2);
    EXPECT_TRUE(doc->ActionAlignStyle->isEnabled());
    cell->MoveToCell(3, 3);
    EXPECT_FALSE(doc->ActionAlignStyle->isEnabled());
}

// --- Font ----------------------------------------------------------------------------------------------------

TEST_F(CellFormatTest, TheFontDialogOpensWithTheCellsFontAndWritesTheSelection) {
    // Style 6 is read back below as bold and italic without underline, and size 14.7 opens as 14
    // points.
    cell->SetCellFontStyle(2, 2, S, 6);
    cell->SetCellFontSize(2, 2, S, 14.7);
    cell->SetCellFont(2, 2, S, cell->FindFontIndex(QStringLiteral("黑体"), 1));
    // The red text colour on (2, 3) is there to show that the font command leaves colours alone.
    const int red = cell->FindColorIndex(0x0000FF, 1);
    cell->SetCellTextColor(2, 3, S, red);
    ReadOnly(3, 2);
    // The selected block (2,2)-(3,3) contains the read-only cell (3, 2).
    Select(2, 2, 3, 3);
    // The handler checks that the dialog opens with the current cell's font, then accepts it with
    // underline added, family 楷体 and 12 points.
    answers.expect(Modal::Kind::Font).handle([](const Modal::Question &q) {
        EXPECT_EQ(q.font.family(), QStringLiteral("黑体"));
        EXPECT_TRUE(q.font.bold());
        EXPECT_TRUE(q.font.italic());
        EXPECT_FALSE(q.font.underline());
        EXPECT_EQ(q.font.pointSize(), 14);
        Modal::Answer a;
        a.accepted = true;
        a.font = q.font;
        a.font.setUnderline(true);
        a.font.setFamily(QStringLiteral("楷体"));
        a.font.setPointSize(12);
        return a;
    });
    doc->ActionCellFontExecute(nullptr);
    // The read-only cell (3, 2) is skipped in limited editing.
    for (const QPoint p : {QPoint(2, 2), QPoint(2, 3), QPoint(3, 3)}) {
        // The trace value is column times ten plus row, for example 23 for (2, 3).
        SCOPED_TRACE(p.x() * 10 + p.y());
        // Adding underline to style 6 gives 14, so underline adds 8. The same style is written to
        // every writable selected cell, including those that had no style before.
        EXPECT_EQ(cell->GetCellFontStyle(p.x(), p.y(), S), 14);
        EXPECT_EQ(cell->GetFontName(cell->GetCellFont(p.x(), p.y(), S)), QStringLiteral("楷体"));
        EXPECT_EQ(cell->GetCellFontSize(p.x(), p.y(), S), 12);
    }
    // The skipped read-only cell keeps style 0.
    EXPECT_EQ(cell->GetCellFontStyle(3, 2, S), 0);
    EXPECT_EQ(cell->GetCellTextColor(2, 3, S), red);
    EXPECT_TRUE(doc->IsDocModified());

    // Full editing changes the read-only cell too.
    env.main.fullEdit = true;
    // Accepting the unchanged font now also reaches (3, 2), which takes style 14 from the current
    // cell.
    answers.expect(Modal::Kind::Font).handle([](const Modal::Question &q) {
        Modal::Answer a;
        a.accepted = true;
        a.font = q.font;
        return a;
    });
    doc->ActionCellFontExecute(nullptr);
    EXPECT_EQ(cell->GetCellFontStyle(3, 2, S), 14);
}

// A cell that was never formatted has style and size 0 and opens the dialog at 10 points.
TEST_F(CellFormatTest, AnUntouchedCellOpensAtTenPointsAndCancelStillMarksTheWorksheet) {
    cell->MoveToCell(4, 4);
    doc->SetDocModified(false);
    answers.expect(Modal::Kind::Font).handle([](const Modal::Question &q) {
        EXPECT_EQ(q.font.pointSize(), 10);
        // A default Answer is not accepted, so nothing is written to the cell.
        return Modal::Answer{};
    });
    doc->ActionCellFontExecute(nullptr);
    EXPECT_EQ(cell->GetCellFontStyle(4, 4, S), 0);
    EXPECT_EQ(cell->GetCellFontSize(4, 4, S), 0);
    // The document is marked modified even so, which is why the flag was cleared first.
    EXPECT_TRUE(doc->IsDocModified());
}

// --- Alignment -----------------------------------------------------------------------------------------------

TEST_F(CellFormatTest, AlignmentMapsTheCellsValueToTheDialogsItemsAndBack) {
    // shown keeps what the dialog was opened with; reply is what the stub hands back as the chosen
    // items.
    WorksheetDialogs::CellAlignChoice shown;
    WorksheetDialogs::CellAlignChoice reply;
    int calls = 0;
    WorksheetDialogs::SetCellAlign([&](QWidget *owner, WorksheetDialogs::CellAlignChoice &choice) {
        EXPECT_EQ(owner, doc);
        ++calls;
        shown = choice;
        choice = reply;
        // Returning 1 accepts the dialog.
        return 1;
    });
    const struct {
        int align;
        int horizontal, vertical; // items shown
    } opened[] = {{0, 0, 0}, {1 + 8, 1, 1}, {4 + 32, 2, 2}, {2 + 16, 3, 3}, {7, 0, 0}};
    for (const auto &k : opened) {
        SCOPED_TRACE(k.align);
        cell->SetCellAlign(2, 2, S, k.align);
        cell->MoveToCell(2, 2);
        // The reply echoes the shown items, with text display and direction set to 0.
        reply = {k.horizontal, k.vertical, 0, 0};
        doc->ActionAlignStyleExecute(nullptr);
        EXPECT_EQ(shown.horizontal, k.horizontal);
        EXPECT_EQ(shown.vertical, k.vertical);
    }
    const struct {
        int horizontal, vertical;
        int align; // written
    } chosen[] = {{0, 0, 17}, {1, 3, 17}, {2, 1, 12}, {3, 2, 34}};
    for (const auto &k : chosen) {
        SCOPED_TRACE(k.align);
        cell->MoveToCell(2, 2);
        // Text display 2 and direction 3 are passed along and stored unchanged.
        reply = {k.horizontal, k.vertical, 2, 3};
        doc->ActionAlignStyleExecute(nullptr);
        EXPECT_EQ(cell->GetCellAlign(2, 2, S), k.align);
        EXPECT_EQ(cell->GetCellTextStyle(2, 2, S), 2);
        EXPECT_EQ(cell->GetCellTextOrientation(2, 2, S), 3);
    }
    // Text display and direction open as the cell has them.
    doc->ActionAlignStyleExecute(nullptr);
    EXPECT_EQ(shown.wordWrap, 2);
    EXPECT_EQ(shown.wordDirection, 3);
    // Five opens, four writes and this final open make ten calls.
    EXPECT_EQ(calls, 10);
}

TEST_F(CellFormatTest, AlignmentThereAndBackSkipsReadOnlyCellsAndCancelChangesNothing) {
    QList<WorksheetDialogs::CellAlignChoice> shown;
    int answer = 1;
    // This stub leaves the choice untouched, so accepting writes back exactly what was shown.
    WorksheetDialogs::SetCellAlign([&](QWidget *, WorksheetDialogs::CellAlignChoice &choice) {
        shown << choice;
        return answer;
    });
    ReadOnly(3, 2);
    Select(2, 2, 3, 2);
    doc->SetDocModified(false);
    // Accepting the default 0, 0 writes 17 to (2, 2), while read-only (3, 2) keeps 0 in limited
    // editing.
    doc->ActionAlignStyleExecute(nullptr);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].horizontal, 0); // 缺省（居左）
    EXPECT_EQ(shown[0].vertical, 0);   // 缺省（居下）
    EXPECT_EQ(cell->GetCellAlign(2, 2, S), 17);
    EXPECT_EQ(cell->GetCellAlign(3, 2, S), 0);
    EXPECT_TRUE(doc->IsDocModified());
    // Reopening on 17 shows items 1 and 3, the explicit items that the default stood for.
    doc->ActionAlignStyleExecute(nullptr);
    EXPECT_EQ(shown[1].horizontal, 1); // 居左
    EXPECT_EQ(shown[1].vertical, 3);   // 居下

    // Returning 2 cancels: the 4 + 32 value stays and the document is not marked modified.
    answer = 2;
    cell->SetCellAlign(2, 2, S, 4 + 32);
    doc->SetDocModified(false);
    doc->ActionAlignStyleExecute(nullptr);
    EXPECT_EQ(cell->GetCellAlign(2, 2, S), 4 + 32);
    EXPECT_FALSE(doc->IsDocModified());
}

// --- Appended texts ------------------------------------------------------------------------------------------

TEST_F(CellFormatTest, AReferenceTextIsAppendedToAWritableCellOnly) {
    int shown = 0;
    // The stub counts its opens and hands back a fixed text with result 1.
    WorksheetDialogs::SetShowSysDoc([&](QWidget *, QString &chosenText) {
        ++shown;
        chosenText = QStringLiteral("依据GB50202");
        return 1;
    });
    cell->S(2, 2, S, QStringLiteral("说明："));
    cell->MoveToCell(2, 2);
    // The chosen text is appended after the existing 说明：.
    doc->ActionLinkSysDocExecute(nullptr);
    EXPECT_EQ(cell->GetCellString(2, 2, S), QStringLiteral("说明：依据GB50202"));

    // Refused on a read-only cell, in full editing too.
    env.main.fullEdit = true;
    ReadOnly(3, 3);
    cell->S(3, 3, S, QStringLiteral("标签"));
    cell->MoveToCell(3, 3);
    // The refusal is shown as an error before the dialog would open, and shown staying at 1
    // confirms the hook was never called.
    answers.expectMessageDialog(QStringLiteral("当前选中的单元格只读，不能引入资料。"))
        .caption(QStringLiteral("错误"))
        .reply(mrOk);
    doc->ActionLinkSysDocExecute(nullptr);
    EXPECT_EQ(cell->GetCellString(3, 3, S), QStringLiteral("标签"));
    EXPECT_EQ(shown, 1);
}

TEST_F(CellFormatTest, ASpecialCharacterIsAppendedAndCancelStillMarksTheWorksheet) {
    int answer = 1;
    // The stub always fills in ℃; only its return value changes between the two runs.
    WorksheetDialogs::SetSpecialChar([&](QWidget *, QString &text) {
        text = QStringLiteral("℃");
        return answer;
    });
    cell->S(2, 2, S, QStringLiteral("25"));
    cell->MoveToCell(2, 2);
    // Result 1 appends the text to 25.
    doc->actSpecialCharExecute(nullptr);
    EXPECT_EQ(cell->GetCellString(2, 2, S), QStringLiteral("25℃"));
    // With result 2 the cell keeps 25℃, yet the document is marked modified again.
    answer = 2;
    doc->SetDocModified(false);
    doc->actSpecialCharExecute(nullptr);
    EXPECT_EQ(cell->GetCellString(2, 2, S), QStringLiteral("25℃"));
    EXPECT_TRUE(doc->IsDocModified());
}

// --- Read-only switch ----------------------------------------------------------------------------------------

TEST_F(CellFormatTest, TheCurrentCellDecidesTheReadOnlyStateOfTheSelection) {
    // A read-only current cell makes every selected cell normal ...
    ReadOnly(2, 2);
    ReadOnly(3, 3);
    // The current cell (2, 2) is read-only, so the whole block is cleared: (3, 3), which was
    // read-only too, as well as the normal (2, 3) and (3, 2).
    Select(2, 2, 3, 3);
    doc->SetDocModified(false);
    doc->actSetReadOnlyExecute(nullptr);
    for (int c = 2; c <= 3; ++c)
        for (int r = 2; r <= 3; ++r)
            EXPECT_FALSE(IsReadOnly(c, r)) << c << "," << r;
    EXPECT_TRUE(doc->IsDocModified());
    // ... a normal one every selected cell read-only.
    ReadOnly(3, 3);
    // Now the current cell (2, 2) is normal even though (3, 3) is read-only, so all four cells
    // become read-only.
    Select(2, 2, 3, 3);
    doc->actSetReadOnlyExecute(nullptr);
    for (int c = 2; c <= 3; ++c)
        for (int r = 2; r <= 3; ++r)
            EXPECT_TRUE(IsReadOnly(c, r)) << c << "," << r;
    // Cells outside the selection are untouched.
    EXPECT_FALSE(IsReadOnly(4, 4));
}

// --- Paste ---------------------------------------------------------------------------------------------------

TEST_F(CellFormatTest, PasteIsJudgedAndStoredLikeTyping) {
    // A numeric clipboard text becomes a number cell holding 120, and its string is kept as
    // pasted.
    QApplication::clipboard()->setText(QStringLiteral("120"));
    cell->MoveToCell(2, 2);
    doc->SetDocModified(false);
    doc->actionPasteExecute(nullptr);
    EXPECT_EQ(cell->GetCellString(2, 2, S), QStringLiteral("120"));
    EXPECT_EQ(cell->IsNumberCell(2, 2, S), 1);
    EXPECT_EQ(cell->GetCellNumber(2, 2, S), 120);
    EXPECT_TRUE(doc->IsDocModified());

    QApplication::clipboard()->setText(QStringLiteral("12a"));
    // A non-numeric text replaces the number, and the cell stops being a number cell.
    doc->actionPasteExecute(nullptr);
    EXPECT_EQ(cell->GetCellString(2, 2, S), QStringLiteral("12a"));
    EXPECT_EQ(cell->IsNumberCell(2, 2, S), 0);

    // A failing value is judged.
    cell->SetCellNote(3, 3, S, QStringLiteral("max=[10]"));
    cell->MoveToCell(3, 3);
    QApplication::clipboard()->setText(QStringLiteral("12"));
    doc->actionPasteExecute(nullptr);
    EXPECT_EQ(GetCellNoteValue(cell, S, 3, 3, QStringLiteral("qualified")), QStringLiteral("false"));
    EXPECT_FALSE(doc->qualified);
}

TEST_F(CellFormatTest, APasteRefusedAtTheWarningQuestionRestoresTheOldContent) {
    cell->SetCellNote(2, 2, S, QStringLiteral("max=[10]"));
    // The cell starts as the number 8, shown as 8.0.
    cell->SetCellNumberText(2, 2, S, 8, QStringLiteral("8.0"));
    cell->MoveToCell(2, 2);
    QApplication::clipboard()->setText(QStringLiteral("15"));
    // 15 against max 10 raises the warning question. No must put back the old number with its 8.0
    // text and leave no verdict in the note.
    answers.expectMessageDialog(QStringLiteral("你输入的数字15超过最大值10 1.5倍，是否确定录入？")).reply(mrNo);
    doc->actionPasteExecute(nullptr);
    EXPECT_EQ(cell->GetCellString(2, 2, S), QStringLiteral("8.0"));
    EXPECT_EQ(cell->IsNumberCell(2, 2, S), 1);
    EXPECT_EQ(cell->GetCellNumber(2, 2, S), 8);
    EXPECT_EQ(GetCellNoteValue(cell, S, 2, 2, QStringLiteral("qualified")), QString());

    // A text cell gets its text back.
    cell->S(2, 2, S, QStringLiteral("待测"));
    answers.expectMessageDialog(QStringLiteral("你输入的数字15超过最大值10 1.5倍，是否确定录入？")).reply(mrNo);
    doc->actionPasteExecute(nullptr);
    EXPECT_EQ(cell->GetCellString(2, 2, S), QStringLiteral("待测"));
    EXPECT_EQ(cell->IsNumberCell(2, 2, S), 0);

    // Answered Yes, the value stays and is judged.
    answers.expectMessageDialog(QStringLiteral("你输入的数字15超过最大值10 1.5倍，是否确定录入？")).reply(mrYes);
    // Yes keeps 15 and records it as not qualified.
    doc->actionPasteExecute(nullptr);
    EXPECT_EQ(cell->GetCellString(2, 2, S), QStringLiteral("15"));
    EXPECT_EQ(GetCellNoteValue(cell, S, 2, 2, QStringLiteral("qualified")), QStringLiteral("false"));
}

TEST_F(CellFormatTest, ARefusalLeftFromAnEarlierEditDoesNotUndoAPaste) {
    // An edit request refused on a read-only cell leaves its answer behind.
    ReadOnly(4, 4);
    int approve = 1;
    // Asking to edit the read-only cell (4, 4) leaves 0 in editAllowed.
    doc->docCellAllowEditCell(cell, 4, 4, approve);
    ASSERT_EQ(*doc->editAllowed, 0);
    cell->S(2, 2, S, QStringLiteral("旧"));
    cell->MoveToCell(2, 2);
    QApplication::clipboard()->setText(QStringLiteral("新"));
    // The paste runs after that stale 0 has been left and still writes its text.
    doc->actionPasteExecute(nullptr);
    EXPECT_EQ(cell->GetCellString(2, 2, S), QStringLiteral("新"));
}

} // namespace
