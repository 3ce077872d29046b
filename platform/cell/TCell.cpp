// TCell: files, cell contents, selection, properties and undo.
#include "TCell.h"

#include "CellDropList.h"
#include "CellEditor.h"
#include "CellLabel.h"
#include "CllCodec.h"
#include "SheetLayout.h"
#include "XlsxExport.h"

#include <QScrollBar>
#include <QThread>

TCell::TCell(QWidget *parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    // The scroll bars feed their value into setScroll, keeping the other axis's scroll. They take
    // no focus, so keys stay with the sheet.
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    vbar_ = new QScrollBar(Qt::Vertical, this);
    hbar_->setObjectName(QStringLiteral("cellHScroll"));
    vbar_->setObjectName(QStringLiteral("cellVScroll"));
    hbar_->setFocusPolicy(Qt::NoFocus);
    vbar_->setFocusPolicy(Qt::NoFocus);
    connect(hbar_, &QScrollBar::valueChanged, this, [this](int v) { setScroll(QPoint(v, scroll_.y())); });
    connect(vbar_, &QScrollBar::valueChanged, this, [this](int v) { setScroll(QPoint(scroll_.x(), v)); });
    // The single-shot step timer closes an open undo step once control is back in its event loop;
    // afterRecord starts it.
    stepTimer_.setSingleShot(true);
    connect(&stepTimer_, &QTimer::timeout, this, [this] {
        // A step opened before a nested event loop (a modal question of the
        // host) stays open until that loop has ended.
        if (QThread::currentThread()->loopLevel() > stepLoopLevel_)
            stepTimer_.start(50);
        else
            undo_.closeStep();
    });
    // While it runs, autoScroll_ calls autoScrollStep every 40 ms.
    autoScroll_.setInterval(40);
    connect(&autoScroll_, &QTimer::timeout, this, &TCell::autoScrollStep);
    // Starts on sheet 0 with current cell (1, 1), the first data cell.
    resetPosition();
}

TCell::~TCell() = default;

// The workbook takes the sheet index first; these helpers take it last.
Cell *TCell::cellRef(int c, int r, int s) { return book_.cellRef(s, c, r); }
const Cell *TCell::cell(int c, int r, int s) const { return book_.cell(s, c, r); }

// --- Undo records ---------------------------------------------------------------

void TCell::recordCell(int c, int r, int s) {
    // Each record is taken before its change is made, so undo restores the earlier state.
    // afterRecord then schedules the step to close.
    undo_.recordCell(book_, s, c, r);
    afterRecord();
}

void TCell::recordBlock(int s, const CellRange &block) {
    undo_.recordBlock(book_, s, block);
    afterRecord();
}

void TCell::recordLayout(int s) {
    undo_.recordLayout(book_, s);
    afterRecord();
}

void TCell::recordSheet(int s) {
    undo_.recordSheet(book_, s);
    afterRecord();
}

// A step stays open while the current event is handled and closes when
// control is back in the event loop that opened it.
void TCell::afterRecord() {
    // Only the first record of a step starts the timer; later records made while the same event is
    // handled join that step. A zero-interval timer fires once control is back in the event loop.
    if (!undo_.stepOpen() || stepTimer_.isActive())
        return;
    // The level is kept so the timeout can tell whether a nested loop is still running.
    stepLoopLevel_ = QThread::currentThread()->loopLevel();
    stepTimer_.start(0);
}

void TCell::closeUndoStep() {
    // The timer is stopped so that a pending timeout does not close the next step early.
    stepTimer_.stop();
    undo_.closeStep();
}

// The list of sheets changed: recorded steps no longer fit it.
void TCell::sheetsChanged() {
    // The timer is stopped first so that no pending close acts on the cleared history.
    stepTimer_.stop();
    undo_.clear();
}

// Every change from a call marks the workbook modified and asks for a repaint.
void TCell::changed() {
    modified_ = true;
    update();
}

