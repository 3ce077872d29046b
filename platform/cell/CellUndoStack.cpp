/*
 * Records cell, layout and whole-sheet states into an open Step, moves closed steps onto undo_,
 * and applies a step by swapping its states with the workbook's. step() opens a step when
 * something is first recorded and empties redo_ at that moment. Each record function skips
 * anything the step already holds. Once a sheet snapshot is in the step, later cell and layout
 * records for that sheet are skipped as well. undo and redo apply a step, then move it to the
 * other list. Because applying swaps, the step then holds what is needed to go the other way.
 */
#include "CellUndoStack.h"

#include "Workbook.h"

#include <tuple>
#include <utility>

// One recorded state: a cell, a sheet's layout or a whole sheet. Applying a
// record swaps its state with the workbook's.
struct CellUndoStack::Record {
    enum Kind { CellState, LayoutState, SheetState };
    Kind kind = CellState;
    // For CellState, s, c and r address the cell; layout and sheet records use s alone.
    int s = 0, c = 0, r = 0;
    Cell cell;
    QVector<int> widths, heights;
    QVector<CellRange> merges;
    std::set<int> breaks;
    // The owned copy of the sheet for SheetState; null for the other kinds.
    std::unique_ptr<Sheet> sheet;
};

struct CellUndoStack::Step {
    std::vector<Record> records;
    // What the step holds already: later records of the same thing add nothing.
    std::set<std::tuple<int, int, int>> cells;
    std::set<int> layouts;
    std::set<int> sheets;
};

namespace {

void takeLayout(const Sheet &sh, QVector<int> &widths, QVector<int> &heights, QVector<CellRange> &merges,
                std::set<int> &breaks) {
    // Widths and heights are taken for every column and row index, headings included.
    widths.resize(sh.cols());
    for (int c = 0; c < sh.cols(); ++c)
        widths[c] = sh.colWidth(c);
    heights.resize(sh.rows());
    for (int r = 0; r < sh.rows(); ++r)
        heights[r] = sh.rowHeight(r);
    merges = sh.merges();
    breaks = sh.rowBreaks();
}

void putLayout(Sheet &sh, const QVector<int> &widths, const QVector<int> &heights, const QVector<CellRange> &merges,
               const std::set<int> &breaks) {
    // Only as many widths and heights are put as both the sheet and the record have, so a record
    // from a sheet of another size stays within range.
    for (int c = 0; c < std::min(sh.cols(), int(widths.size())); ++c)
        sh.setColWidth(c, widths[c]);
    for (int r = 0; r < std::min(sh.rows(), int(heights.size())); ++r)
        sh.setRowHeight(r, heights[r]);
    sh.setMerges(merges);
    // A copy of the breaks is walked, so clearing them does not change the set under the loop.
    const std::set<int> old = sh.rowBreaks();
    for (int b : old)
        sh.setRowBreak(b, false);
    for (int b : breaks)
        sh.setRowBreak(b, true);
}

} // namespace

CellUndoStack::CellUndoStack() = default;
CellUndoStack::~CellUndoStack() = default;

void CellUndoStack::setEnabled(bool on) {
    // Turning recording off drops the whole history, the open step included.
    if (!on)
        clear();
    enabled_ = on;
}

void CellUndoStack::clear() {
    open_.reset();
    undo_.clear();
    redo_.clear();
    // clear ends an abandoned step too; recordSheet sets abandoned_ again after calling it.
    abandoned_ = false;
}

// The open step, opened on first use; nullptr while nothing may be recorded.
CellUndoStack::Step *CellUndoStack::step() {
    if (!enabled_ || abandoned_)
        return nullptr;
    if (!open_) {
        open_ = std::make_unique<Step>();
        redo_.clear(); // a new change ends what could be redone
    }
    return open_.get();
}

void CellUndoStack::recordCell(const Workbook &book, int s, int c, int r) {
    const Cell *cl = book.cell(s, c, r);
    // A cell that book.cell does not find opens no step. A sheet snapshot already in the step
    // covers this cell. insert reports false for a cell that is already recorded, so only the
    // state before its first change is kept.
    Step *st = cl ? step() : nullptr;
    if (!st || st->sheets.count(s) || !st->cells.insert({s, c, r}).second)
        return;
    Record rec;
    rec.kind = Record::CellState;
    rec.s = s;
    rec.c = c;
    rec.r = r;
    rec.cell = *cl;
    st->records.push_back(std::move(rec));
}

void CellUndoStack::recordBlock(const Workbook &book, int s, const CellRange &block) {
    const Sheet *sh = book.sheet(s);
    if (!sh || block.isEmpty())
        return;
    // The block is clipped to the sheet. For example, (-3,2)-(10,5) on a sheet of 6 columns and 4
    // rows becomes (0,2)-(5,3).
    const CellRange b(std::max(block.c1, 0), std::max(block.r1, 0), std::min(block.c2, sh->cols() - 1),
                      std::min(block.r2, sh->rows() - 1));
    if (b.c1 > b.c2 || b.r1 > b.r2)
        return;
    // A large block is cheaper to keep as the sheet it lies in.
    if (qint64(b.cols()) * b.rows() > 4096) {
        recordSheet(book, s);
        return;
    }
    // A 64 by 64 block is 4096 cells and is still recorded cell by cell; a 65 by 64 block takes
    // the whole sheet instead.
    for (int c = b.c1; c <= b.c2; ++c)
        for (int r = b.r1; r <= b.r2; ++r)
            recordCell(book, s, c, r);
}

