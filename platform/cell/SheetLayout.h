#pragma once
// Positions of the columns and rows of a sheet in pixels at scale 1
// (96 dpi): the heading column and row take their width when shown and none
// otherwise. Shared by the renderer, printing, picture export and
// GetCellRect.

#include "CellRange.h"

#include <QRect>
#include <vector>

class Sheet;

class SheetLayout {
public:
    SheetLayout(const Sheet &sheet, bool showSide, bool showTop);

    int cols() const { return int(xs_.size()) - 1; }
    int rows() const { return int(ys_.size()) - 1; }
    int x(int col) const { return xs_[size_t(std::clamp(col, 0, cols()))]; }
    int y(int row) const { return ys_[size_t(std::clamp(row, 0, rows()))]; }
    int width(int col) const { return x(col + 1) - x(col); }
    int height(int row) const { return y(row + 1) - y(row); }
    QRect cellRect(int c, int r) const { return QRect(x(c), y(r), width(c), height(r)); }
    // The rectangle of an inclusive block.
    QRect rangeRect(const CellRange &b) const { return QRect(x(b.c1), y(b.r1), x(b.c2 + 1) - x(b.c1), y(b.r2 + 1) - y(b.r1)); }
    int totalWidth() const { return xs_.back(); }
    int totalHeight() const { return ys_.back(); }
    // The column / row under a coordinate; -1 outside the sheet.
    int colAt(int px) const;
    int rowAt(int py) const;

private:
    std::vector<int> xs_, ys_; // prefix sums: xs_[c] is the left edge of column c
};
