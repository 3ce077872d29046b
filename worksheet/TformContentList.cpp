/*
 * Builds a printable table of contents for the tree node selected in the active project. It fills
 * the library's ContentList.cll template with one row per folder, template worksheet or outside
 * folder, then lets the user format, print, preview or export the result. BuildContentList opens
 * the template and calls FillFromSelectedNode, which recurses through AddContentRows into
 * WriteContentRow; entryNumber and firstTopFolder carry state across those calls. A click on a
 * cell makes the toolbar show that cell's font, style, alignment and wrap. Each toolbar change is
 * applied to every selected cell through ForEachSelected, and the cell's row and column menus
 * insert, delete or append rows and columns.
 */
#include "TformContentList.h"

#include "AppFolder.h"
#include "DbTreeView.h"
#include "Gb18030.h"
#include "MessageDialogTypes.h"
#include "Modal.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "SysDataDef.h"
#include "TCell.h"
#include "Utility.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <QList>

namespace {

// Columns of an entry row.
constexpr int NumberCol = 1, CodeCol = 2, NameCol = 3;

// The longest tail of text whose GB18030 form has at most maxBytes bytes,
// never split inside a character.
QString RightBytes(const QString &text, int maxBytes) {
    // The text is walked backwards one character at a time until the next one would pass maxBytes.
    // For example, "AB统" with maxBytes 3 takes 统 (2 bytes) and B (1 byte); A would make 4, so the
    // result is "B统".
    int start = int(text.size()), bytes = 0;
    while (start > 0) {
        int from = start - 1;
        // A low surrogate preceded by a high surrogate is measured and taken together with it, so
        // a supplementary character is never split.
        if (from > 0 && text.at(from).isLowSurrogate() && text.at(from - 1).isHighSurrogate())
            --from;
        const int size = Gb18030::byteLength(text.mid(from, start - from));
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        start = from;
    }
    return text.mid(start);
}

// Checkable buttons act as toggles whose checked state the slots read back when they compute
// styles and alignment.
QToolButton *ToolButton(QToolBar *bar, const char *name, const QString &text, const QString &hint, bool checkable) {
    auto *button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

} // namespace

TformContentList::TformContentList(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("formContentList"));
    setWindowTitle(QStringLiteral("目录"));
    setSizeGripEnabled(true);
    resize(743, 579);
    // The dialog is centred on the primary screen's available area; with no screen it keeps its
    // default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    CreateToolBar();
    layout->addWidget(tlbCellFormat);

    cellContentList = new TCell(this);
    cellContentList->setObjectName(QStringLiteral("cellContentList"));
    layout->addWidget(cellContentList, 1);
    connect(cellContentList, &TCell::OnMouseLClick, this, &TformContentList::cellContentListMouseLClick);
    connect(cellContentList, &TCell::OnMenuStart, this, &TformContentList::cellContentListMenuStart);
    connect(cellContentList, &TCell::OnMenuCommand, this, &TformContentList::cellContentListMenuCommand);

    auto *pnl1 = new QWidget(this);
    pnl1->setObjectName(QStringLiteral("pnl1"));
    auto *buttons = new QHBoxLayout(pnl1);
    buttons->addStretch(1);
    // Auto-default is turned off so none of the three buttons becomes the dialog's default button
    // when it takes focus.
    const auto button = [pnl1, buttons](QPushButton *&member, const char *name, const QString &caption) {
        member = new QPushButton(caption, pnl1);
        member->setObjectName(QString::fromLatin1(name));
        member->setAutoDefault(false);
        buttons->addWidget(member);
    };
    button(btnPreview, "btnPreview", QStringLiteral("打印预览(&R)"));
    button(btnPrint, "btnPrint", QStringLiteral("打印(&P)"));
    button(btnClose, "btnClose", QStringLiteral("关闭(&C)"));
    layout->addWidget(pnl1);
    connect(btnPreview, &QPushButton::clicked, this, &TformContentList::btnPreviewClick);
    connect(btnPrint, &QPushButton::clicked, this, &TformContentList::btnPrintClick);
    connect(btnClose, &QPushButton::clicked, this, &TformContentList::btnCloseClick);
}

