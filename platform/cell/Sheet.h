#pragma once
// One sheet of a workbook: a grid of cells with the heading row 0 and the
// heading column 0, sizes, merged blocks, row page breaks and display
// settings. Structural changes (inserting and deleting rows or columns) move
// cells, sizes, merges, breaks and formula references together.

#include "Cell.h"
#include "CellRange.h"
#include "FormulaValue.h"

#include <QString>
#include <QVector>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

class FormulaAst;

// A formula's parsed form and its last value, valid for one workbook generation.
struct FormulaCache {
    std::shared_ptr<const FormulaAst> ast;
    FormulaValue value;
    quint64 generation = 0;
};

class Sheet {
public:
    static constexpr int DefaultCols = 11;   // heading column + 10
    static constexpr int DefaultRows = 31;   // heading row + 30
    static constexpr int DefaultColWidth = 64;  // pixels at 96 dpi, scale 1
    static constexpr int DefaultRowHeight = 20;
    static constexpr int HeadingColWidth = 40;
    static constexpr int HeadingRowHeight = 20;
    static constexpr int MaxCols = 1024;
    static constexpr int MaxRows = 65536;
    static constexpr int MaxCells = 1 << 22;

    explicit Sheet(int cols = DefaultCols, int rows = DefaultRows);

    int cols() const { return cols_; }
    int rows() const { return rows_; }
    bool isValid(int c, int r) const { return c >= 0 && r >= 0 && c < cols_ && r < rows_; }

    // The cell at (c, r); nullptr outside the sheet.
    const Cell *cell(int c, int r) const { return isValid(c, r) ? &cells_[size_t(r) * cols_ + c] : nullptr; }
    Cell *cellRef(int c, int r) { return isValid(c, r) ? &cells_[size_t(r) * cols_ + c] : nullptr; }
    const std::vector<Cell> &cells() const { return cells_; }

    // Changes the grid size, keeping what fits. False when over the limits.
    bool resize(int cols, int rows);

    int colWidth(int c) const { return c >= 0 && c < cols_ ? colWidths_[c] : 0; }
    int rowHeight(int r) const { return r >= 0 && r < rows_ ? rowHeights_[r] : 0; }
    void setColWidth(int c, int w);
    void setRowHeight(int r, int h);

    // Merged blocks. mergeAt answers the block holding (c, r), or none.
    const QVector<CellRange> &merges() const { return merges_; }
    int mergeIndexAt(int c, int r) const;
    CellRange mergeRange(int c, int r) const;
    // Merges a block (clamped to data cells); overlapping merges are removed first.
    void merge(const CellRange &block);
    // Removes every merge that overlaps the block.
    void unmerge(const CellRange &block);
    // Replaces the merges; every block must lie in the data cells.
    void setMerges(QVector<CellRange> merges);

    // Manual page breaks after the given rows.
    const std::set<int> &rowBreaks() const { return rowBreaks_; }
    void setRowBreak(int row, bool on);

    // Inserts n rows before index / deletes n rows from index on (data rows
    // only); formulas on this sheet follow. False when nothing changed.
    bool insertRows(int index, int n);
    bool deleteRows(int index, int n);
    bool insertCols(int index, int n);
    bool deleteCols(int index, int n);

    QString label;
    // The label the program gives sheet `index` (from 0) that has none.
    static QString PageLabel(int index) { return QStringLiteral("第%1页").arg(index + 1); }
    bool showTopLabel = true;
    bool showSideLabel = true;
    bool showSheetLabel = true;
    double screenScale = 1.0;

    // Formula values, keyed by cell offset; cleared on structural changes.
    mutable std::unordered_map<int, FormulaCache> formulaCache;

private:
    void shiftContents(bool rows, int index, int delta);
    // What every change keeps: the grid within the limits, one cell, width
    // and height for each place in it, merges and breaks inside the data cells.
    bool consistent() const;

    int cols_ = 0, rows_ = 0;
    std::vector<Cell> cells_;
    QVector<int> colWidths_, rowHeights_;
    QVector<CellRange> merges_;
    std::set<int> rowBreaks_;
};
