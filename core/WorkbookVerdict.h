#pragma once
// A worksheet's verdict as its workbook holds it: failed when the note of a
// cell records "qualified=false" (a measured value beyond its limits, a word
// the cell counts as failing), qualified otherwise. A tree node and the
// record's Jj follow this wherever a worksheet is made from a workbook.

#include <QString>

class Workbook;

namespace WorkbookVerdict {

bool HasFailedValue(const Workbook &book);

} // namespace WorkbookVerdict