void TCell::changedCell(int c, int r, int s) {
    modified_ = true;
    updateCell(c, r, s);
}

// A formula cell in view (the anchors of merged blocks in view included)
// may show any change.
bool TCell::formulaInView() const {
    const Sheet *sh = book_.sheet(curSheet_);
    if (!sh)
        return false;
    // Only data cells in view are scanned, from row and column 1 and cut to the sheet.
    const CellRange view = viewGeometry().visibleCells();
    for (int r = std::max(view.r1, 1); r <= std::min(view.r2, sh->rows() - 1); ++r)
        for (int c = std::max(view.c1, 1); c <= std::min(view.c2, sh->cols() - 1); ++c)
            if (sh->cell(c, r)->kind == Cell::Formula)
                return true;
    // A merge that overlaps the view counts through its top-left cell, which may lie outside the
    // scanned cells.
    for (const CellRange &m : sh->merges())
        if (m.intersects(view) && sh->cell(m.c1, m.r1) && sh->cell(m.c1, m.r1)->kind == Cell::Formula)
            return true;
    return false;
}

void TCell::updateCell(int c, int r, int s) {
    const Sheet *shown = book_.sheet(curSheet_);
    // With no sheet, page breaks shown, or a formula in view, the whole control repaints, because
    // a formula may show the changed value.
    if (!shown || showPageBreaks_ || formulaInView()) {
        update();
        return;
    }
    // A change on another sheet, or outside the shown sheet, repaints nothing.
    if (s != curSheet_ || !shown->isValid(c, r))
        return;
    // Borders and the selection frame reach a pixel or two past the block.
    constexpr int Margin = 3;
    // The cell's whole merged block is repainted, widened by Margin on each side.
    update(viewGeometry().blockRect(shown->mergeRange(c, r)).adjusted(-Margin, -Margin, Margin, Margin));
}

void TCell::resetPosition() {
    curSheet_ = 0;
    curCol_ = curRow_ = 1;
    selEnd_ = QPoint(1, 1);
    selection_.set(CellRange(1, 1, 1, 1));
    scroll_ = QPoint();
    firstTab_ = 0;
}

// Only LCID 2052 selects the Chinese text; every other value selects English.
QString TCell::localized(const QString &zh, const QString &en) const { return lcid_ == 2052 ? zh : en; }

// The text an edit starts from: the formula of a formula cell, else what the cell shows.
QString TCell::rawText(int c, int r, int s) const {
    const Cell *cl = cell(c, r, s);
    if (!cl)
        return QString();
    return cl->kind == Cell::Formula ? cl->text : book_.displayText(s, c, r);
}

// --- Addressing -------------------------------------------------------------

int TCell::GetTotalSheets() const { return book_.sheetCount(); }

int TCell::GetCols(int sheet) const {
    const Sheet *sh = book_.sheet(sheet);
    // A missing sheet answers 0 columns and 0 rows.
    return sh ? sh->cols() : 0;
}

int TCell::GetRows(int sheet) const {
    const Sheet *sh = book_.sheet(sheet);
    return sh ? sh->rows() : 0;
}

bool TCell::LabelToCell(const QString &label, int &col, int &row) const {
    return CellLabel::parseCell(label, col, row);
}

bool TCell::LabelToArea(const QString &label, int &c1, int &r1, int &c2, int &r2) const {
    return CellLabel::parseArea(label, c1, r1, c2, r2);
}

QString TCell::CellToLabel(int col, int row) const { return CellLabel::cellName(col, row); }

// --- Files ------------------------------------------------------------------

int TCell::OpenFile(const QString &path, const QString &password) {
    // An open edit is dropped, not saved, and undo history and render cache are cleared. The file
    // loads into a separate workbook, which replaces book_ only on success.
    endEdit(false);
    sheetsChanged();
    renderCache_.clear();
    Workbook loaded;
    const int rc = CllCodec::load(path, password, loaded);
    // The password is kept whether or not the load succeeded; later saves and appends use it.
    password_ = password;
    if (rc == CllCodec::Ok) {
        book_ = std::move(loaded);
        fileName_ = path;
    } else {
        book_.clear();
        fileName_.clear();
    }
    // After a failed open, the control holds an empty workbook. SaveFileKeepingEdit writes no file
    // and answers 0 until something marks it modified.
    emptyAfterFailedOpen_ = rc != CllCodec::Ok;
    modified_ = false;
    resetPosition();
    update();
    return rc;
}

