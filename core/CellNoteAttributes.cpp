// The name=value attributes kept in a worksheet cell's note.

#include "Utility.h"

#include "NameValueLines.h"
#include "TCell.h"

namespace {

// `NameValueLines` splits the note into name=value lines; `TCell` takes column, row, sheet in that
// order.
QStringList noteLines(TCell *cell, int sheet, int col, int row) {
    return NameValueLines::Split(cell->GetCellNote(col, row, sheet));
}

void writeNote(TCell *cell, int sheet, int col, int row, const QStringList &lines) {
    cell->SetCellNote(col, row, sheet, NameValueLines::Join(lines));
}

} // namespace

QString GetCellNoteValue(TCell *cell, int sheet, int col, int row, const QString &name) {
    if (!cell)
        return QString();
    return NameValueLines::Value(noteLines(cell, sheet, col, row), name);
}

// Reads the whole note, changes one name and writes the note back; a null cell does nothing.
void SetCellNoteValue(TCell *cell, int sheet, int col, int row, const QString &name, const QString &value) {
    if (!cell)
        return;
    QStringList lines = noteLines(cell, sheet, col, row);
    NameValueLines::Set(lines, name, value);
    writeNote(cell, sheet, col, row, lines);
}

// A null cell does nothing; otherwise the note is rewritten without that name.
void DeleteCellNoteValue(TCell *cell, int sheet, int col, int row, const QString &name) {
    if (!cell)
        return;
    QStringList lines = noteLines(cell, sheet, col, row);
    NameValueLines::Remove(lines, name);
    writeNote(cell, sheet, col, row, lines);
}

QString GetCellTypeAttr(TCell *cell, int sheet, int col, int row) {
    return GetCellNoteValue(cell, sheet, col, row, QStringLiteral("Type"));
}

void SetCellTypeAttr(TCell *cell, int sheet, int col, int row, const QString &value) {
    SetCellNoteValue(cell, sheet, col, row, QStringLiteral("Type"), value);
}

bool IsCellLocked(TCell *cell, int sheet, int col, int row) {
    // Compared after `toLower`, so "TRUE" counts; a missing name gives empty text and thus false.
    return GetCellNoteValue(cell, sheet, col, row, QStringLiteral("Locked")).toLower() == QLatin1String("true");
}

bool IsCellReadOnly(TCell *cell, int sheet, int col, int row) {
    // A cell counts as read-only only when its input value is 5; a null cell is never read-only.
    return cell && cell->GetCellInput(col, row, sheet) == 5;
}
