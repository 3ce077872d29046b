#pragma once
// Writes an Office Open XML (.xlsx) copy of a workbook through
// libxlsxwriter: texts, numbers, formulas with their values, merges, fonts,
// colours, alignment, wrap, orientation, borders and diagonals, column
// widths, row heights, pictures and the print settings. Cell notes are the
// program's own data and are not exported.

#include <QString>

class Workbook;

namespace XlsxExport {

// The file actually written for a requested target: ".xls" becomes ".xlsx".
QString targetPath(const QString &path);
// Writes the copy through the file routine: complete or not at all. False
// when it cannot be written, with the reason in *why when there is one; a
// target marked read-only is left as it is.
bool write(const Workbook &book, const QString &path, QString *why = nullptr);

} // namespace XlsxExport