int TCell::SaveFile(const QString &path, int mode) {
    // mode has no effect.
    Q_UNUSED(mode);
    // An open edit is committed first, so the saved file holds it.
    SaveEdit();
    return SaveFileKeepingEdit(path);
}

// The workbook holds nothing of an open edit until it is committed.
int TCell::SaveFileKeepingEdit(const QString &path) {
    // A change since the failed open makes the workbook the program's own.
    if (modified_)
        emptyAfterFailedOpen_ = false;
    // The result is 1 on success, the codec's code on failure, and 0 when nothing is written after
    // a failed open.
    saveError_.clear();
    if (emptyAfterFailedOpen_)
        return 0;
    const int rc = CllCodec::save(path, password_, book_, &saveError_);
    if (rc != CllCodec::Ok)
        return rc;
    // The file name and the cleared modified flag change only after a successful save.
    fileName_ = path;
    modified_ = false;
    return 1;
}

void TCell::SetFilePassword(const QString &password) { password_ = password; }

void TCell::closefile() { fileName_.clear(); }

QString TCell::GetFileName() const { return fileName_; }

int TCell::AppendSheetFromFile(const QString &path, int first, int count) {
    Workbook other;
    // A file is tried without a password first. Only when it is refused as a wrong password, and
    // this workbook has a password, is the load retried with that password.
    int rc = CllCodec::load(path, QString(), other);
    if (rc == CllCodec::WrongPassword && !password_.isEmpty())
        rc = CllCodec::load(path, password_, other);
    // The result is the number of sheets appended after a successful load, and the codec's code
    // otherwise.
    return rc == CllCodec::Ok ? appendSheets(other, first, count) : rc;
}

int TCell::AppendSheetFromFileEx(const QString &path, const QString &password, int first, int count) {
    Workbook other;
    const int rc = CllCodec::load(path, password, other);
    return rc == CllCodec::Ok ? appendSheets(other, first, count) : rc;
}

// Appends count sheets of other from first on; answers how many came.
int TCell::appendSheets(const Workbook &other, int first, int count) {
    const int n = book_.appendSheetsFrom(other, first, count);
    // When nothing was appended, undo history and the modified flag stay as they were.
    if (n > 0) {
        sheetsChanged();
        changed();
    }
    return n;
}

int TCell::ExportExcelFile(const QString &path) {
    SaveEdit();
    // The result is 1 on success and 0 on failure, with the reason in saveError_.
    return XlsxExport::write(book_, path, &saveError_) ? 1 : 0;
}

// --- Cells and text ---------------------------------------------------------

QString TCell::GetCellString(int c, int r, int s) const { return book_.displayText(s, c, r); }

void TCell::SetCellString(int c, int r, int s, const QString &text) {
    // An address outside every sheet is ignored before anything is recorded, so no empty undo
    // entry appears.
    if (!cell(c, r, s))
        return;
    recordCell(c, r, s);
    book_.setCellText(s, c, r, text);
    changedCell(c, r, s);
}

void TCell::S(int c, int r, int s, const QString &text) { SetCellString(c, r, s, text); }

void TCell::D(int c, int r, int s, double value) {
    if (!cell(c, r, s))
        return;
    recordCell(c, r, s);
    book_.setCellNumber(s, c, r, value);
    changedCell(c, r, s);
}

void TCell::SetCellNumberText(int c, int r, int s, double value, const QString &text) {
    if (!cell(c, r, s))
        return;
    recordCell(c, r, s);
    book_.setCellNumber(s, c, r, value, text);
    changedCell(c, r, s);
}

