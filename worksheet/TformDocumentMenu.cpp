// TformDocument: the component's context menu, the sheet commands (clone,
// delete, rename), formatted copy and paste, a frequent phrase appended to
// the current cell and the reference pairs of the selection.

#include "TformDocument.h"

#include "CenterController.h"
#include "MessageDialogTypes.h"
#include "ProgramGlobals.h"
#include "TCell.h"
#include "Utility.h"
#include "WorksheetDialogs.h"

#include <QMenu>

#include <algorithm>

namespace {

// Builds the sheet actions and the formatted copy and paste actions, fills the component's context
// menu and carries out its commands on the current sheet and cell. CreateSheetCommands has to run
// first. It creates the actions and connects the component's OnMenuStart and OnMenuCommand
// signals. After that, a right click fills the menu in docCellMenuStart, and the chosen id comes
// back to docCellMenuCommand, which triggers an action or calls a handler. Every handler runs
// inside RunHandler. Sheet commands that change the sheet list end in SheetListChanged, and edits
// mark the document modified.
const QString CircleMarkKey = QStringLiteral("ImageIndexCircle");
const QString TriangleMarkKey = QStringLiteral("ImageIndexTrangle");

// Shown together with PasteHint when a formatted paste outside full editing would cover a
// read-only cell.
const QString PasteRefusal = QStringLiteral("你的目标区域包含只读区域，不能在这个区域内格式粘贴。");
const QString PasteHint = QStringLiteral("\n\r如果需要在只读区域内格式粘贴，必须选择完全编辑模式。");

// Context-menu areas of the component.
constexpr int CellArea = 1;
// Only these two areas get menu items; a click in any other area leaves the menu empty.
constexpr int SheetTabArea = 5;

} // namespace

// Needs mnuSheet, mnuAppendSheet, the edit menu and docCell to exist already, because it inserts
// into the menus and connects to the component.
void TformDocument::CreateSheetCommands(QMenu *editMenu) {
    // Creates an action owned by the form, stores it in the given member and routes its triggered
    // signal through RunHandler to the handler, with the action itself as the sender argument.
    const auto item = [this](QAction *&action, const QString &name, const QString &caption,
                             void (TformDocument::*handler)(QObject *)) {
        action = new QAction(caption, this);
        action->setObjectName(name);
        // The lambda captures a plain copy of the pointer rather than the member reference, so it
        // keeps the action it was built for.
        QAction *self = action;
        connect(action, &QAction::triggered, this,
                [this, handler, self] { RunHandler([this, handler, self] { (this->*handler)(self); }); });
    };
    item(mnuCloneSheet, QStringLiteral("mnuCloneSheet"), QStringLiteral("克隆表页(&C)"),
         &TformDocument::mnuCloneSheetClick);
    item(mnuDeleteSheet, QStringLiteral("mnuDeleteSheet"), QStringLiteral("删除表页(&D)"),
         &TformDocument::mnuDeleteSheetClick);
    item(mnuRenameSheet, QStringLiteral("mnuRenameSheet"), QStringLiteral("表页重命名(&R)..."),
         &TformDocument::mnuRenameSheetClick);
    // Clone goes just before the append item, while delete and rename go to the end of the sheet
    // menu.
    mnuSheet->insertAction(mnuAppendSheet, mnuCloneSheet);
    mnuSheet->addAction(mnuDeleteSheet);
    mnuSheet->addAction(mnuRenameSheet);

    item(mnuFormattedCopy, QStringLiteral("mnuFormattedCopy"), QStringLiteral("格式复制"),
         &TformDocument::mnuFormattedCopyClick);
    item(mnuFormattedPaste, QStringLiteral("mnuFormattedPaste"), QStringLiteral("格式粘贴"),
         &TformDocument::mnuFormattedPasteClick);
    // With this shortcut context, and with the actions added to the form as well, Ctrl+Shift+C and
    // Ctrl+Shift+V fire only while focus is inside this document, so several open documents do not
    // clash over the keys.
    for (QAction *action : {mnuFormattedCopy, mnuFormattedPaste})
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    mnuFormattedCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    mnuFormattedPaste->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    mnuFormattedPaste->setEnabled(false);
    addAction(mnuFormattedCopy);
    addAction(mnuFormattedPaste);
    editMenu->addAction(mnuFormattedCopy);
    editMenu->addAction(mnuFormattedPaste);

    // docCell is passed as the sender argument that the handlers expect.
    connect(docCell, &TCell::OnMenuStart, this,
            [this](int col, int row, int area) { docCellMenuStart(docCell, col, row, area); });
    connect(docCell, &TCell::OnMenuCommand, this,
            [this](int col, int row, int id) { docCellMenuCommand(docCell, col, row, id); });
}

