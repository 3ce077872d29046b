#pragma once
// Computes cell values. Formula values are cached per workbook generation,
// so reading a value after any change recomputes only what it needs. The
// dependency walk uses an explicit stack: long reference chains never
// deepen the call stack, and a cycle ends as #CYCLE! in its cells.

#include "FormulaValue.h"

class Workbook;

namespace FormulaEngine {

// The value of cell (c, r) of a sheet; Empty for any address outside it.
FormulaValue cellValue(const Workbook &book, int sheet, int c, int r);
// Computes every formula of a sheet.
void calculateSheet(const Workbook &book, int sheet);

} // namespace FormulaEngine
