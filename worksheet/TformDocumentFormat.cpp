// TformDocument: commands on the current cell and the selection: font,
// alignment, reference text, special character, read-only state, remarks
// and cell samples.

#include "TformDocument.h"

#include "MessageDialogTypes.h"
#include "Modal.h"
#include "TCell.h"
#include "Utility.h"
#include "WorksheetDialogs.h"

#include <QAction>
#include <QFont>

namespace {

// Font style bits of a cell.
constexpr int StyleBold = 2, StyleItalic = 4, StyleUnderline = 8;
// Cell input styles.
constexpr int InputNormal = 1, InputReadOnly = 5;

// Alignment of a cell: horizontal 1 left, 4 centre, 2 right; vertical 8
// top, 32 centre, 16 bottom. Dialog items: 0 default, 1 left / top, 2
// centre, 3 right / bottom.
int HorizontalItem(int align) {
    // Example: align 36 (4 + 32) gives horizontal item 2 and vertical item 2. A mixed or zero bit
    // set maps to item 0.
    switch (align & 7) {
    case 1: return 1;
    case 2: return 3;
    case 4: return 2;
    default: return 0;
    }
}

int VerticalItem(int align) {
    // Only the bits 8, 16 and 32 are looked at; any combination other than a single one of them
    // gives item 0.
    switch (align & 0x38) {
    case 8: return 1;
    case 16: return 3;
    case 32: return 2;
    default: return 0;
    }
}

// Item 0 maps back to left horizontally and bottom vertically, so a default choice is stored as 1
// + 16 = 17. Example: items 2 and 1 give 4 + 8 = 12.
int AlignOf(const WorksheetDialogs::CellAlignChoice &choice) {
    const int horizontal = choice.horizontal == 2 ? 4 : choice.horizontal == 3 ? 2 : 1;
    const int vertical = choice.vertical == 1 ? 8 : choice.vertical == 2 ? 32 : 16;
    return horizontal + vertical;
}

} // namespace

void TformDocument::CreateFormatActions() {
    // Each action is owned by the window and added to it. Its trigger runs the member handler
    // through RunHandler with the action itself as sender. The action pointers are valid only
    // after this function has run.
    const auto make = [this](QAction *&action, const QString &name, const QString &caption, const QString &hint,
                             void (TformDocument::*handler)(QObject *)) {
        action = new QAction(caption, this);
        action->setObjectName(name);
        if (!hint.isEmpty())
            action->setToolTip(hint);
        addAction(action);
        // The pointer value is copied out because action is a reference to a member and cannot be
        // captured by the lambda.
        QAction *self = action;
        connect(action, &QAction::triggered, this,
                [this, handler, self] { RunHandler([this, handler, self] { (this->*handler)(self); }); });
    };
    make(ActionCellFont, QStringLiteral("ActionCellFont"), QStringLiteral("单元格字体...(&T)"), QStringLiteral("单元格字体"),
         &TformDocument::ActionCellFontExecute);
    make(ActionLinkSysDoc, QStringLiteral("ActionLinkSysDoc"), QStringLiteral("引入资料...(&L)"), QStringLiteral("常用资料"),
         &TformDocument::ActionLinkSysDocExecute);
    make(ActionAlignStyle, QStringLiteral("ActionAlignStyle"), QStringLiteral("对齐方式...(&A)"),
         QStringLiteral("单元格对其方式"), &TformDocument::ActionAlignStyleExecute);
    make(actSpecialChar, QStringLiteral("actSpecialChar"), QStringLiteral("插入特殊字符"), QString(),
         &TformDocument::actSpecialCharExecute);
    // These two actions get no caption or tooltip here.
    make(actSetReadOnly, QStringLiteral("actSetReadOnly"), QString(), QString(), &TformDocument::actSetReadOnlyExecute);
    make(actInsertComment, QStringLiteral("actInsertComment"), QString(), QString(),
         &TformDocument::actInsertCommentExecute);
}

// --- Font and alignment ------------------------------------------------------------------