int TCell::IsNumberCell(int c, int r, int s) const {
    const Cell *cl = cell(c, r, s);
    return cl && cl->kind == Cell::Number ? 1 : 0;
}

double TCell::GetCellNumber(int c, int r, int s) const {
    const Cell *cl = cell(c, r, s);
    return cl && cl->kind == Cell::Number ? cl->number : 0;
}

QString TCell::GetFormula(int c, int r, int s) const {
    const Cell *cl = cell(c, r, s);
    return cl && cl->kind == Cell::Formula ? cl->text : QString();
}

QString TCell::GetCellNote(int c, int r, int s) const {
    const Cell *cl = cell(c, r, s);
    return cl ? cl->note() : QString();
}

void TCell::SetCellNote(int c, int r, int s, const QString &note) {
    Cell *cl = cellRef(c, r, s);
    if (!cl)
        return;
    // An unchanged note records nothing and leaves the workbook unmodified.
    if (note == cl->note())
        return;
    recordCell(c, r, s);
    cl->ext().note = note;
    changedCell(c, r, s);
}

int TCell::GetCellInput(int c, int r, int s) const {
    const Cell *cl = cell(c, r, s);
    return cl ? int(cl->input) : int(Cell::InputNormal);
}

void TCell::SetCellInput(int c, int r, int s, int style) {
    Cell *cl = cellRef(c, r, s);
    // The style must fit in the byte the cell keeps; any other value is ignored.
    if (!cl || style < 0 || style > 255)
        return;
    recordCell(c, r, s);
    cl->input = quint8(style);
    // Unlike text changes, this repaints the whole control through changed().
    changed();
}

int TCell::GetCellType(int c, int r, int s) const {
    const Cell *cl = cell(c, r, s);
    return cl ? int(cl->type) : int(Cell::TypeNormal);
}

void TCell::SetCellType(int c, int r, int s, int type) {
    Cell *cl = cellRef(c, r, s);
    if (!cl || type < 0 || type > 255)
        return;
    recordCell(c, r, s);
    cl->type = quint8(type);
    changed();
}

QString TCell::GetDroplistCellItemString(int c, int r, int s) const {
    const Cell *cl = cell(c, r, s);
    return cl ? cl->items() : QString();
}

void TCell::SetDroplistCell(int c, int r, int s, const QString &items, int style) {
    Cell *cl = cellRef(c, r, s);
    if (!cl)
        return;
    // CRLF and lone CR become LF, trailing empty lines are dropped, and the list is stored joined
    // with CRLF. For example, "a\rb\r\n\r\n" splits into a, b, "", "" and is stored as "a\r\nb".
    QString normalised = items;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    QStringList lines = normalised.split(u'\n');
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    recordCell(c, r, s);
    cl->ext().items = lines.join(QLatin1String("\r\n"));
    // 0xFFFF keeps the cell's current drop style.
    if (style != 0xFFFF)
        cl->ext().dropStyle = style;
    cl->type = Cell::TypeDropList;
    changed();
}

void TCell::SaveEdit() {
    // While a commit is under way, a call made during it does not end the edit a second time.
    if (editing_ && !committing_)
        endEdit(true);
}

void TCell::MoveToCell(int c, int r) {
    SaveEdit();
    const Sheet *sh = book_.sheet(curSheet_);
    // A non-negative address on a sheet with at least one data row and column goes to userMove.
    // Anything else, such as (-1, -1), clears the current cell and selection, and OnSelChanged
    // fires only if they were not cleared already.
    if (c >= 0 && r >= 0 && sh && sh->cols() > 1 && sh->rows() > 1) {
        userMove(c, r);
        return;
    }
    const int oldC = curCol_, oldR = curRow_;
    curCol_ = curRow_ = -1;
    selection_.clear();
    update();
    if (oldC != curCol_ || oldR != curRow_)
        emit OnSelChanged(oldC, oldR, curCol_, curRow_);
}

