// FindRowLimits: the limits a cell borrows from its row.

#include "FindRowLimits.h"

#include "NameValueLines.h"
#include "TCell.h"

// Columns are scanned from col - 1 down to 0 on the same row. A note with a max or min limit wins
// only when its column holds "√" at this row or above; otherwise the scan keeps going left and
// overwrites the outs.
bool FindRowLimits(TCell *cell, QString &maxOut, QString &minOut, int sheet, int col, int row) {
    if (!cell)
        return false;
    for (int n = col - 1; n >= 0; --n) {
        const QString note = cell->GetCellNote(n, row, sheet);
        if (note.isEmpty())
            continue;
        const QStringList lines = NameValueLines::Split(note);
        maxOut = NameValueLines::Value(lines, QStringLiteral("max"));
        minOut = NameValueLines::Value(lines, QStringLiteral("min"));
        if (maxOut.isEmpty() && minOut.isEmpty())
            continue;
        for (int r = row; r >= 0; --r)
            if (cell->GetCellString(n, r, sheet).contains(u'√'))
                return true;
    }
    return false;
}
