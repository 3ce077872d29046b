// TformMain: the cell tools of the main window — font, size, style, wrap and
// alignment, background colour, grid lines, borders and slashes, the marks,
// clearing contents and pictures, the workbook's font sizes and the zoom —
// acting on the active worksheet window.

#include "TformMain.h"

#include "IDocumentWindow.h"
#include "MessageDialogTypes.h"
#include "TCell.h"
#include "Utility.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <QToolButton>

namespace {

// The font sizes and zooms the spreadsheet control takes.
constexpr int MinFontSize = 1, MaxFontSize = 400;
constexpr double MinScreenZoom = 0.05, MaxScreenZoom = 20;
constexpr double MinPrintZoom = 0.1, MaxPrintZoom = 10;
// An unset font size reads 0 and shows as 10.
constexpr int DefaultFontSize = 10;

// The content clear of "清除单元格内容": texts, numbers, formulas and pictures.
constexpr int ClearContentFlags = TCell::ClearTexts | TCell::ClearNumbers | TCell::ClearFormulas | TCell::ClearPictures;

const QString SlashRefusal = QStringLiteral("你的选择区域包含只读区域，不能在这个选择区域内画斜线。");
const QString SlashHint = QStringLiteral("\n\r如果需要在只读区域内画斜线，必须选择完全编辑模式。");
const QString GridRefusal = QStringLiteral("你的选择区域包含只读区域，不能在这个选择区域内修改网格线或者框线。");
const QString GridHint = QStringLiteral("\n\r如果需要在只读区域内修改网格线或者框线，必须选择完全编辑模式。");

// The selected block of the current sheet; false when nothing is selected.
bool SelectedBlock(TCell *cell, int &c1, int &r1, int &c2, int &r2) {
    cell->GetSelectRange(c1, r1, c2, r2);
    return c1 >= 0 && r1 >= 0 && c2 >= c1 && r2 >= r1;
}

// The popup item's place in its menu (the tools are told apart by it).
int ItemIndex(QAction *item) { return item ? item->data().toInt() : -1; }

} // namespace

// Connects the cell tool bars, the line popups and the zoom commands.
void TformMain::ConnectCellTools() {
    connect(Combo_FontName, &QComboBox::textActivated, this, [this] { Combo_FontNameChange(); });
    // A size is taken when picked from the list or confirmed with Enter. On
    // Enter the box itself activates an item other than its current one; a
    // size that is no item, or the current item typed again, is taken here.
    Combo_FontSize->setInsertPolicy(QComboBox::NoInsert);
    connect(Combo_FontSize, &QComboBox::textActivated, this, [this] { Combo_FontSizeChange(); });
    connect(Combo_FontSize->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        const QString text = Combo_FontSize->currentText();
        if (Combo_FontSize->findText(text) < 0 || Combo_FontSize->itemText(Combo_FontSize->currentIndex()) == text)
            Combo_FontSizeChange();
    });
    for (QAction *style : {TB_FontStyleBold, TB_FontStyleItalic, TB_FontStyleUnderline})
        connect(style, &QAction::triggered, this, &TformMain::TB_FontStyleBoldClick);
    connect(TB_BackColor, &QAction::triggered, this, &TformMain::TB_BackColorClick);
    connect(toolbtnCellWrap, &QAction::triggered, this, &TformMain::toolbtnCellWrapClick);
    for (QAction *align : {TB_FontAlignLeft, TB_FontAlignBet1, TB_FontAlignRight, TB_FontAligntop, TB_FontAlignBet2,
                           TB_FontAlignbottom})
        connect(align, &QAction::triggered, this, &TformMain::TB_FontAlignLeftClick);

    const QList<QAction *> draw = PMenu_DrawGridLine->actions();
    for (int i = 0; i < draw.size(); ++i) {
        QAction *item = draw.at(i);
        item->setData(i);
        connect(item, &QAction::triggered, this, [this, item, i] {
            if (i == 0)
                PMenu_DrawGridLine0Click(item);
            else if (i == 1)
                PMenu_DrawGridLine1Click();
            else if (i <= 5)
                PMenu_DrawGridLine2Click(item);
            else
                PMenu_DrawGridLine6Click(item);
        });
    }
    const QList<QAction *> clear = PMenu_ClearGridLine->actions();
    for (int i = 0; i < clear.size(); ++i) {
        QAction *item = clear.at(i);
        item->setData(i);
        connect(item, &QAction::triggered, this, [this, item, i] {
            if (i <= 1)
                TB_ClearGridLine0Click(item);
            else if (i <= 5)
                TB_ClearGridLine2Click(item);
            else
                TB_ClearGridLine6Click(item);
        });
    }
    connect(TB_DrawGridLine, &QToolButton::clicked, this, &TformMain::TB_DrawGridLineClick);
    connect(TB_ClearGridLine, &QToolButton::clicked, this, &TformMain::TB_ClearGridLineClick);
    connect(toolbtnSlash, &QAction::triggered, this, &TformMain::toolbtnSlashClick);
    connect(toolbtnAntiSlash, &QAction::triggered, this, &TformMain::toolbtnAntiSlashClick);

    connect(toolbtnCircle, &QAction::triggered, this, &TformMain::toolbtnCircleClick);
    connect(toolbtnSanjiao, &QAction::triggered, this, &TformMain::toolbtnSanjiaoClick);
    connect(btnCorrect, &QAction::triggered, this, &TformMain::btnCorrectClick);
    connect(btnWrong, &QAction::triggered, this, &TformMain::btnWrongClick);
    connect(btnClearGraphic, &QAction::triggered, this, &TformMain::btnClearGraphicClick);
    connect(toolbtnClear, &QAction::triggered, this, &TformMain::toolbtnClearClick);
    connect(btnZoomIn, &QAction::triggered, this, &TformMain::btnZoomInClick);
    connect(btnZoomOut, &QAction::triggered, this, &TformMain::btnZoomOutClick);
    connect(actionZoomIn, &QAction::triggered, this, &TformMain::actionZoomInExecute);
    connect(actionZoomOut, &QAction::triggered, this, &TformMain::actionZoomOutExecute);
}