int TCell::GetCurrentCol() const { return curCol_; }
int TCell::GetCurrentRow() const { return curRow_; }
int TCell::GetCurSheet() const { return curSheet_; }

void TCell::SetCurSheet(int s) {
    // A missing sheet, or the sheet already shown, is ignored.
    if (!book_.sheet(s) || s == curSheet_)
        return;
    SaveEdit();
    curSheet_ = s;
    const Sheet *sh = book_.sheet(s);
    // The current cell keeps its place when it fits the new sheet and otherwise becomes (1, 1);
    // with no current cell (-1) there is no selection.
    if (curCol_ >= sh->cols() || curRow_ >= sh->rows())
        curCol_ = curRow_ = 1;
    if (curCol_ > 0) {
        // The current cell snaps to the anchor of the merge holding it, and the whole merge
        // becomes the selection.
        const CellRange m = sh->mergeRange(curCol_, curRow_);
        curCol_ = m.c1;
        curRow_ = m.r1;
        selection_.set(m);
    } else {
        selection_.clear();
    }
    selEnd_ = QPoint(curCol_, curRow_);
    // The view restarts at the origin, and ensureVisible then scrolls to the selection.
    scroll_ = QPoint();
    if (curCol_ > 0)
        ensureVisible(selection_.active());
    update();
    viewMoved();
}

void TCell::CalculateAll() {
    book_.calculateAll();
    update();
}

void TCell::SetModified(int flag) {
    // As in SaveFileKeepingEdit, a modification made before this call ends the failed-open state,
    // even when the flag is now cleared.
    if (modified_)
        emptyAfterFailedOpen_ = false;
    modified_ = flag != 0;
}
int TCell::GetModified() const { return modified_ ? 1 : 0; }

// --- Properties ---------------------------------------------------------------

int TCell::GetPropertyValue(int index) const {
    switch (index) {
    case PropBorder: return border_;
    case PropAllowDragdrop: return allowDragdrop_;
    case PropWorkbookReadonly: return book_.readOnly ? 1 : 0;
    case PropNumCellColor: return numCellColor_;
    case PropFormulaCellColor: return formulaCellColor_;
    case PropRdonlyCellColor: return rdonlyCellColor_;
    case PropCurCellMoveDir: return curCellMoveDir_;
    }
    // An unknown index answers 0.
    return 0;
}

void TCell::SetPropertyValue(int index, int value) {
    switch (index) {
    case PropBorder: border_ = value; break;
    case PropAllowDragdrop: allowDragdrop_ = value; break;
    case PropWorkbookReadonly:
        // The workbook is marked modified only when the read-only flag actually changes.
        if (book_.readOnly != (value != 0)) {
            book_.readOnly = value != 0;
            modified_ = true;
        }
        break;
    case PropNumCellColor: numCellColor_ = value; break;
    case PropFormulaCellColor: formulaCellColor_ = value; break;
    case PropRdonlyCellColor: rdonlyCellColor_ = value; break;
    case PropCurCellMoveDir: curCellMoveDir_ = value; break;
    // An unknown index changes nothing and does not repaint.
    default: return;
    }
    update();
}

void TCell::LocalizeControl(int lcid) { lcid_ = lcid; }

RenderOptions TCell::renderOptions() const {
    RenderOptions o;
    // A negative colour passes on as -1; any other colour keeps only its low 24 bits, so
    // 0x01FF0000 gives 0xFF0000.
    o.rdonlyColor = rdonlyCellColor_ < 0 ? -1 : (rdonlyCellColor_ & 0xFFFFFF);
    o.numColor = numCellColor_ < 0 ? -1 : (numCellColor_ & 0xFFFFFF);
    o.formulaColor = formulaCellColor_ < 0 ? -1 : (formulaCellColor_ & 0xFFFFFF);
    return o;
}

// --- Selection --------------------------------------------------------------