// --- Context menu -------------------------------------------------------------------

void TformDocument::docCellMenuStart(QObject *, int col, int row, int area) {
    // Each add call puts one item with its command id into the component's pop-up menu, and
    // docCellMenuCommand maps the same ids back to commands.
    RunHandler([&] {
        const bool worksheet = kind == 1;
        const auto add = [this](int id, const QString &caption) { docCell->AddPopMenu(id, caption, 0); };
        // On the sheet tabs only worksheets get the append, clone, delete, rename and print-page
        // items; other kinds get no items.
        if (area == SheetTabArea) {
            if (!worksheet)
                return;
            add(1042, QStringLiteral("追加表页(&A)..."));
            add(1045, QStringLiteral("克隆表页(&C)..."));
            add(1041, QStringLiteral("删除表页(&D)..."));
            add(1044, QStringLiteral("重命名(&R)..."));
            add(1046, QStringLiteral("打印本页(&P)..."));
            return;
        }
        if (area != CellArea)
            return;
        // A click outside the selection makes the clicked cell current, so
        // that the menu and its commands are about the cell clicked.
        int c1 = 0, r1 = 0, c2 = -1, r2 = -1;
        // c2 and r2 start at -1, so if the call leaves them unset, no clicked column or row can
        // count as inside the selection.
        docCell->GetSelectRange(c1, r1, c2, r2);
        // For a selection from (2,3) to (4,5), a click at (6,3) moves the current cell to (6,3),
        // while a click at (3,4) keeps the current cell where it is.
        if (col >= 1 && row >= 1 &&
            (docCell->GetCurrentCol() < 1 || docCell->GetCurrentRow() < 1 || col < c1 || col > c2 || row < r1 || row > r2))
            docCell->MoveToCell(col, row);
        // Inside the selection the current cell decides, not the one clicked.
        const bool readOnly =
            IsCellReadOnly(docCell, docCell->GetCurSheet(), docCell->GetCurrentCol(), docCell->GetCurrentRow());
        // Cut, paste and the formatting items need both a worksheet and a writable current cell.
        // Copy, the reference area, printing and the remark items are added in every case.
        const bool editable = worksheet && !readOnly;
        add(1201, QStringLiteral("复制(&C)"));
        if (editable) {
            add(1000, QStringLiteral("剪切(&U)"));
            add(1002, QStringLiteral("粘贴(&P)"));
        }
        // The read-only toggle is offered only in full editing mode, and its caption names the
        // opposite of the current cell's state.
        if (worksheet && FullEditing())
            add(1005, readOnly ? QStringLiteral("取消只读(&R)") : QStringLiteral("设置只读(&R)"));
        if (worksheet)
            add(1006, QStringLiteral("自动填写样板数据(&F)"));
        if (editable) {
            add(1004, QString());
            add(1012, QStringLiteral("单元格字体(&C)..."));
            add(1203, QStringLiteral("对齐方式(&A)..."));
            add(1204, QStringLiteral("背景颜色(&B)..."));
            add(1205, QStringLiteral("引入图片(&G)..."));
            // The sketch item is added only when the drawing editor is present.
            if (WorksheetDialogs::DrawingEditorPresent())
                add(1211, QStringLiteral("即时作图(&I)..."));
            add(1206, QStringLiteral("插入特殊符号(&H)..."));
            add(1207, QStringLiteral("常用词语(&W)..."));
            add(1013, QStringLiteral("引入资料(&L)..."));
            add(1014, QStringLiteral("锁定(&K)"));
            add(1015, QStringLiteral("解除锁定(&U)"));
            add(1202, QStringLiteral("设置为工程属性(&R)..."));
            add(1301, QStringLiteral("插入评语(&P)..."));
        }
        add(1208, QStringLiteral("定义为参照区域(&R)..."));
        add(1011, QString());
        add(1300, QStringLiteral("打印选择区域(&T)..."));
        add(1500, QStringLiteral("设置专用评语(&Z)..."));
        add(1501, QStringLiteral("单元格示范内容(&Y)..."));
    });
}