void TformContentList::CreateToolBar() {
    tlbCellFormat = new QToolBar(QStringLiteral("单元格格式工具"), this);
    tlbCellFormat->setObjectName(QStringLiteral("tlbCellFormat"));

    Combo_FontName = new QComboBox(tlbCellFormat);
    Combo_FontName->setObjectName(QStringLiteral("Combo_FontName"));
    Combo_FontName->setToolTip(QStringLiteral("字体"));
    Combo_FontName->setEditable(true);
    Combo_FontName->setMaxVisibleItems(20);
    // The font list holds the installed families; because the combo is editable, "宋体" is shown as
    // its text even when that family is not in the list.
    Combo_FontName->addItems(QFontDatabase::families());
    Combo_FontName->setCurrentText(QStringLiteral("宋体"));
    tlbCellFormat->addWidget(Combo_FontName);
    connect(Combo_FontName, &QComboBox::textActivated, this, &TformContentList::Combo_FontNameChange);

    Combo_FontSize = new QComboBox(tlbCellFormat);
    Combo_FontSize->setObjectName(QStringLiteral("Combo_FontSize"));
    Combo_FontSize->setToolTip(QStringLiteral("字号"));
    Combo_FontSize->setEditable(true);
    for (int size : {5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 36, 42, 48, 72, 100, 150, 300,
                     500, 800, 1200, 2000})
        Combo_FontSize->addItem(QString::number(size));
    Combo_FontSize->setCurrentText(QStringLiteral("10"));
    tlbCellFormat->addWidget(Combo_FontSize);
    connect(Combo_FontSize, &QComboBox::textActivated, this, &TformContentList::Combo_FontSizeChange);

    TB_FontStyleBold = ToolButton(tlbCellFormat, "TB_FontStyleBold", QStringLiteral("B"), QStringLiteral("粗体"), true);
    TB_FontStyleItalic =
        ToolButton(tlbCellFormat, "TB_FontStyleItalic", QStringLiteral("I"), QStringLiteral("斜体"), true);
    TB_FontStyleUnderline =
        ToolButton(tlbCellFormat, "TB_FontStyleUnderline", QStringLiteral("U"), QStringLiteral("下划线"), true);
    // All three style buttons share one slot, which rebuilds the whole style from all three
    // checked states and not just the clicked one.
    for (QToolButton *b : {TB_FontStyleBold, TB_FontStyleItalic, TB_FontStyleUnderline})
        connect(b, &QToolButton::clicked, this, [this, b] { TB_FontStyleBoldClick(b); });

    TB_BackColor = ToolButton(tlbCellFormat, "TB_BackColor", QStringLiteral("色"), QStringLiteral("背景色"), false);
    connect(TB_BackColor, &QToolButton::clicked, this, &TformContentList::TB_BackColorClick);
    toolbtnCellWrap =
        ToolButton(tlbCellFormat, "toolbtnCellWrap", QStringLiteral("折"), QStringLiteral("折行显示"), true);
    connect(toolbtnCellWrap, &QToolButton::clicked, this, [this] { toolbtnCellWrapClick(toolbtnCellWrap); });

    TB_FontAlignLeft = ToolButton(tlbCellFormat, "TB_FontAlignLeft", QStringLiteral("左"), QStringLiteral("居左"), true);
    TB_FontAlignBet1 =
        ToolButton(tlbCellFormat, "TB_FontAlignBet1", QStringLiteral("中"), QStringLiteral("水平居中"), true);
    TB_FontAlignRight =
        ToolButton(tlbCellFormat, "TB_FontAlignRight", QStringLiteral("右"), QStringLiteral("居右"), true);
    tlbCellFormat->addSeparator()->setObjectName(QStringLiteral("toolbtn1"));
    TB_FontAligntop = ToolButton(tlbCellFormat, "TB_FontAligntop", QStringLiteral("上"), QStringLiteral("居上"), true);
    TB_FontAlignBet2 =
        ToolButton(tlbCellFormat, "TB_FontAlignBet2", QStringLiteral("正"), QStringLiteral("垂直居中"), true);
    TB_FontAlignbottom =
        ToolButton(tlbCellFormat, "TB_FontAlignbottom", QStringLiteral("下"), QStringLiteral("居下"), true);
    // The six alignment buttons share one slot, which uses the sender to keep at most one button
    // down in its group.
    for (QToolButton *b : {TB_FontAlignLeft, TB_FontAlignBet1, TB_FontAlignRight, TB_FontAligntop, TB_FontAlignBet2,
                           TB_FontAlignbottom})
        connect(b, &QToolButton::clicked, this, [this, b] { TB_FontAlignLeftClick(b); });

    tlbCellFormat->addSeparator()->setObjectName(QStringLiteral("btnSep"));
    btnExportExcel =
        ToolButton(tlbCellFormat, "btnExportExcel", QStringLiteral("Excel"), QStringLiteral("导出为Excel"), false);
    connect(btnExportExcel, &QToolButton::clicked, this, &TformContentList::btnExportExcelClick);
}