void TCell::GetSelectRange(int &c1, int &r1, int &c2, int &r2) const {
    const CellRange a = selection_.active();
    // With no active selection, all four values are -1.
    if (a.isEmpty()) {
        c1 = r1 = c2 = r2 = -1;
        return;
    }
    c1 = a.c1;
    r1 = a.r1;
    c2 = a.c2;
    r2 = a.r2;
}

void TCell::SetSelectRange(int c1, int r1, int c2, int r2) {
    const Sheet *sh = book_.sheet(curSheet_);
    if (!sh)
        return;
    // The range is normalised against the current sheet before it becomes the selection.
    selection_.set(CellSelection::normalised(*sh, CellRange(c1, r1, c2, r2)));
    update();
}

int TCell::GetFirstSelectedCell(int &c, int &r) {
    const Sheet *sh = book_.sheet(curSheet_);
    if (!sh) {
        c = r = -1;
        // These answer 0 when a cell is returned and 1 when there is none, or no sheet.
        return 1;
    }
    return selection_.first(*sh, c, r) ? 0 : 1;
}

int TCell::GetNextSelectedCell(int &c, int &r) {
    const Sheet *sh = book_.sheet(curSheet_);
    if (!sh) {
        c = r = -1;
        return 1;
    }
    return selection_.next(*sh, c, r) ? 0 : 1;
}

void TCell::GetCellRect(int c, int r, int &left, int &top, int &right, int &bottom) const {
    const Sheet *sh = book_.sheet(curSheet_);
    if (!sh || !sh->isValid(c, r)) {
        left = top = right = bottom = 0;
        return;
    }
    // In viewGeometry's coordinates, right and bottom lie one past the cell (left + width). An
    // invalid cell gives all zeros.
    const QRect rc = viewGeometry().cellRect(c, r);
    left = rc.left();
    top = rc.top();
    right = rc.left() + rc.width();
    bottom = rc.top() + rc.height();
}

// --- Undo ---------------------------------------------------------------------

void TCell::EnableUndo(int enable) {
    // A pending close is stopped before recording is switched on or off.
    stepTimer_.stop();
    undo_.setEnabled(enable != 0);
}

// Undo while a cell is being edited takes back the typing only.
void TCell::Undo() {
    if (editing_) {
        endEdit(false);
        return;
    }
    // undo answers the sheet it changed, or a negative value when there was nothing to undo.
    const int s = undo_.undo(book_);
    if (s >= 0)
        afterUndo(s);
}

void TCell::Redo() {
    // Redo does nothing while a cell is being edited.
    if (editing_)
        return;
    const int s = undo_.redo(book_);
    if (s >= 0)
        afterUndo(s);
}

// Shows the sheet an undo or redo changed, with a current cell that still exists.
void TCell::afterUndo(int s) {
    // SetCurSheet commits any edit and moves the current cell onto the changed sheet before it is
    // checked.
    if (s != curSheet_)
        SetCurSheet(s);
    const Sheet *sh = book_.sheet(curSheet_);
    if (curCol_ > 0 && sh) {
        // The current cell is clamped into the sheet, which may have shrunk, and snapped to its
        // merge anchor. If that moves the cell, or the selection reaches past the grid or differs
        // from its normalised form, MoveToCell resets the selection to the anchor.
        const CellRange m = sh->mergeRange(std::min(curCol_, sh->cols() - 1), std::min(curRow_, sh->rows() - 1));
        const bool moved = m.c1 != curCol_ || m.r1 != curRow_;
        const CellRange a = selection_.active();
        if (moved || a.c2 >= sh->cols() || a.r2 >= sh->rows() || CellSelection::normalised(*sh, a) != a)
            MoveToCell(m.c1, m.r1);
    }
    // Every undo or redo marks the workbook modified, even one that returns it to its saved state.
    modified_ = true;
    update();
    viewMoved();
}

int TCell::GetUndoState() const { return undo_.canUndo() ? 1 : 0; }
int TCell::GetRedoState() const { return undo_.canRedo() ? 1 : 0; }
