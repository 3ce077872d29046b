/*
 * Keeps a sheet's grid as one row-major vector of cols_ * rows_ cells, with per-column widths,
 * per-row heights, merged blocks and row breaks that each structural change rebuilds together.
 * resize and the insert and delete methods copy cells into a new vector at their new offsets and
 * adjust the sizes and breaks. shiftContents then moves merges and rewrites formula references on
 * this sheet. formulaCache is cleared on every change of shape because its keys are cell offsets,
 * and consistent() is asserted at the end.
 */
#include "Sheet.h"

#include "Formula.h"

#include <algorithm>
#include <cassert>

Sheet::Sheet(int cols, int rows) { resize(cols, rows); }

bool Sheet::consistent() const {
    // Merges must lie in the data cells: row and column 0 are headings.
    const auto inside = [this](const CellRange &m) {
        return m.c1 >= 1 && m.r1 >= 1 && m.c1 <= m.c2 && m.r1 <= m.r2 && m.c2 < cols_ && m.r2 < rows_;
    };
    // The product is formed in 64 bits. rowBreaks_ is sorted, so checking its first and last
    // entries covers every break.
    return cols_ >= 1 && rows_ >= 1 && cols_ <= MaxCols && rows_ <= MaxRows && qint64(cols_) * rows_ <= MaxCells &&
           cells_.size() == size_t(cols_) * rows_ && colWidths_.size() == cols_ && rowHeights_.size() == rows_ &&
           std::all_of(merges_.begin(), merges_.end(), inside) &&
           (rowBreaks_.empty() || (*rowBreaks_.begin() >= 1 && *rowBreaks_.rbegin() < rows_));
}

bool Sheet::resize(int cols, int rows) {
    // A size below 1 becomes 1, so the heading row and column always remain.
    cols = std::max(cols, 1);
    rows = std::max(rows, 1);
    // For example, 1024 columns by 65536 rows is 2^26 cells, above MaxCells (2^22), so it is
    // refused and nothing changes.
    if (cols > MaxCols || rows > MaxRows || qint64(cols) * rows > MaxCells)
        return false;
    if (cols == cols_ && rows == rows_)
        return true;
    std::vector<Cell> cells(size_t(cols) * rows);
    // Only the overlap of the old and new grids moves across. The target offset uses the new width
    // and the source the old width: growing 3x2 to 4x2 moves old (2, 1) from offset 5 to offset 6.
    for (int r = 0; r < std::min(rows, rows_); ++r)
        for (int c = 0; c < std::min(cols, cols_); ++c)
            cells[size_t(r) * cols + c] = std::move(cells_[size_t(r) * cols_ + c]);
    cells_ = std::move(cells);
    // New places take default sizes only from the old count on. The index-0 heading sizes apply
    // only when growing from the constructor's empty 0x0 sheet.
    const int oldCols = cols_, oldRows = rows_;
    colWidths_.resize(cols);
    rowHeights_.resize(rows);
    for (int c = oldCols; c < cols; ++c)
        colWidths_[c] = c == 0 ? HeadingColWidth : DefaultColWidth;
    for (int r = oldRows; r < rows; ++r)
        rowHeights_[r] = r == 0 ? HeadingRowHeight : DefaultRowHeight;
    cols_ = cols;
    rows_ = rows;
    // A merge that reaches past the new edge is dropped, not trimmed.
    QVector<CellRange> kept;
    for (const CellRange &m : merges_)
        if (m.c2 < cols_ && m.r2 < rows_)
            kept.push_back(m);
    merges_ = kept;
    // Breaks are sorted, so popping the last one until it fits removes every break at or past the
    // new row count.
    while (!rowBreaks_.empty() && *rowBreaks_.rbegin() >= rows_)
        rowBreaks_.erase(std::prev(rowBreaks_.end()));
    formulaCache.clear();
    assert(consistent());
    return true;
}

void Sheet::setColWidth(int c, int w) {
    // An index outside the sheet is ignored; a size is kept within 0..4096.
    if (c >= 0 && c < cols_)
        colWidths_[c] = std::clamp(w, 0, 4096);
}

void Sheet::setRowHeight(int r, int h) {
    if (r >= 0 && r < rows_)
        rowHeights_[r] = std::clamp(h, 0, 4096);
}

int Sheet::mergeIndexAt(int c, int r) const {
    for (int i = 0; i < merges_.size(); ++i)
        if (merges_[i].contains(c, r))
            return i;
    return -1;
}

CellRange Sheet::mergeRange(int c, int r) const {
    const int i = mergeIndexAt(c, r);
    // A cell outside any merge answers a one-cell range of itself.
    return i >= 0 ? merges_[i] : CellRange(c, r, c, r);
}

void Sheet::merge(const CellRange &block) {
    // The block is clamped to start at 1 and to end inside the grid. A block lying wholly in the
    // heading row or column inverts after clamping and is ignored.
    CellRange b(std::max(block.c1, 1), std::max(block.r1, 1), std::min(block.c2, cols_ - 1),
                std::min(block.r2, rows_ - 1));
    if (block.isEmpty() || b.isEmpty() || b.c1 > b.c2 || b.r1 > b.r2)
        return;
    // Overlapping merges are removed first, so merges never overlap. A single-cell block only
    // removes them and adds nothing.
    unmerge(b);
    if (!b.isSingle())
        merges_.push_back(b);
    assert(consistent());
}