// The active MDI child when it is a worksheet window with its control.
IDocumentWindow *TformMain::ActiveWorksheet() {
    IEditWindow *active = ActiveEditWindow();
    IDocumentWindow *document = active ? active->AsDocument() : nullptr;
    return document && document->GetDocCell() ? document : nullptr;
}

// The line style of the border tool bar's picker (2 细线 to 8 点点划线).
int TformMain::ChosenLineStyle() const { return std::max(ComboBox3->currentIndex(), 0) + 2; }

// The per-cell pattern: change runs for every cell of the selection (columns
// outer, rows inner) except, in limited editing, the read-only ones; then
// the control redraws and the worksheet is marked modified.
void TformMain::ApplyToSelection(const std::function<void(TCell *, int, int, int)> &change) {
    const bool full = IsFullEdit();
    ApplyToWholeSelection(QString(), QString(), [&](TCell *cell, int c1, int r1, int c2, int r2) {
        const int s = cell->GetCurSheet();
        for (int c = c1; c <= c2; ++c)
            for (int r = r1; r <= r2; ++r)
                if (full || !IsCellReadOnly(cell, s, c, r))
                    change(cell, c, r, s);
    });
}

// In full editing, or when the selection holds no read-only cell: true.
// Otherwise the refusal names the selection and the first read-only cell
// (columns outer, rows inner), and false.
bool TformMain::SelectionChangeable(TCell *cell, const QString &refusal, const QString &hint) {
    if (IsFullEdit())
        return true;
    int c1, r1, c2, r2;
    if (!SelectedBlock(cell, c1, r1, c2, r2))
        return true;
    const int s = cell->GetCurSheet();
    for (int c = c1; c <= c2; ++c)
        for (int r = r1; r <= r2; ++r)
            if (IsCellReadOnly(cell, s, c, r)) {
                const QString detail = QStringLiteral("选择区域范围：(%1,%2),(%3,%4),当前检测到只读单元格:(%5,%6)")
                                           .arg(c1)
                                           .arg(r1)
                                           .arg(c2)
                                           .arg(r2)
                                           .arg(c)
                                           .arg(r);
                ShowMessageBox(QString(), refusal + hint, mkError, mbOK, detail);
                return false;
            }
    return true;
}