void TformDocument::docCellMenuCommand(QObject *, int col, int row, int id) {
    RunHandler([&] {
        // The ids are the ones added in docCellMenuStart; any other id is ignored.
        switch (id) {
        case 1201: actionCopyText->trigger(); break;
        case 1000: actionCut->trigger(); break;
        case 1002: actionPaste->trigger(); break;
        case 1005: actSetReadOnly->trigger(); break;
        case 1006: actAutoFillNum->trigger(); break;
        case 1012: ActionCellFont->trigger(); break;
        case 1203: ActionAlignStyleExecute(nullptr); break;
        case 1204: ActionCellBgColorExecute(nullptr); break;
        case 1205: ActionCellGraphicExecute(nullptr); break;
        case 1211:
            // A sketch belongs to one cell: the one clicked.
            if (WorksheetDialogs::DrawingEditorPresent()) {
                // The values start at the clicked cell, and GetMergeRange fills in the merge area
                // that contains it.
                int c1 = col, r1 = row, c2 = col, r2 = row;
                docCell->GetMergeRange(col, row, c1, r1, c2, r2);
                // The cursor moves only when the current cell is not already the lead cell of that
                // area. For example, clicking (5,2) inside an area led by (4,2) while (4,2) is
                // current leaves it there.
                if (col >= 1 && row >= 1 && (docCell->GetCurrentCol() != c1 || docCell->GetCurrentRow() != r1))
                    docCell->MoveToCell(col, row);
                actCellDrawExecute(nullptr);
            }
            break;
        case 1206: actSpecialCharExecute(nullptr); break;
        case 1207: AppendFrequentPhrase(); break;
        case 1013: ActionLinkSysDoc->trigger(); break;
        case 1014: actionCellLock->trigger(); break;
        case 1015: actionCellUnlockExecute(nullptr); break;
        case 1202: actionCellAsProjectPropExecute(nullptr); break;
        case 1301: actInsertCommentExecute(nullptr); break;
        case 1208: DefineReferencePairs(); break;
        case 1300: actPrintSelectRangeExecute(nullptr); break;
        case 1500: actSetSpecRemarksExecute(nullptr); break;
        case 1501: actCellSampleExecute(nullptr); break;
        case 1042: mnuAppendSheetClick(nullptr); break;
        case 1045: mnuCloneSheetClick(nullptr); break;
        case 1041: mnuDeleteSheetClick(nullptr); break;
        case 1044: mnuRenameSheetClick(nullptr); break;
        case 1046: actPrintCurSheetExecute(nullptr); break;
        default: break;
        }
    });
}

// Appends the phrase chosen in the dialog to the current cell's text, so "abc" with the phrase
// "def" gives "abcdef". Any dialog result other than 1 leaves the cell untouched.
void TformDocument::AppendFrequentPhrase() {
    QString phrase;
    if (WorksheetDialogs::ExecFrequentWords(this, phrase) != 1)
        return;
    const int s = docCell->GetCurSheet(), c = docCell->GetCurrentCol(), r = docCell->GetCurrentRow();
    docCell->SetCellString(c, r, s, docCell->GetCellString(c, r, s) + phrase);
    SetDocModified(true);
}