// --- Building ----------------------------------------------------------------------------

bool TformContentList::BuildContentList(bool complete) {
    TCell *cell = cellContentList;
    const QString path = AppFolder() + LibFolderName + QStringLiteral("/ContentList.cll");
    // A result of zero or less from OpenFile counts as a failure, and the template path is shown
    // as the message's detail.
    if (cell->OpenFile(path, QString()) <= 0) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("不能打开目录模板。"), mkError, mbOK, path);
        return false;
    }
    cell->SetCurSheet(0);
    FillFromSelectedNode(complete);
    // Once filling is done, the two rows starting at GetRows(0) - 2 are deleted, and each column
    // of the row that is then last gets SetCellBorder with 3, 3.
    cell->DeleteRow(cell->GetRows(0) - 2, 2, 0);
    const int last = cell->GetRows(0) - 1;
    for (int c = 0; c < cell->GetCols(0); ++c)
        cell->SetCellBorder(c, last, 0, 3, 3);
    // The inserts and writes made while building would mark the sheet modified; this resets the
    // flag.
    cell->SetModified(false);
    return true;
}

void TformContentList::FillFromSelectedNode(bool complete) {
    ProjectFile *project = ProgramGlobals::activeProject();
    // With no active project, no tree or no current node, the template is left with only its own
    // rows.
    QTreeWidgetItem *node = project && project->treeView ? project->treeView->currentItem() : nullptr;
    if (node)
        AddContentRows(node, 0, complete);
}

QString TformContentList::ShortenCode(const QString &code) {
    // The result keeps the first 2 and the last 5 GB18030 bytes. For example, "AB统表CDE" gives "AB"
    // plus "表CDE" (5 bytes), because adding 统 would make 7.
    return Gb18030::leftBytes(code, 2) + RightBytes(code, 5);
}

