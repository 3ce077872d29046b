// TCell: sheets, display settings, pictures, printing and formatted copy.
#include "TCell.h"

#include "CellPrinter.h"
#include "Formula.h"

#include <QFile>
#include <cmath>
#include <memory>

// --- Sheets and display -------------------------------------------------------

void TCell::InsertSheet(int index, int n) {
    SaveEdit();
    // An index outside 0..sheetCount() is clamped rather than rejected, so with 4 sheets an index
    // of 99 becomes 4 and the new sheets are appended at the end, while -3 becomes 0.
    index = std::clamp(index, 0, book_.sheetCount());
    if (!book_.insertSheets(index, n))
        return;
    sheetsChanged();
    // After a successful insert the cursor moves to the first new sheet and resets to cell (1,1)
    // with no scroll offset; rows and columns are counted from 1 here.
    curSheet_ = index;
    curCol_ = curRow_ = 1;
    selEnd_ = QPoint(1, 1);
    selection_.set(CellRange(1, 1, 1, 1));
    scroll_ = QPoint();
    changed();
}

void TCell::CopySheet(int dst, int src) {
    // The request is ignored if the two indexes are the same or either sheet does not exist,
    // before any edit is saved or recorded.
    if (dst == src || !book_.sheet(dst) || !book_.sheet(src))
        return;
    SaveEdit();
    // The destination is recorded before copySheet overwrites it; changed() is only raised if the
    // copy succeeds.
    recordSheet(dst);
    if (book_.copySheet(dst, src))
        changed();
}

void TCell::DeleteSheet(int index, int n) {
    SaveEdit();
    if (!book_.deleteSheets(index, n))
        return;
    sheetsChanged();
    // The cursor only resets when the current index now falls past the end, moving to the last
    // sheet; otherwise the same index is kept even if it now names a different sheet.
    if (curSheet_ >= book_.sheetCount()) {
        curSheet_ = book_.sheetCount() - 1;
        curCol_ = curRow_ = 1;
        selEnd_ = QPoint(1, 1);
        selection_.set(CellRange(1, 1, 1, 1));
        scroll_ = QPoint();
    }
    firstTab_ = std::min(firstTab_, book_.sheetCount() - 1);
    changed();
}

// An invalid sheet index yields an empty label.
QString TCell::GetSheetLabel(int s) const {
    const Sheet *sh = book_.sheet(s);
    return sh ? sh->label : QString();
}

void TCell::SetSheetLabel(int s, const QString &label) {
    if (Sheet *sh = book_.sheet(s)) {
        sh->label = label;
        changed();
    }
}

void TCell::ShowSheetLabel(int show, int s) {
    if (Sheet *sh = book_.sheet(s)) {
        sh->showSheetLabel = show != 0;
        changed();
    }
}

void TCell::ShowTopLabel(int show, int s) {
    if (Sheet *sh = book_.sheet(s)) {
        sh->showTopLabel = show != 0;
        changed();
        // Unlike ShowSheetLabel, toggling the top or side labels also calls viewMoved().
        viewMoved();
    }
}

void TCell::ShowSideLabel(int show, int s) {
    if (Sheet *sh = book_.sheet(s)) {
        sh->showSideLabel = show != 0;
        changed();
        viewMoved();
    }
}

void TCell::ShowPageBreak(int show) {
    // This is a view flag, not workbook state, so it only repaints and does not call changed().
    showPageBreaks_ = show != 0;
    update();
}

double TCell::GetScreenScale(int s) const {
    const Sheet *sh = book_.sheet(s);
    return sh ? sh->screenScale : 1.0;
}

void TCell::SetScreenScale(int s, double scale) {
    Sheet *sh = book_.sheet(s);
    // Non-finite scales and anything outside 0.05..20 are ignored without error; for example, 0.04
    // leaves the old scale in place.
    if (!sh || !std::isfinite(scale) || scale < 0.05 || scale > 20)
        return;
    sh->screenScale = scale;
    changed();
    viewMoved();
}

void TCell::ReDraw() { update(); }

// --- Pictures -------------------------------------------------------------------

int TCell::AddImage(const QString &path) {
    const CellPicture pic = CellPicture::fromFile(path);
    // Returns -1 when the file cannot be loaded as a picture; otherwise it returns the index given
    // by addPicture.
    if (pic.isNull())
        return -1;
    const int i = book_.addPicture(WorkbookPicture(pic));
    changed();
    return i;
}

int TCell::UpdateImage(int index, const QString &path) {
    if (index < 0 || index >= book_.pictures().size())
        return 0;
    const CellPicture pic = CellPicture::fromFile(path);
    if (pic.isNull())
        return 0;
    book_.replacePicture(index, WorkbookPicture(pic));
    // Cached picture renderings are cleared so that cells using this index are drawn from the new
    // picture.
    renderCache_.clearPictures();
    changed();
    return 1;
}