// Sends one name/value pair to the controller for each labelled cell in the selection; without a
// controller, nothing happens.
void TformDocument::DefineReferencePairs() {
    CenterController *controller = ProgramGlobals::centerController();
    if (!controller)
        return;
    const int s = docCell->GetCurSheet();
    int startCol = 0, startRow = 0, endCol = -1, endRow = -1;
    docCell->GetSelectRange(startCol, startRow, endCol, endRow);
    // Columns form the outer loop, so pairs reach the controller column by column, top to bottom
    // within each column.
    for (int c = startCol; c <= endCol; ++c)
        for (int r = startRow; r <= endRow; ++r) {
            // A read-only area's first cell names, the writable area right of it holds the value.
            int c1, r1, c2, r2;
            docCell->GetMergeRange(c, r, c1, r1, c2, r2);
            // A cell is skipped unless it leads its merge area, a column exists right of that
            // area, the cell is read-only and the cell right of the area is writable. For example,
            // a read-only name merged over columns 2 to 3 of row 4 pairs with the area starting at
            // column 4, row 4.
            if (c1 != c || r1 != r || c2 + 1 >= docCell->GetCols(s) || !IsCellReadOnly(docCell, s, c, r) ||
                IsCellReadOnly(docCell, s, c2 + 1, r))
                continue;
            int v1, w1, v2, w2;
            // The value comes from the lead cell of the merge area that contains the right
            // neighbour, and that lead cell may lie above the neighbour.
            docCell->GetMergeRange(c2 + 1, r, v1, w1, v2, w2);
            // A name the settings file cannot keep as a key is passed over.
            controller->SetCellRefContent(StripLineBreaks(docCell->GetCellString(c, r, s)),
                                          StripLineBreaks(docCell->GetCellString(v1, w1, s)));
        }
}

// --- Sheets ---------------------------------------------------------------------------

void TformDocument::SheetListChanged() {
    // Sample flags are cleared first, only worksheets load them again, and the undo/redo state is
    // refreshed last.
    ResetSampleFlags();
    if (kind == 1)
        LoadSampleFlags();
    UpdateUndoRedo();
}

void TformDocument::mnuCloneSheetClick(QObject *) {
    const int source = docCell->GetCurSheet();
    const int sheets = docCell->GetTotalSheets();
    // The new sheet goes in at index sheets, after the last one. If the count is unchanged
    // afterwards, the component refused the sheet at its limit.
    docCell->InsertSheet(sheets, 1);
    if (docCell->GetTotalSheets() == sheets) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("工作表的表页已经达到上限，不能再增加表页。"), mkError,
                       mbOK);
        return;
    }
    docCell->CopySheet(docCell->GetCurSheet(), source);
    // The copy is named after its source: a source label "X" gives "X克隆" on the new last sheet.
    docCell->SetSheetLabel(sheets, docCell->GetSheetLabel(source) + QStringLiteral("克隆"));
    SetDocModified(true);
    SheetListChanged();
}