void TformDocument::ActionCellFontExecute(QObject *) {
    const int s = docCell->GetCurSheet(), c = docCell->GetCurrentCol(), r = docCell->GetCurrentRow();
    const int index = docCell->GetCellFont(c, r, s);
    const int style = docCell->GetCellFontStyle(c, r, s);
    const int size = int(docCell->GetCellFontSize(c, r, s));
    // The dialog starts from the current cell's font. A cell with no font index gets the default
    // face, and a size of 0 or less becomes 10.
    QFont font(index < 0 ? QStringLiteral("宋体") : docCell->GetFontName(index));
    font.setBold(style & StyleBold);
    font.setItalic(style & StyleItalic);
    font.setUnderline(style & StyleUnderline);
    font.setPointSize(size > 0 ? size : 10);
    if (Modal::getFont(font, this)) {
        // The chosen family is looked up with FindFontIndex(…, 1), giving the index that every
        // selected cell receives.
        const int chosenIndex = docCell->FindFontIndex(font.family(), 1);
        const int chosenStyle = (font.bold() ? StyleBold : 0) + (font.italic() ? StyleItalic : 0) +
                                (font.underline() ? StyleUnderline : 0);
        const double chosenSize = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
        // In full editing, read-only cells are changed too; otherwise they are skipped.
        const bool full = FullEditing();
        // Each cell keeps its text colour.
        ForSelection([&](int col, int row) {
            if (!full && IsCellReadOnly(docCell, s, col, row))
                return;
            docCell->SetCellFont(col, row, s, chosenIndex);
            docCell->SetCellFontStyle(col, row, s, chosenStyle);
            docCell->SetCellFontSize(col, row, s, chosenSize);
            docCell->ReDraw();
        });
    }
    // The document is marked modified even when the font dialog was cancelled.
    SetDocModified(true);
}

void TformDocument::ActionAlignStyleExecute(QObject *) {
    const int s = docCell->GetCurSheet(), c = docCell->GetCurrentCol(), r = docCell->GetCurrentRow();
    const int align = docCell->GetCellAlign(c, r, s);
    WorksheetDialogs::CellAlignChoice choice;
    choice.horizontal = HorizontalItem(align);
    choice.vertical = VerticalItem(align);
    choice.wordWrap = docCell->GetCellTextStyle(c, r, s);
    choice.wordDirection = docCell->GetCellTextOrientation(c, r, s);
    // Unlike the font command, a cancelled dialog leaves the document unmodified.
    if (WorksheetDialogs::ExecCellAlign(this, choice) != 1)
        return;
    const int chosen = AlignOf(choice);
    const bool full = FullEditing();
    ForSelection([&](int col, int row) {
        if (!full && IsCellReadOnly(docCell, s, col, row))
            return;
        docCell->SetCellAlign(col, row, s, chosen);
        docCell->SetCellTextStyle(col, row, s, choice.wordWrap);
        docCell->SetCellTextOrientation(col, row, s, choice.wordDirection);
        docCell->ReDraw();
    });
    SetDocModified(true);
}

// --- Texts appended to the current cell ----------------------------------------------------

void TformDocument::ActionLinkSysDocExecute(QObject *) {
    const int s = docCell->GetCurSheet(), c = docCell->GetCurrentCol(), r = docCell->GetCurrentRow();
    // Only the current cell is checked, since the chosen text is appended to that cell alone.
    if (IsCellReadOnly(docCell, s, c, r)) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("当前选中的单元格只读，不能引入资料。"), mkError, mbOK);
        return;
    }
    QString chosenText;
    if (WorksheetDialogs::ExecShowSysDoc(this, chosenText) != 1)
        return;
    // The chosen text is appended to what the cell already holds, never replacing it.
    docCell->SetCellString(c, r, s, docCell->GetCellString(c, r, s) + chosenText);
    SetDocModified(true);
}

void TformDocument::actSpecialCharExecute(QObject *) {
    const int s = docCell->GetCurSheet(), c = docCell->GetCurrentCol(), r = docCell->GetCurrentRow();
    QString chosen;
    // The modified flag is set even when no character was chosen.
    if (WorksheetDialogs::ExecSpecialChar(this, chosen) == 1)
        docCell->SetCellString(c, r, s, docCell->GetCellString(c, r, s) + chosen);
    SetDocModified(true);
}

// --- Read-only state -----------------------------------------------------------------------

void TformDocument::actSetReadOnlyExecute(QObject *) {
    const int s = docCell->GetCurSheet();
    const int input =
        IsCellReadOnly(docCell, s, docCell->GetCurrentCol(), docCell->GetCurrentRow()) ? InputNormal : InputReadOnly;
    ForSelection([&](int col, int row) {
        docCell->SetCellInput(col, row, s, input);
        docCell->ReDraw();
    });
    SetDocModified(true);
}

// --- Remarks and cell samples ------------------------------------------------------------

void TformDocument::btnRemarksClick(QObject *) { WorksheetDialogs::RunRemarks(this); }

// Inserting a comment runs the same remarks dialog as the remarks button.
void TformDocument::actInsertCommentExecute(QObject *) { btnRemarksClick(nullptr); }

void TformDocument::actSetSpecRemarksExecute(QObject *) { WorksheetDialogs::RunSpecRemarks(this); }

void TformDocument::actCellSampleExecute(QObject *) { WorksheetDialogs::RunCellSample(this); }

// The button and the menu command share one handler.
void TformDocument::btnCellSampleClick(QObject *) { actCellSampleExecute(nullptr); }
