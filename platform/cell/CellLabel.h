#pragma once
// A1-style cell labels: column A is column 1, row 1 the first data row.
// Letters are read without regard to case; "$" markers are allowed.

#include <QString>

namespace CellLabel {

// Largest column and row a label may name.
constexpr int MaxCol = 18278; // "ZZZ"
constexpr int MaxRow = 9999999;

// "A" for 1, "Z" for 26, "AA" for 27; empty for col < 1.
QString columnName(int col);
// "B3" for (2, 3); empty when col or row is below 1.
QString cellName(int col, int row);
// Reads one cell label such as "b3" or "$B$3"; false for anything else.
bool parseCell(const QString &label, int &col, int &row);
// Reads "A1:C4" (or one cell); the block comes back ordered.
bool parseArea(const QString &label, int &c1, int &r1, int &c2, int &r2);

} // namespace CellLabel
