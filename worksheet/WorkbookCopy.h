#pragma once
// Copies of a shown workbook made through a temporary ".cll" file, for the
// print commands that must change what they print without touching the
// workbook a person is editing. Both sides use the one password given, so a
// copy always reads back; every step is checked, and on any failure the
// caller learns why while the source stays as it was.

#include <QString>

class TCell;

namespace WorkbookCopy {

// Writes source's workbook to file with password and releases the file (the
// source keeps its cells, and password becomes its current one). Answers
// an empty text, or why the file was not written.
QString Write(TCell *source, const QString &password, const QString &file);

// Reads file with password into target and releases the file. Answers an
// empty text, or why it could not be read (target then holds an empty
// workbook).
QString Read(TCell *target, const QString &file, const QString &password);

// The print preview of source's selected cells alone: the workbook goes to
// file with password, is read back into a window-less control, everything
// of source's current sheet but the selected cells is hidden from printing
// (selected cells without borders, on white), read-only cells are shown
// white and the preview of that sheet is shown. source never changes.
// Answers an empty text, or why there was no preview.
QString PreviewSelectedCells(TCell *source, const QString &password, const QString &file);

} // namespace WorkbookCopy