// A whole-selection tool: with a refusal, refused as a whole in limited
// editing when a read-only cell is selected; otherwise change runs once on
// the selection, the control redraws and the worksheet is marked modified.
void TformMain::ApplyToWholeSelection(const QString &refusal, const QString &hint,
                                      const std::function<void(TCell *, int, int, int, int)> &change) {
    IDocumentWindow *document = ActiveWorksheet();
    if (!document)
        return;
    TCell *cell = document->GetDocCell();
    int c1, r1, c2, r2;
    if (!SelectedBlock(cell, c1, r1, c2, r2) || (!refusal.isEmpty() && !SelectionChangeable(cell, refusal, hint)))
        return;
    change(cell, c1, r1, c2, r2);
    cell->ReDraw();
    document->SetDocModified(true);
}

// --- Font, style, wrap and alignment ------------------------------------------------------

void TformMain::Combo_FontNameChange() {
    const QString name = Combo_FontName->currentText();
    if (name.isEmpty() || !ActiveWorksheet())
        return;
    ApplyToSelection([&name](TCell *cell, int c, int r, int s) { cell->SetCellFont(c, r, s, cell->FindFontIndex(name, 1)); });
}

void TformMain::Combo_FontSizeChange() {
    if (!ActiveWorksheet())
        return;
    const QString text = Combo_FontSize->currentText().trimmed();
    bool number = false;
    const int size = text.toInt(&number);
    if (!number || size < MinFontSize || size > MaxFontSize) {
        ShowMessageBox(QString(),
                       QStringLiteral("“%1”不是有效的字号，字号应该是%2到%3之间的整数。")
                           .arg(text)
                           .arg(MinFontSize)
                           .arg(MaxFontSize),
                       mkError, mbOK);
        return;
    }
    ApplyToSelection([size](TCell *cell, int c, int r, int s) { cell->SetCellFontSize(c, r, s, size); });
}

void TformMain::TB_FontStyleBoldClick() {
    const int style = (TB_FontStyleBold->isChecked() ? 2 : 0) + (TB_FontStyleItalic->isChecked() ? 4 : 0) +
                      (TB_FontStyleUnderline->isChecked() ? 8 : 0);
    ApplyToSelection([style](TCell *cell, int c, int r, int s) { cell->SetCellFontStyle(c, r, s, style); });
}

void TformMain::toolbtnCellWrapClick() {
    const int style = toolbtnCellWrap->isChecked() ? 2 : 1;
    ApplyToSelection([style](TCell *cell, int c, int r, int s) { cell->SetCellTextStyle(c, r, s, style); });
}

void TformMain::TB_FontAlignLeftClick() {
    const int align = CellAlignCode(TB_FontAlignLeft->isChecked(), TB_FontAlignBet1->isChecked(),
                                    TB_FontAlignRight->isChecked(), TB_FontAligntop->isChecked(),
                                    TB_FontAlignBet2->isChecked(), TB_FontAlignbottom->isChecked());
    ApplyToSelection([align](TCell *cell, int c, int r, int s) { cell->SetCellAlign(c, r, s, align); });
}

void TformMain::TB_BackColorClick() {
    // The worksheet's own action marks it modified when a colour is applied;
    // a cancelled dialog leaves it as it was.
    if (IDocumentWindow *document = ActiveWorksheet())
        document->ActionCellBgColorExecute(TB_BackColor);
}

// --- Grid lines, borders and slashes -------------------------------------------------------

void TformMain::TB_DrawGridLineClick() {
    if (QAction *item = PMenu_DrawGridLine->defaultAction())
        item->trigger();
}

void TformMain::TB_ClearGridLineClick() {
    if (QAction *item = PMenu_ClearGridLine->defaultAction())
        item->trigger();
}

// "画网格线": the four sides of every changeable cell.
void TformMain::PMenu_DrawGridLine0Click(QAction *sender) {
    PMenu_DrawGridLine->setDefaultAction(sender);
    const int style = ChosenLineStyle();
    ApplyToSelection([style](TCell *cell, int c, int r, int s) {
        for (int side = 0; side < 4; ++side)
            cell->SetCellBorder(c, r, s, side, style);
    });
}