void TformDocument::mnuDeleteSheetClick(QObject *) {
    // A workbook always keeps at least one sheet.
    if (docCell->GetTotalSheets() <= 1) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("本页已经是此工作表最后一页，不能被删除。"), mkError, mbOK);
        return;
    }
    const int s = docCell->GetCurSheet();
    // Sheet indexes start at 0, so the message counts from 1: deleting index 2 asks about page 3.
    if (ShowMessageBox(QStringLiteral("警告"), QStringLiteral("将要删除本工作表的第%1页，是否继续？").arg(s + 1),
                       mkWarning, mbYes | mbNo) != mrYes)
        return;
    // Sketches recorded on the sheet are listed before the delete, while its cells still exist.
    // The list taken with -1 after the delete shows which sketches are still in use.
    const QStringList drawings = RecordedSketches(s);
    docCell->DeleteSheet(s, 1);
    // Drawings no cell that stays records go with the sheet.
    const QStringList stay = RecordedSketches(-1);
    for (const QString &part : drawings)
        if (!stay.contains(part))
            RemoveSketch(part);
    // The first sheet's corner keeps the workbook's mark pictures.
    if (s == 0) {
        // Only non-negative indexes are written back, onto cell (0,0) of the sheet that is now
        // first.
        if (circleImageIndex >= 0)
            SetCellNoteValue(docCell, 0, 0, 0, CircleMarkKey, QString::number(circleImageIndex));
        if (triangleImageIndex >= 0)
            SetCellNoteValue(docCell, 0, 0, 0, TriangleMarkKey, QString::number(triangleImageIndex));
    }
    // The failed values may have gone with the sheet.
    Rejudge();
    SetDocModified(true);
    SheetListChanged();
}

void TformDocument::mnuRenameSheetClick(QObject *) {
    const int s = docCell->GetCurSheet();
    // The dialog starts with the current label, and cancelling keeps it.
    QString label = docCell->GetSheetLabel(s);
    if (!InputQueryDlg(QStringLiteral("输入页签"), QStringLiteral("请输入新的页签"), label))
        return;
    docCell->SetSheetLabel(s, label);
    SetDocModified(true);
}

// --- Formatted copy and paste ----------------------------------------------------------

void TformDocument::mnuFormattedCopyClick(QObject *) {
    // Copies the selected range with the component's CopyRange; GetCopiedSize later reports that
    // range's size for the paste.
    int c1, r1, c2, r2;
    docCell->GetSelectRange(c1, r1, c2, r2);
    docCell->CopyRange(c1, r1, c2, r2);
}

void TformDocument::mnuFormattedPasteClick(QObject *) {
    int cols = 0, rows = 0;
    // When GetCopiedSize fails, nothing has been copied and the paste stops without a message.
    if (!docCell->GetCopiedSize(cols, rows))
        return;
    const int s = docCell->GetCurSheet(), col = docCell->GetCurrentCol(), row = docCell->GetCurrentRow();
    if (!FullEditing()) {
        // The paste takes notes and input styles along and unmerges the
        // target: no read-only cell, nor a merge area led by one, may lie
        // under it.
        const int c2 = std::min(col + cols, docCell->GetCols(s)) - 1;
        const int r2 = std::min(row + rows, docCell->GetRows(s)) - 1;
        for (int c = col; c <= c2; ++c)
            for (int r = row; r <= r2; ++r) {
                int a1, b1, a2, b2;
                docCell->GetMergeRange(c, r, a1, b1, a2, b2);
                // A read-only cell is reported as itself. A writable cell is reported through its
                // merge area's lead cell when that lead cell is read-only, and passes otherwise.
                int rc = c, rr = r;
                if (!IsCellReadOnly(docCell, s, c, r)) {
                    if (!IsCellReadOnly(docCell, s, a1, b1))
                        continue;
                    rc = a1;
                    rr = b1;
                }
                const QString detail = QStringLiteral("目标区域范围：(%1,%2),(%3,%4),当前检测到只读单元格:(%5,%6)")
                                           .arg(col)
                                           .arg(row)
                                           .arg(c2)
                                           .arg(r2)
                                           .arg(rc)
                                           .arg(rr);
                // The first offending cell stops the whole paste, and the detail names the target
                // range and that cell.
                ShowMessageBox(QString(), PasteRefusal + PasteHint, mkError, mbOK, detail);
                return;
            }
    }
    // In full editing the check is skipped and the paste goes over read-only cells too.
    docCell->Paste(col, row, 0, 1, 0);
    docCell->ReDraw();
    SetDocModified(true);
    UpdateUndoRedo();
}