void TformContentList::AddContentRows(QTreeWidgetItem *node, int depth, bool complete) {
    const NodeRec *rec = GetNodeRec(node);
    // A worksheet never forms a row of its own, and a deleted node is skipped together with its
    // whole subtree, because the recursion below is never reached.
    if (!rec || rec->Type == ntWorksheet || rec->Deleted)
        return;
    // A template stands for its worksheets, each listed under its own name.
    QList<QTreeWidgetItem *> worksheets;
    if (rec->Type == ntTemplate)
        for (int i = 0; i < node->childCount(); ++i)
            if (const NodeRec *child = GetNodeRec(node->child(i)); child && child->Type == ntWorksheet && !child->Deleted)
                worksheets.append(node->child(i));
    // A template with no live worksheet is listed only in complete mode.
    if (rec->Type == ntTemplate && worksheets.isEmpty() && !complete)
        return;
    // Like a template without worksheets, a folder of outside files that
    // holds none (the recycled left aside) is left out of the ordinary table.
    if (rec->Type == ntOutsideFolder && !complete) {
        bool holdsFiles = false;
        // holdsFiles turns true at the first child that has a record and is not deleted; children
        // without a record are not counted.
        for (int i = 0; i < node->childCount() && !holdsFiles; ++i)
            if (const NodeRec *child = GetNodeRec(node->child(i)))
                holdsFiles = !child->Deleted;
        if (!holdsFiles)
            return;
    }
    const QString title = node->text(0);
    // A title "code_name" splits at its last underscore, so "A01_资产" gives code "A01" and name
    // "资产". With no underscore, cut is -1, the code is empty and mid(0) gives the whole title.
    const int cut = int(title.lastIndexOf(u'_'));
    QString code = cut >= 0 ? title.left(cut) : QString();
    // Only codes that contain "统表" are shortened.
    if (code.contains(QStringLiteral("统表")))
        code = ShortenCode(code);

    // Each depth-1 folder after the first gets an extra blank row inserted before the last row,
    // which separates the top-level groups.
    if (rec->Type == ntFolder && depth == 1) {
        if (firstTopFolder)
            firstTopFolder = false;
        else
            cellContentList->InsertRow(cellContentList->GetRows(0) - 1, 1, 0);
    }
    // A node without listed worksheets gets one row, numbered only for a template or outside
    // folder and set in 黑体 only for a folder. A template with worksheets gets one numbered row per
    // worksheet, each with the template's code. Names are indented two spaces per depth level.
    if (worksheets.isEmpty()) {
        WriteContentRow(code, QString(2 * depth, u' ') + title.mid(cut + 1),
                        rec->Type == ntTemplate || rec->Type == ntOutsideFolder, rec->Type == ntFolder);
    } else {
        for (QTreeWidgetItem *worksheet : std::as_const(worksheets))
            WriteContentRow(code, QString(2 * depth, u' ') + worksheet->text(0), true, false);
    }

    // Every child is visited, including worksheets, which return at once because of the check at
    // the top.
    for (int i = 0; i < node->childCount(); ++i)
        AddContentRows(node->child(i), depth + 1, complete);
}

void TformContentList::WriteContentRow(const QString &code, const QString &name, bool numbered, bool folder) {
    TCell *cell = cellContentList;
    // With R rows, a row is inserted at R - 1 (giving R + 1 rows) and the entry is written at R -
    // 2, the row just above the inserted one. The inserted row stays blank below the newest entry.
    cell->InsertRow(cell->GetRows(0) - 1, 1, 0);
    const int row = cell->GetRows(0) - 3;
    cell->S(NameCol, row, 0, name);
    cell->S(CodeCol, row, 0, code);
    // entryNumber is incremented before it is written, so numbering runs on from its current value
    // across the whole build.
    if (numbered)
        cell->S(NumberCol, row, 0, QString::number(++entryNumber));
    if (folder)
        cell->SetCellFont(NameCol, row, 0, cell->FindFontIndex(QStringLiteral("黑体"), 1));
    // The row height is set to 1.5 times the row's best height, truncated to an integer.
    cell->SetRowHeight(1, int(cell->GetRowBestHeight(row) * 1.5), row, 0);
}

// --- Format tool bar ---------------------------------------------------------------------

void TformContentList::cellContentListMouseLClick(int col, int row, int updn) {
    // Only updn 0 with a click inside the sheet (column and row above 0) updates the toolbar. The
    // values are read from the current cell, not from the col and row passed in.
    if (updn != 0 || col <= 0 || row <= 0)
        return;
    TCell *cell = cellContentList;
    const int s = cell->GetCurSheet(), c = cell->GetCurrentCol(), r = cell->GetCurrentRow();
    const int font = cell->GetCellFont(c, r, s);
    // A font index of -1 shows the default "宋体"; any other negative index leaves the combo as it
    // was.
    if (font == -1)
        Combo_FontName->setCurrentText(QStringLiteral("宋体"));
    else if (font >= 0)
        Combo_FontName->setCurrentText(cell->GetFontName(font));
    const int size = int(cell->GetCellFontSize(c, r, s));
    // A font size of 0 is shown as the default "10".
    Combo_FontSize->setCurrentText(size == 0 ? QStringLiteral("10") : QString::number(size));
    const int style = cell->GetCellFontStyle(c, r, s);
    // Only even styles from 0 to 14 are shown, with bit 2 for bold, 4 for italic and 8 for
    // underline; for example, 6 is bold and italic. Any other value leaves the three buttons
    // unchanged.
    if (style >= 0 && style <= 14 && style % 2 == 0) {
        TB_FontStyleBold->setChecked(style & 2);
        TB_FontStyleItalic->setChecked(style & 4);
        TB_FontStyleUnderline->setChecked(style & 8);
    }
    const int align = cell->GetCellAlign(c, r, s);
    // Alignment bits: 1 left, 4 horizontal centre, 2 right, 8 top, 32 vertical centre, 16 bottom.
    TB_FontAlignLeft->setChecked(align & 1);
    TB_FontAlignBet1->setChecked(align & 4);
    TB_FontAlignRight->setChecked(align & 2);
    TB_FontAligntop->setChecked(align & 8);
    TB_FontAlignBet2->setChecked(align & 32);
    TB_FontAlignbottom->setChecked(align & 16);
    // Text style 2 counts as wrapped, matching toolbtnCellWrapClick, which writes 2 or 1.
    toolbtnCellWrap->setChecked(cell->GetCellTextStyle(c, r, s) == 2);
}