// "画框线": the outline of the selection, read-only cells included. It
// does not become the popup's default.
void TformMain::PMenu_DrawGridLine1Click() {
    const int style = ChosenLineStyle();
    ApplyToWholeSelection(QString(), QString(), [style](TCell *cell, int c1, int r1, int c2, int r2) {
        const int s = cell->GetCurSheet();
        for (int c = c1; c <= c2; ++c) {
            cell->SetCellBorder(c, r1, s, 1, style);
            cell->SetCellBorder(c, r2, s, 3, style);
        }
        for (int r = r1; r <= r2; ++r) {
            cell->SetCellBorder(c1, r, s, 0, style);
            cell->SetCellBorder(c2, r, s, 2, style);
        }
    });
}

// "画单元格上线" / "下线" / "左线" / "右线": one side of every changeable cell.
void TformMain::PMenu_DrawGridLine2Click(QAction *sender) {
    static const int sides[] = {1, 3, 0, 2}; // items 2 to 5
    const int index = ItemIndex(sender);
    if (index < 2 || index > 5)
        return;
    PMenu_DrawGridLine->setDefaultAction(sender);
    const int side = sides[index - 2], style = ChosenLineStyle();
    ApplyToSelection([side, style](TCell *cell, int c, int r, int s) { cell->SetCellBorder(c, r, s, side, style); });
}

// "画正斜线" / "画反斜线" over the whole selection.
void TformMain::PMenu_DrawGridLine6Click(QAction *sender) {
    const int index = ItemIndex(sender);
    if (index != 6 && index != 7)
        return;
    PMenu_DrawGridLine->setDefaultAction(sender);
    const int style = ChosenLineStyle();
    ApplyToWholeSelection(SlashRefusal, SlashHint, [index, style](TCell *cell, int c1, int r1, int c2, int r2) {
        cell->DrawGridLine(c1, r1, c2, r2, index, style, -1);
    });
}

void TformMain::toolbtnSlashClick() { PMenu_DrawGridLine6Click(PMenu_DrawGridLine->actions().value(6)); }
void TformMain::toolbtnAntiSlashClick() { PMenu_DrawGridLine6Click(PMenu_DrawGridLine->actions().value(7)); }

// "抹网格线" / "抹框线" over the whole selection.
void TformMain::TB_ClearGridLine0Click(QAction *sender) {
    const int type = ItemIndex(sender);
    if (type == 0 || type == 1)
        ClearSelectionLines(sender, GridRefusal, GridHint);
}

// "抹单元格左线" / "右线" / "上线" / "下线": the side of every changeable cell
// (line types 2 to 5 are the items 2 to 5).
void TformMain::TB_ClearGridLine2Click(QAction *sender) {
    const int type = ItemIndex(sender);
    if (type < 2 || type > 5)
        return;
    PMenu_ClearGridLine->setDefaultAction(sender);
    ApplyToSelection([type](TCell *cell, int c, int r, int) { cell->ClearGridLine(c, r, c, r, type); });
}

// "抹正斜线" / "抹反斜线" over the whole selection.
void TformMain::TB_ClearGridLine6Click(QAction *sender) {
    const int type = ItemIndex(sender);
    if (type == 6 || type == 7)
        ClearSelectionLines(sender, SlashRefusal, SlashHint);
}

// The line type of the clearing popup's item (its place) cleared over the
// whole selection, which becomes the popup's default.
void TformMain::ClearSelectionLines(QAction *item, const QString &refusal, const QString &hint) {
    PMenu_ClearGridLine->setDefaultAction(item);
    const int type = ItemIndex(item);
    ApplyToWholeSelection(refusal, hint, [type](TCell *cell, int c1, int r1, int c2, int r2) {
        cell->ClearGridLine(c1, r1, c2, r2, type);
    });
}

// --- Marks and clearing ------------------------------------------------------------------------