void TCell::SetCellImage(int c, int r, int s, int index, int style, int h, int v) {
    Cell *cl = cellRef(c, r, s);
    if (!cl)
        return;
    // An out-of-range index removes the cell's picture, and a record is made only if the cell
    // actually had one.
    if (index < 0 || index >= book_.pictures().size()) {
        if (cl->extra && cl->extra->image >= 0) {
            recordCell(c, r, s);
            cl->extra->image = -1;
            changedCell(c, r, s);
        }
        return;
    }
    recordCell(c, r, s);
    CellExtra &e = cl->ext();
    e.image = index;
    // The style keeps only its low three bits, so 9 becomes 1; the alignments are clamped to 0..3.
    e.imageStyle = style & 7;
    e.imageH = std::clamp(h, 0, 3);
    e.imageV = std::clamp(v, 0, 3);
    changedCell(c, r, s);
}

int TCell::GetCellImageIndex(int c, int r, int s) const {
    const Cell *cl = cell(c, r, s);
    return cl ? cl->image() : -1;
}

// --- Printing -------------------------------------------------------------------

int TCell::PrintSheet(int a, int s) {
    SaveEdit();
    QList<int> sheets;
    // Both arguments being 0 prints every sheet. Any other pair prints only sheet s, so a=1, s=0
    // prints sheet 0 alone.
    if (a == 0 && s == 0) {
        for (int i = 0; i < book_.sheetCount(); ++i)
            sheets << i;
    } else if (book_.sheet(s)) {
        sheets << s;
    } else {
        return 0;
    }
    return CellPrinter::print(book_, sheets, renderOptions(), printJobName(sheets));
}

QString TCell::printJobName(const QList<int> &sheets) const {
    // A set print title takes precedence; otherwise the job is named after the first printed
    // sheet's tab label.
    if (!printTitle_.isEmpty())
        return printTitle_;
    return sheets.isEmpty() ? QString() : tabLabel(sheets.first());
}

// The margin array is stored as left, top, right, bottom, so index 0 is the left margin.
int TCell::PrintGetMargin(int i) const { return i >= 0 && i < 4 ? book_.print.margin[i] : 0; }

void TCell::PrintSetMargin(int top, int left, int bottom, int right) {
    auto ok = [](int m) { return m >= 0 && m <= 10000; };
    // A single value outside 0..10000 rejects all four margins.
    if (!ok(top) || !ok(left) || !ok(bottom) || !ok(right))
        return;
    book_.print.margin = {left, top, right, bottom};
    // Print settings only set modified_ and do not call changed().
    modified_ = true;
}

void TCell::PrintSetScale(double scale) {
    if (!std::isfinite(scale) || scale < 0.1 || scale > 10)
        return;
    book_.print.scale = scale;
    modified_ = true;
}

void TCell::PrintSetAlign(int horizontal, int vertical) {
    book_.print.alignH = horizontal ? 1 : 0;
    // Only a vertical value of 2 maps to 1; for example, a vertical value of 1 is stored as 0.
    book_.print.alignV = vertical == 2 ? 1 : 0;
    modified_ = true;
}

void TCell::PrintSetSheetOpt(int opt) {
    book_.print.sheetOpt = opt & 0xFFFF;
    modified_ = true;
}

void TCell::PrintSetPaper(int paper) {
    if (paper <= 0 || paper > 0xFFFF)
        return;
    book_.print.paper = paper;
    modified_ = true;
}

void TCell::PrintSetPrintCopies(int copies) {
    if (copies < 1 || copies > 9999)
        return;
    book_.print.copies = copies;
    modified_ = true;
}

void TCell::PrintPageBreak(int flag) {
    book_.print.pageBreaks = flag ? 1 : 0;
    modified_ = true;
}

void TCell::SetRowPageBreak(int row, int flag) {
    if (Sheet *sh = book_.sheet(curSheet_)) {
        // Only rows 1..rows()-1 of the current sheet are accepted, and a request that matches the
        // row's existing break state returns before anything is recorded.
        if (row < 1 || row >= sh->rows() || (sh->rowBreaks().count(row) != 0) == (flag != 0))
            return;
        recordLayout(curSheet_);
        sh->setRowBreak(row, flag != 0);
        changed();
    }
}

void TCell::SetCellPrintHide(int c, int r, int s, int flag) {
    Cell *cl = cellRef(c, r, s);
    // If the flag already matches, nothing is recorded or marked changed.
    if (!cl || cl->printHide == (flag != 0))
        return;
    recordCell(c, r, s);
    cl->printHide = flag != 0;
    changed();
}

int TCell::GetCellPrintHide(int c, int r, int s) const {
    const Cell *cl = cell(c, r, s);
    return cl && cl->printHide ? 1 : 0;
}