void CellUndoStack::recordLayout(const Workbook &book, int s) {
    const Sheet *sh = book.sheet(s);
    Step *st = sh ? step() : nullptr;
    // layouts keeps the first layout record of each sheet in a step and lets no second one in.
    if (!st || st->sheets.count(s) || !st->layouts.insert(s).second)
        return;
    Record rec;
    rec.kind = Record::LayoutState;
    rec.s = s;
    takeLayout(*sh, rec.widths, rec.heights, rec.merges, rec.breaks);
    st->records.push_back(std::move(rec));
}

void CellUndoStack::recordSheet(const Workbook &book, int s) {
    const Sheet *sh = book.sheet(s);
    Step *st = sh ? step() : nullptr;
    if (!st || st->sheets.count(s))
        return;
    if (qint64(sh->cols()) * sh->rows() > MaxSnapshotCells) {
        // Too large to keep: this change cannot be undone, and neither can
        // anything before it.
        clear();
        // Set after clear(), which resets it. From now on step() answers nullptr until
        // closeStep().
        abandoned_ = true;
        return;
    }
    Record rec;
    rec.kind = Record::SheetState;
    rec.s = s;
    rec.sheet = std::make_unique<Sheet>(*sh);
    // The copy's formula cache is emptied, so the snapshot keeps no cached results.
    rec.sheet->formulaCache.clear();
    st->records.push_back(std::move(rec));
    // Marking the sheet turns later cell and layout records for it into no-ops for the rest of
    // this step.
    st->sheets.insert(s);
}

void CellUndoStack::closeStep() {
    // An abandoned step ends here even when no step is open.
    abandoned_ = false;
    if (!open_)
        return;
    if (!open_->records.empty()) {
        // The lookup sets matter only while recording, so a closed step drops them.
        open_->cells.clear();
        open_->layouts.clear();
        open_->sheets.clear();
        undo_.push_back(std::move(open_));
        // The oldest steps fall off the front once there are more than MaxSteps.
        while (int(undo_.size()) > MaxSteps)
            undo_.pop_front();
    }
    open_.reset();
}

// An open step with records counts, since undo() closes it first.
bool CellUndoStack::canUndo() const { return (open_ && !open_->records.empty()) || !undo_.empty(); }

bool CellUndoStack::canRedo() const { return !redo_.empty(); }

// Swaps every record of step with the workbook: last record first when
// taking back, first record first when repeating.
void CellUndoStack::apply(Workbook &book, Step &step, bool backwards) {
    const int n = int(step.records.size());
    for (int k = 0; k < n; ++k) {
        // Order matters when one step holds several records of a sheet. Suppose a cell record is
        // followed by a sheet snapshot taken after that cell changed. Going backwards, the
        // snapshot is swapped in first, then the cell goes back to its first state. Going
        // forwards, the same records replay in the order they were made.
        Record &rec = step.records[size_t(backwards ? n - 1 - k : k)];
        Sheet *sh = book.sheet(rec.s);
        if (!sh)
            continue;
        switch (rec.kind) {
        case Record::CellState:
            // A cell that cellRef does not find is skipped, and its record stays as it was.
            if (Cell *cl = sh->cellRef(rec.c, rec.r))
                std::swap(*cl, rec.cell);
            break;
        case Record::LayoutState: {
            QVector<int> w, h;
            QVector<CellRange> m;
            std::set<int> b;
            // The current layout is taken before the recorded one is put, then stored in the
            // record, so the record holds what the opposite direction needs.
            takeLayout(*sh, w, h, m, b);
            putLayout(*sh, rec.widths, rec.heights, rec.merges, rec.breaks);
            rec.widths = std::move(w);
            rec.heights = std::move(h);
            rec.merges = std::move(m);
            rec.breaks = std::move(b);
            break;
        }
        case Record::SheetState:
            // Cells and layout go back; the label and the display settings,
            // which are not recorded, stay as they are now.
            std::swap(*sh, *rec.sheet);
            // After the swap, rec.sheet holds the sheet as it just was, so these fields are copied
            // back from it.
            sh->label = rec.sheet->label;
            sh->showTopLabel = rec.sheet->showTopLabel;
            sh->showSideLabel = rec.sheet->showSideLabel;
            sh->showSheetLabel = rec.sheet->showSheetLabel;
            sh->screenScale = rec.sheet->screenScale;
            break;
        }
        // Every touched sheet's formula cache is emptied, so no result cached before the swap
        // stays.
        sh->formulaCache.clear();
    }
    book.touch();
}

int CellUndoStack::undo(Workbook &book) {
    closeStep();
    if (undo_.empty())
        return -1;
    std::unique_ptr<Step> st = std::move(undo_.back());
    undo_.pop_back();
    apply(book, *st, true);
    // closeStep keeps only steps with records, so front() exists. The first record's sheet is the
    // one answered.
    const int s = st->records.front().s;
    redo_.push_back(std::move(st));
    return s;
}

int CellUndoStack::redo(Workbook &book) {
    closeStep();
    if (redo_.empty())
        return -1;
    std::unique_ptr<Step> st = std::move(redo_.back());
    redo_.pop_back();
    apply(book, *st, false);
    const int s = st->records.front().s;
    undo_.push_back(std::move(st));
    return s;
}