// Picture image in the current cell; nothing while the workbook records no
// such mark (a -1 would remove the cell's picture instead).
void TformMain::MarkCurrentCell(int image) {
    IDocumentWindow *document = ActiveWorksheet();
    if (!document || image < 0)
        return;
    TCell *cell = document->GetDocCell();
    const int c = cell->GetCurrentCol(), r = cell->GetCurrentRow();
    if (c < 1 || r < 1)
        return;
    cell->SetCellImage(c, r, cell->GetCurSheet(), image, 1, 1, 1);
    cell->ReDraw();
    document->SetDocModified(true);
}

void TformMain::toolbtnCircleClick() {
    if (IDocumentWindow *document = ActiveWorksheet())
        MarkCurrentCell(document->CircleMarkIndex());
}

void TformMain::toolbtnSanjiaoClick() {
    if (IDocumentWindow *document = ActiveWorksheet())
        MarkCurrentCell(document->TriangleMarkIndex());
}

void TformMain::AppendToCurrentCell(const QString &text) {
    IDocumentWindow *document = ActiveWorksheet();
    if (!document)
        return;
    TCell *cell = document->GetDocCell();
    const int c = cell->GetCurrentCol(), r = cell->GetCurrentRow(), s = cell->GetCurSheet();
    if (c < 1 || r < 1)
        return;
    cell->SetCellString(c, r, s, cell->GetCellString(c, r, s) + text);
    cell->ReDraw();
    document->SetDocModified(true);
}

void TformMain::btnCorrectClick() { AppendToCurrentCell(QStringLiteral("√")); }
void TformMain::btnWrongClick() { AppendToCurrentCell(QStringLiteral("×")); }

// The window removes the pictures of the changeable selected cells and the
// sketch files it named for them.
void TformMain::btnClearGraphicClick() {
    if (IDocumentWindow *document = ActiveWorksheet())
        document->ClearCellGraphics();
}

void TformMain::toolbtnClearClick() {
    IDocumentWindow *document = ActiveWorksheet();
    if (!document)
        return;
    const QPointer<QWidget> window(document->GetWindow());
    if (ShowMessageBox(QStringLiteral("确认"), QStringLiteral("将要清除所选择单元格的所有内容，是否继续？"), mkQuestion,
                       mbYes | mbNo) != mrYes)
        return;
    // The question lets events run: act only on the window still active.
    if (!window || ActiveWorksheet() != document)
        return;
    ApplyToSelection([document](TCell *cell, int c, int r, int s) {
        cell->ClearArea(c, r, c, r, ClearContentFlags);
        cell->SetCellImage(c, r, s, -1, 0, 0, 0);
        document->EvaluateClearedCell(c, r, s);
    });
}

// --- Workbook fonts and zoom ----------------------------------------------------------------

void TformMain::StepWorkbookFonts(int step) {
    IDocumentWindow *document = ActiveWorksheet();
    if (!document || document->GetDocKind() != 1)
        return;
    TCell *cell = document->GetDocCell();
    for (int s = 0; s < cell->GetTotalSheets(); ++s)
        for (int c = 1; c < cell->GetCols(s); ++c)
            for (int r = 1; r < cell->GetRows(s); ++r) {
                int size = static_cast<int>(cell->GetCellFontSize(c, r, s));
                if (size <= 0)
                    size = DefaultFontSize;
                const int next = size + step;
                if (next >= MinFontSize && next <= MaxFontSize)
                    cell->SetCellFontSize(c, r, s, next);
            }
    cell->ReDraw();
    document->SetDocModified(true);
}

void TformMain::btnZoomInClick() { StepWorkbookFonts(1); }
void TformMain::btnZoomOutClick() { StepWorkbookFonts(-1); }

void TformMain::StepZoom(double factor) {
    IDocumentWindow *document = ActiveWorksheet();
    if (!document)
        return;
    const double screen = document->GetScreenZoom() * factor;
    if (screen >= MinScreenZoom && screen <= MaxScreenZoom)
        document->SetScreenZoom(screen);
    const double print = document->GetPrintZoom() * factor;
    if (print >= MinPrintZoom && print <= MaxPrintZoom)
        document->SetPrintZoom(print);
}

void TformMain::actionZoomInExecute() { StepZoom(1.1); }
void TformMain::actionZoomOutExecute() { StepZoom(10.0 / 11.0); }