template <typename Apply> void TformContentList::ForEachSelected(Apply apply) {
    TCell *cell = cellContentList;
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    // The selection is taken as an inclusive rectangle from (c1, r1) to (c2, r2) on the current
    // sheet, and the widget is updated after each cell.
    cell->GetSelectRange(c1, r1, c2, r2);
    const int s = cell->GetCurSheet();
    for (int c = c1; c <= c2; ++c)
        for (int r = r1; r <= r2; ++r) {
            apply(c, r, s);
            cell->update();
        }
}

void TformContentList::Combo_FontNameChange() {
    // The font name is whatever text the combo holds, typed or chosen, and FindFontIndex turns it
    // into an index once for all selected cells.
    const int font = cellContentList->FindFontIndex(Combo_FontName->currentText(), 1);
    ForEachSelected([this, font](int c, int r, int s) { cellContentList->SetCellFont(c, r, s, font); });
    cellContentList->ReDraw();
}

void TformContentList::Combo_FontSizeChange() {
    bool ok = false;
    // Surrounding spaces are trimmed; text that is not a whole number changes nothing.
    const int size = Combo_FontSize->currentText().trimmed().toInt(&ok);
    if (!ok)
        return;
    ForEachSelected([this, size](int c, int r, int s) { cellContentList->SetCellFontSize(c, r, s, double(size)); });
    cellContentList->ReDraw();
}

void TformContentList::TB_FontStyleBoldClick(QToolButton *sender) {
    // When IsXPBeforeSP2() answers true, the sender's checked state is inverted before the buttons
    // are read.
    if (IsXPBeforeSP2() && sender)
        sender->setChecked(!sender->isChecked());
    // The style is the sum of the checked bits, so bold and underline give 10. It replaces the
    // selected cells' previous style.
    const int style = (TB_FontStyleBold->isChecked() ? 2 : 0) + (TB_FontStyleItalic->isChecked() ? 4 : 0) +
                      (TB_FontStyleUnderline->isChecked() ? 8 : 0);
    ForEachSelected([this, style](int c, int r, int s) { cellContentList->SetCellFontStyle(c, r, s, style); });
}

void TformContentList::toolbtnCellWrapClick(QToolButton *sender) {
    if (IsXPBeforeSP2() && sender)
        sender->setChecked(!sender->isChecked());
    // Style 2 turns wrapping on and 1 turns it off for every selected cell.
    const int style = toolbtnCellWrap->isChecked() ? 2 : 1;
    ForEachSelected([this, style](int c, int r, int s) { cellContentList->SetCellTextStyle(c, r, s, style); });
}

