#pragma once
// The limits a cell marked ComEvaluate/ComEva borrows from its row.

#include <QString>

class TCell;

// Looks left of (col, row) of sheet, column by column, for a cell whose
// note holds a max or min limit and whose column has a cell containing "√"
// at that row or above it. True with that cell's limits in maxOut and
// minOut; false when none is found (the outs then hold the limits of the
// last note read).
bool FindRowLimits(TCell *cell, QString &maxOut, QString &minOut, int sheet, int col, int row);
