#pragma once
// A worksheet's verdict as its workbook holds it: failed when the note of a
// cell records "qualified=false" (a measured value beyond its limits, a word
// the cell counts as failing), qualified otherwise. A tree node and the
// record's Jj follow this wherever a worksheet is made from a workbook.

#include <QString>
#include <QStringList>

class Workbook;

namespace WorkbookVerdict {

bool HasFailedValue(const Workbook &book);
// The verdict of a workbook file opened with the first of passwords that
// opens it; true (qualified) when none does.
bool FileQualified(const QString &path, const QStringList &passwords);

} // namespace WorkbookVerdict
