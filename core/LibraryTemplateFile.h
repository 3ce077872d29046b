#pragma once
// Reading a template of the template library into a spreadsheet control.
// The template's own file in "lib" is read first; the workbook stored in
// the library record ("content") only stands in when that file is missing,
// since it goes stale once a template is edited or replaced. Library
// workbooks open with the built-in worksheet password, an unprotected one
// with the empty password.

#include <QString>

class TCell;
class TTable;

// Opens the workbook of the library record the table stands on in cell.
// The result of the control's open (> 0 when it opened); a record with
// neither file nor stored workbook gives CllCodec's "not found". A stored
// workbook goes through a private temporary file deleted before the return.
int OpenLibraryTemplate(TTable &record, TCell &cell);
// Opens a library workbook file (a template's or a sample sheet's) in cell:
// with the built-in worksheet password, then with the empty one. The
// result of the last open (> 0 when it opened).
int OpenLibraryWorkbook(TCell &cell, const QString &path);
