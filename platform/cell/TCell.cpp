// TCell: files, cell contents, selection, properties and painting.
#include "TCell.h"

#include "CellLabel.h"
#include "CellRenderer.h"
#include "CllCodec.h"
#include "SheetLayout.h"
#include "XlsxExport.h"

#include <QPainter>
#include <QPaintEvent>

TCell::TCell(QWidget *parent) : QWidget(parent) {}

TCell::~TCell() = default;

Cell *TCell::cellRef(int c, int r, int s) { return book_.cellRef(s, c, r); }
const Cell *TCell::cell(int c, int r, int s) const { return book_.cell(s, c, r); }

// Every change from a call marks the workbook modified and asks for a repaint.
void TCell::changed() {
    modified_ = true;
    update();
}

void TCell::resetPosition() {
    curSheet_ = 0;
    curCol_ = curRow_ = 1;
    selection_ = CellRange(1, 1, 1, 1);
}

// --- Addressing -------------------------------------------------------------

int TCell::GetTotalSheets() const { return book_.sheetCount(); }

int TCell::GetCols(int sheet) const {
    const Sheet *sh = book_.sheet(sheet);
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
    Workbook loaded;
    const int rc = CllCodec::load(path, password, loaded);
    password_ = password;
    if (rc == CllCodec::Ok) {
        book_ = std::move(loaded);
        fileName_ = path;
    } else {
        book_.clear();
        fileName_.clear();
    }
    modified_ = false;
    resetPosition();
    update();
    return rc;
}

int TCell::SaveFile(const QString &path, int mode) {
    Q_UNUSED(mode);
    SaveEdit();
    const int rc = CllCodec::save(path, password_, book_);
    if (rc != CllCodec::Ok)
        return rc;
    fileName_ = path;
    modified_ = false;
    return 1;
}

void TCell::SetFilePassword(const QString &password) { password_ = password; }

void TCell::closefile() { fileName_.clear(); }

QString TCell::GetFileName() const { return fileName_; }

int TCell::AppendSheetFromFile(const QString &path, int first, int count) {
    Workbook other;
    int rc = CllCodec::load(path, QString(), other);
    if (rc == CllCodec::WrongPassword && !password_.isEmpty())
        rc = CllCodec::load(path, password_, other);
    if (rc != CllCodec::Ok)
        return rc;
    const int n = book_.appendSheetsFrom(other, first, count);
    if (n > 0)
        changed();
    return n;
}

int TCell::AppendSheetFromFileEx(const QString &path, const QString &password, int first, int count) {
    Workbook other;
    const int rc = CllCodec::load(path, password, other);
    if (rc != CllCodec::Ok)
        return rc;
    const int n = book_.appendSheetsFrom(other, first, count);
    if (n > 0)
        changed();
    return n;
}

int TCell::ExportExcelFile(const QString &path) {
    SaveEdit();
    return XlsxExport::write(book_, path) ? 1 : 0;
}

// --- Cells and text ---------------------------------------------------------

QString TCell::GetCellString(int c, int r, int s) const { return book_.displayText(s, c, r); }

void TCell::SetCellString(int c, int r, int s, const QString &text) {
    if (!cell(c, r, s))
        return;
    book_.setCellText(s, c, r, text);
    changed();
}

void TCell::S(int c, int r, int s, const QString &text) { SetCellString(c, r, s, text); }

void TCell::D(int c, int r, int s, double value) {
    if (!cell(c, r, s))
        return;
    book_.setCellNumber(s, c, r, value);
    changed();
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
    if (note.isEmpty() && !cl->extra)
        return;
    cl->ext().note = note;
    changed();
}

int TCell::GetCellInput(int c, int r, int s) const {
    const Cell *cl = cell(c, r, s);
    return cl ? int(cl->input) : int(Cell::InputNormal);
}

void TCell::SetCellInput(int c, int r, int s, int style) {
    Cell *cl = cellRef(c, r, s);
    if (!cl || style < 0 || style > 255)
        return;
    cl->input = quint8(style);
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
    QString normalised = items;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    QStringList lines = normalised.split(u'\n');
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    cl->ext().items = lines.join(QLatin1String("\r\n"));
    if (style != 0xFFFF)
        cl->ext().dropStyle = style;
    cl->type = Cell::TypeDropList;
    changed();
}

void TCell::SaveEdit() {}

void TCell::MoveToCell(int c, int r) {
    const int oldC = curCol_, oldR = curRow_;
    const Sheet *sh = book_.sheet(curSheet_);
    if (c < 0 || r < 0 || !sh) {
        curCol_ = curRow_ = -1;
        selection_ = CellRange();
    } else {
        curCol_ = std::clamp(c, 1, std::max(1, sh->cols() - 1));
        curRow_ = std::clamp(r, 1, std::max(1, sh->rows() - 1));
        selection_ = sh->mergeRange(curCol_, curRow_);
    }
    update();
    if (oldC != curCol_ || oldR != curRow_)
        emit OnSelChanged(oldC, oldR, curCol_, curRow_);
}

int TCell::GetCurrentCol() const { return curCol_; }
int TCell::GetCurrentRow() const { return curRow_; }
int TCell::GetCurSheet() const { return curSheet_; }

