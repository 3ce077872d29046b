#pragma once
// An inclusive block of cells (c1, r1) .. (c2, r2) on one sheet.

#include <algorithm>

struct CellRange {
    int c1 = 0, r1 = 0, c2 = -1, r2 = -1;

    CellRange() = default;
    CellRange(int col1, int row1, int col2, int row2)
        : c1(std::min(col1, col2)), r1(std::min(row1, row2)), c2(std::max(col1, col2)),
          r2(std::max(row1, row2)) {}

    bool isEmpty() const { return c2 < c1 || r2 < r1; }
    bool isSingle() const { return c1 == c2 && r1 == r2; }
    bool contains(int c, int r) const { return c >= c1 && c <= c2 && r >= r1 && r <= r2; }
    bool intersects(const CellRange &o) const {
        return !(o.c2 < c1 || o.c1 > c2 || o.r2 < r1 || o.r1 > r2);
    }
    int cols() const { return c2 - c1 + 1; }
    int rows() const { return r2 - r1 + 1; }
    bool operator==(const CellRange &o) const = default;
};

// Moves the ends of a span [a, b] of rows or columns after lines were
// inserted at index (delta > 0) or -delta lines deleted from index on
// (delta < 0); false, and the span unchanged, when all of it was deleted.
inline bool shiftSpan(int &a, int &b, int index, int delta) {
    if (delta > 0) {
        if (a >= index)
            a += delta;
        if (b >= index)
            b += delta;
        return true;
    }
    const int d1 = index, d2 = index - delta - 1, n = -delta;
    const int na = a < d1 ? a : (a > d2 ? a - n : d1);
    const int nb = b < d1 ? b : (b > d2 ? b - n : d1 - 1);
    if (nb < na)
        return false;
    a = na;
    b = nb;
    return true;
}