void TformContentList::TB_FontAlignLeftClick(QToolButton *sender) {
    if (IsXPBeforeSP2() && sender)
        sender->setChecked(!sender->isChecked());
    // Each group holds at most one button down.
    const QList<QToolButton *> groups[] = {{TB_FontAlignLeft, TB_FontAlignBet1, TB_FontAlignRight},
                                           {TB_FontAligntop, TB_FontAlignBet2, TB_FontAlignbottom}};
    // The other buttons of a group are unchecked only when the sender has just been checked;
    // unchecking a button leaves its group with none down.
    for (const QList<QToolButton *> &group : groups)
        if (sender && sender->isChecked() && group.contains(sender))
            for (QToolButton *b : group)
                if (b != sender)
                    b->setChecked(false);
    // CellAlignCode combines the six states into a single alignment code that is applied to every
    // selected cell.
    const int align = CellAlignCode(TB_FontAlignLeft->isChecked(), TB_FontAlignBet1->isChecked(),
                                    TB_FontAlignRight->isChecked(), TB_FontAligntop->isChecked(),
                                    TB_FontAlignBet2->isChecked(), TB_FontAlignbottom->isChecked());
    ForEachSelected([this, align](int c, int r, int s) { cellContentList->SetCellAlign(c, r, s, align); });
}

void TformContentList::TB_BackColorClick() {
    TCell *cell = cellContentList;
    const int s = cell->GetCurSheet();
    const int index = cell->GetCellBackColor(cell->GetCurrentCol(), cell->GetCurrentRow(), s);
    // Colours are held as 0x00BBGGRR and split into red, green and blue. A cell with no colour
    // index starts the colour dialog at white.
    const int rgb = index >= 0 ? cell->GetColor(index) : 0xFFFFFF;
    const QColor preset(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
    const QColor chosen = Modal::getColor(preset, this);
    // A cancelled colour dialog gives an invalid colour, and nothing changes.
    if (!chosen.isValid())
        return;
    // The chosen colour is packed back into 0x00BBGGRR form before its index is looked up.
    const int color = cell->FindColorIndex(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16), 1);
    ForEachSelected([cell, color](int c, int r, int sheet) { cell->SetCellBackColor(c, r, sheet, color); });
}

// --- Row and column menu -----------------------------------------------------------------

void TformContentList::cellContentListMenuStart(int, int, int area) {
    TCell *cell = cellContentList;
    // Area 2 adds the row items 2001 to 2003 and area 3 the column items 3001 to 3003; any other
    // area adds nothing.
    if (area == 2) {
        cell->AddPopMenu(2001, QStringLiteral("插入表行"), 0);
        cell->AddPopMenu(2002, QStringLiteral("删除表行"), 0);
        cell->AddPopMenu(2003, QStringLiteral("追加表行"), 0);
    } else if (area == 3) {
        cell->AddPopMenu(3001, QStringLiteral("插入表列"), 0);
        cell->AddPopMenu(3002, QStringLiteral("删除表列"), 0);
        cell->AddPopMenu(3003, QStringLiteral("追加表列"), 0);
    }
}

void TformContentList::cellContentListMenuCommand(int col, int row, int id) {
    TCell *cell = cellContentList;
    // Every command works on sheet 0. Deleting asks for confirmation first, and appending inserts
    // at GetRows(0) or GetCols(0), after the last row or column.
    switch (id) {
    case 2001:
        cell->InsertRow(row, 1, 0);
        break;
    case 2002:
        if (ShowMessageBox(QStringLiteral("确认"), QStringLiteral("是否删除当前行?"), mkWarning, mbYes | mbCancel) ==
            mrYes)
            cell->DeleteRow(row, 1, 0);
        break;
    case 2003:
        cell->InsertRow(cell->GetRows(0), 1, 0);
        break;
    case 3001:
        cell->InsertCol(col, 1, 0);
        break;
    case 3002:
        if (ShowMessageBox(QStringLiteral("确认"), QStringLiteral("是否删除当前列?"), mkWarning, mbYes | mbCancel) ==
            mrYes)
            cell->DeleteCol(col, 1, 0);
        break;
    case 3003:
        cell->InsertCol(cell->GetCols(0), 1, 0);
        break;
    default:
        break;
    }
}

// --- Buttons -----------------------------------------------------------------------------

void TformContentList::btnExportExcelClick() { cellContentList->ExportExcelDlg(); }

void TformContentList::btnPreviewClick() { cellContentList->PrintPreview(1, 0); }

void TformContentList::btnPrintClick() { cellContentList->PrintSheet(1, 0); }

void TformContentList::btnCloseClick() { reject(); }