void TCell::SetCurSheet(int s) {
    if (!book_.sheet(s) || s == curSheet_)
        return;
    curSheet_ = s;
    const Sheet *sh = book_.sheet(s);
    if (curCol_ >= sh->cols() || curRow_ >= sh->rows())
        curCol_ = curRow_ = 1;
    selection_ = curCol_ > 0 ? sh->mergeRange(curCol_, curRow_) : CellRange();
    update();
}

void TCell::CalculateAll() {
    book_.calculateAll();
    update();
}

void TCell::SetModified(int flag) { modified_ = flag != 0; }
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
    return 0;
}

void TCell::SetPropertyValue(int index, int value) {
    switch (index) {
    case PropBorder: border_ = value; break;
    case PropAllowDragdrop: allowDragdrop_ = value; break;
    case PropWorkbookReadonly:
        if (book_.readOnly != (value != 0)) {
            book_.readOnly = value != 0;
            modified_ = true;
        }
        break;
    case PropNumCellColor: numCellColor_ = value; break;
    case PropFormulaCellColor: formulaCellColor_ = value; break;
    case PropRdonlyCellColor: rdonlyCellColor_ = value; break;
    case PropCurCellMoveDir: curCellMoveDir_ = value; break;
    default: return;
    }
    update();
}

void TCell::LocalizeControl(int lcid) { lcid_ = lcid; }

RenderOptions TCell::renderOptions() const {
    RenderOptions o;
    o.rdonlyColor = rdonlyCellColor_ < 0 ? -1 : (rdonlyCellColor_ & 0xFFFFFF);
    o.numColor = numCellColor_ < 0 ? -1 : (numCellColor_ & 0xFFFFFF);
    o.formulaColor = formulaCellColor_ < 0 ? -1 : (formulaCellColor_ & 0xFFFFFF);
    return o;
}

// --- Selection --------------------------------------------------------------

void TCell::GetSelectRange(int &c1, int &r1, int &c2, int &r2) const {
    if (selection_.isEmpty()) {
        c1 = r1 = c2 = r2 = -1;
        return;
    }
    c1 = selection_.c1;
    r1 = selection_.r1;
    c2 = selection_.c2;
    r2 = selection_.r2;
}

void TCell::SetSelectRange(int c1, int r1, int c2, int r2) {
    const Sheet *sh = book_.sheet(curSheet_);
    if (!sh)
        return;
    CellRange b(std::clamp(c1, 1, sh->cols() - 1), std::clamp(r1, 1, sh->rows() - 1),
                std::clamp(c2, 1, sh->cols() - 1), std::clamp(r2, 1, sh->rows() - 1));
    // Grow until every merge it touches lies wholly inside.
    for (bool grown = true; grown;) {
        grown = false;
        for (const CellRange &m : sh->merges())
            if (m.intersects(b) && !(b.contains(m.c1, m.r1) && b.contains(m.c2, m.r2))) {
                b = CellRange(std::min(b.c1, m.c1), std::min(b.r1, m.r1), std::max(b.c2, m.c2), std::max(b.r2, m.r2));
                grown = true;
            }
    }
    selection_ = b;
    update();
}

bool TCell::nextSelected(int &c, int &r) {
    const Sheet *sh = book_.sheet(curSheet_);
    while (sh && !selection_.isEmpty() && walkC_ <= selection_.c2) {
        const int cc = walkC_, rr = walkR_;
        if (++walkR_ > selection_.r2) {
            walkR_ = selection_.r1;
            ++walkC_;
        }
        const CellRange m = sh->mergeRange(cc, rr);
        if (m.c1 == cc && m.r1 == rr) {
            c = cc;
            r = rr;
            return true;
        }
    }
    c = r = -1;
    return false;
}

int TCell::GetFirstSelectedCell(int &c, int &r) {
    walkC_ = selection_.c1;
    walkR_ = selection_.r1;
    return nextSelected(c, r) ? 0 : 1;
}

int TCell::GetNextSelectedCell(int &c, int &r) { return nextSelected(c, r) ? 0 : 1; }

void TCell::GetCellRect(int c, int r, int &left, int &top, int &right, int &bottom) const {
    const Sheet *sh = book_.sheet(curSheet_);
    if (!sh || !sh->isValid(c, r)) {
        left = top = right = bottom = 0;
        return;
    }
    const SheetLayout layout(*sh, sh->showSideLabel, sh->showTopLabel);
    const QRect rc = layout.cellRect(c, r);
    const double k = sh->screenScale;
    left = int(rc.left() * k);
    top = int(rc.top() * k);
    right = int((rc.left() + rc.width()) * k);
    bottom = int((rc.top() + rc.height()) * k);
}

// --- Painting -----------------------------------------------------------------

QSize TCell::sizeHint() const { return QSize(640, 480); }

void TCell::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    p.fillRect(event->rect(), Qt::white);
    const Sheet *sh = book_.sheet(curSheet_);
    if (!sh)
        return;
    const SheetLayout layout(*sh, sh->showSideLabel, sh->showTopLabel);
    p.scale(sh->screenScale, sh->screenScale);
    const int hw = layout.width(0), hh = layout.height(0);
    CellRenderer::paint(p, book_, curSheet_, layout, CellRange(1, 1, sh->cols() - 1, sh->rows() - 1),
                        renderOptions());
    if (hh > 0)
        CellRenderer::paintColumnHeadings(p, layout, 1, sh->cols() - 1, 0, hh);
    if (hw > 0)
        CellRenderer::paintRowHeadings(p, layout, 1, sh->rows() - 1, 0, hw);
}