void Sheet::setMerges(QVector<CellRange> merges) {
    // The merges are checked only by the assert.
    merges_ = std::move(merges);
    assert(consistent());
}

void Sheet::unmerge(const CellRange &block) {
    QVector<CellRange> kept;
    for (const CellRange &m : merges_)
        if (!m.intersects(block))
            kept.push_back(m);
    merges_ = kept;
}

void Sheet::setRowBreak(int row, bool on) {
    // Row 0 is the heading, and rows past the end take no break.
    if (row < 1 || row >= rows_)
        return;
    if (on)
        rowBreaks_.insert(row);
    else
        rowBreaks_.erase(row);
}

// Merges and formulas follow lines inserted (delta > 0) or deleted
// (delta < 0); a merge that no longer spans two cells goes.
void Sheet::shiftContents(bool rows, int index, int delta) {
    QVector<CellRange> merges;
    for (CellRange m : merges_)
        if (shiftSpan(rows ? m.r1 : m.c1, rows ? m.r2 : m.c2, index, delta) && !m.isSingle())
            merges.push_back(m);
    merges_ = merges;
    // Every formula cell is rewritten, not only those after index, because any formula may refer
    // to the moved lines.
    for (Cell &cell : cells_)
        if (cell.kind == Cell::Formula)
            cell.text = rows ? Formula::shiftRows(cell.text, index, delta)
                             : Formula::shiftCols(cell.text, index, delta);
    formulaCache.clear();
}

bool Sheet::insertRows(int index, int n) {
    // Rows go in no earlier than row 1 and at most at rows_, which appends them. The limits are
    // checked before anything moves.
    index = std::max(index, 1);
    if (n <= 0 || index > rows_ || rows_ + qint64(n) > MaxRows || qint64(cols_) * (rows_ + n) > MaxCells)
        return false;
    std::vector<Cell> cells(size_t(cols_) * (rows_ + n));
    for (int r = 0; r < rows_; ++r) {
        // Rows from index on move down by n, leaving n default cells at index. With index 3 and n
        // 2, old row 3 becomes row 5, and rows 3 and 4 are new.
        const int nr = r >= index ? r + n : r;
        for (int c = 0; c < cols_; ++c)
            cells[size_t(nr) * cols_ + c] = std::move(cells_[size_t(r) * cols_ + c]);
    }
    cells_ = std::move(cells);
    rowHeights_.insert(index, n, DefaultRowHeight);
    rows_ += n;
    std::set<int> breaks;
    for (int b : rowBreaks_)
        breaks.insert(b >= index ? b + n : b);
    rowBreaks_ = breaks;
    shiftContents(true, index, n);
    assert(consistent());
    return true;
}

bool Sheet::deleteRows(int index, int n) {
    index = std::max(index, 1);
    // n is cut to the rows that exist from index on: deleting 10 rows from row 28 of 31 deletes 3.
    // An index at or past the end leaves n <= 0, so nothing changes.
    n = std::min(n, rows_ - index);
    if (n <= 0)
        return false;
    std::vector<Cell> cells(size_t(cols_) * (rows_ - n));
    for (int r = 0; r < rows_; ++r) {
        if (r >= index && r < index + n)
            continue;
        const int nr = r >= index + n ? r - n : r;
        for (int c = 0; c < cols_; ++c)
            cells[size_t(nr) * cols_ + c] = std::move(cells_[size_t(r) * cols_ + c]);
    }
    cells_ = std::move(cells);
    rowHeights_.remove(index, n);
    rows_ -= n;
    std::set<int> breaks;
    // A break on a deleted row goes; breaks below the deleted run move up by n.
    for (int b : rowBreaks_) {
        if (b >= index && b < index + n)
            continue;
        breaks.insert(b >= index + n ? b - n : b);
    }
    rowBreaks_ = breaks;
    shiftContents(true, index, -n);
    assert(consistent());
    return true;
}

bool Sheet::insertCols(int index, int n) {
    index = std::max(index, 1);
    // The same limits as for rows apply, with the new column count.
    if (n <= 0 || index > cols_ || cols_ + qint64(n) > MaxCols || qint64(cols_ + n) * rows_ > MaxCells)
        return false;
    const int nc = cols_ + n;
    std::vector<Cell> cells(size_t(nc) * rows_);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c)
            cells[size_t(r) * nc + (c >= index ? c + n : c)] = std::move(cells_[size_t(r) * cols_ + c]);
    cells_ = std::move(cells);
    colWidths_.insert(index, n, DefaultColWidth);
    cols_ = nc;
    shiftContents(false, index, n);
    assert(consistent());
    return true;
}

bool Sheet::deleteCols(int index, int n) {
    index = std::max(index, 1);
    // n is cut to the columns that exist from index on.
    n = std::min(n, cols_ - index);
    if (n <= 0)
        return false;
    const int nc = cols_ - n;
    std::vector<Cell> cells(size_t(nc) * rows_);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c) {
            if (c >= index && c < index + n)
                continue;
            cells[size_t(r) * nc + (c >= index + n ? c - n : c)] = std::move(cells_[size_t(r) * cols_ + c]);
        }
    cells_ = std::move(cells);
    colWidths_.remove(index, n);
    cols_ = nc;
    shiftContents(false, index, -n);
    assert(consistent());
    return true;
}