// --- Formatted copy -------------------------------------------------------------

namespace {

// What the last CopyRange took: a copy of the source sheet and the block,
// shared by every instance of the program.
struct ClipBoard {
    std::unique_ptr<Workbook> book;
    CellRange block;
};

ClipBoard &clip() {
    // Being a function-local static, it is built on first use and outlives any TCell.
    static ClipBoard c;
    return c;
}

} // namespace

void TCell::CopyRange(int c1, int r1, int c2, int r2) {
    const Sheet *sh = book_.sheet(curSheet_);
    if (!sh)
        return;
    // The corners are normalised and clamped to 1..cols()-1 and 1..rows()-1; for example,
    // (5,10,2,0) becomes columns 2..5 and rows 1..10.
    const CellRange b(std::max(std::min(c1, c2), 1), std::max(std::min(r1, r2), 1),
                      std::min(std::max(c1, c2), sh->cols() - 1), std::min(std::max(r1, r2), sh->rows() - 1));
    if (b.c1 > b.c2 || b.r1 > b.r2)
        return;
    auto copy = std::make_unique<Workbook>();
    // The whole current sheet is copied, so later edits to the source do not alter what is pasted.
    // Deleting sheet 0 afterwards leaves that copy as sheet 0, which Paste reads.
    copy->appendSheetsFrom(book_, curSheet_, 1);
    copy->deleteSheets(0, 1);
    clip().book = std::move(copy);
    clip().block = b;
}

void TCell::Paste(int col, int row, int valuesOnly, int withFormat, int skipBlanks) {
    Sheet *sh = book_.sheet(curSheet_);
    const ClipBoard &cb = clip();
    if (!sh || !cb.book || col < 1 || row < 1)
        return;
    const Sheet &from = *cb.book->sheet(0);
    // The offset maps block positions to the target; for a block starting at (3,3) pasted at
    // (5,2), dc=2 and dr=-1, and formulas shift by the same amounts.
    const int dc = col - cb.block.c1, dr = row - cb.block.r1;
    recordBlock(curSheet_, CellRange(col, row, col + cb.block.cols() - 1, row + cb.block.rows() - 1));
    if (withFormat && !valuesOnly)
        recordLayout(curSheet_);
    Workbook::Importer imp(book_, *cb.book);
    for (int r = cb.block.r1; r <= cb.block.r2; ++r)
        for (int c = cb.block.c1; c <= cb.block.c2; ++c) {
            const int tc = c + dc, tr = r + dr;
            // A null target means the position is outside the sheet, and that cell is skipped.
            Cell *target = sh->cellRef(tc, tr);
            const Cell &src = *from.cell(c, r);
            if (!target || (skipBlanks && src.isBlank()))
                continue;
            // The values path writes through setCellNumber/setCellText, so the target's formatting
            // stays, but formula text is still offset.
            if (valuesOnly || !withFormat) {
                if (src.kind == Cell::Number)
                    book_.setCellNumber(curSheet_, tc, tr, src.number, src.text);
                else
                    book_.setCellText(curSheet_, tc, tr,
                                      src.kind == Cell::Formula ? Formula::offset(src.text, dc, dr) : src.text);
                continue;
            }
            // imp.cell converts the source cell from the clipboard workbook into one for this
            // workbook before its formula is offset.
            Cell copy = imp.cell(src);
            if (copy.kind == Cell::Formula)
                copy.text = Formula::offset(copy.text, dc, dr);
            *target = std::move(copy);
            // The cached formula value is keyed by tr*cols()+tc and is erased so the replaced cell
            // is not served a stale result.
            sh->formulaCache.erase(tr * sh->cols() + tc);
        }
    if (withFormat && !valuesOnly) {
        const CellRange dest(col, row, col + cb.block.cols() - 1, row + cb.block.rows() - 1);
        // Merges in the destination are cleared; only source merges lying wholly inside the block
        // are recreated, shifted by the same offset.
        sh->unmerge(dest);
        for (const CellRange &m : from.merges())
            if (cb.block.contains(m.c1, m.r1) && cb.block.contains(m.c2, m.r2))
                sh->merge(CellRange(m.c1 + dc, m.r1 + dr, m.c2 + dc, m.r2 + dr));
    }
    book_.touch();
    changed();
}

bool TCell::GetCopiedSize(int &cols, int &rows) const {
    const ClipBoard &cb = clip();
    // Returns false when nothing has been copied, leaving cols and rows untouched.
    if (!cb.book)
        return false;
    cols = cb.block.cols();
    rows = cb.block.rows();
    return true;
}

void TCell::AddPopMenu(int id, const QString &caption, int flags) {
    Q_UNUSED(flags);
    // Entries are appended in call order with no check for duplicate ids, and flags has no effect.
    popMenu_.append({id, caption});
}
