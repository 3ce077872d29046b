#pragma once
// Turns laid-out sheets into a workbook through the spreadsheet component's
// own calls, and writes it.

#include "FormGrid.h"

#include <QString>
#include <QVector>

class TCell;

namespace WorkbookMaker {

// Replaces the workbook of cell by the given sheets: sizes, merges, texts,
// formulas and numbers, fonts, alignment, frames, input styles, cell types
// and drop-down items, notes and print settings (A4). Throws
// std::runtime_error when a sheet is wider than the page.
void build(TCell &cell, const QVector<FormGrid> &sheets);

// Writes the workbook to path under password (empty: none). Throws
// std::runtime_error with the component's reason when it fails.
void save(TCell &cell, const QString &path, const QString &password);

// The note text of a cell's name=value lines, as the program writes notes.
QString noteText(const QStringList &lines);

} // namespace WorkbookMaker
