#pragma once
// Names of the sketch drawings a worksheet keeps in the project's working
// folder: "<key>!<sheet>!<cell label>" with an optional "!<n>" (n >= 2) that
// keeps two cells from sharing one file. The key is the worksheet's own
// node key as KeyText writes it.

#include <QString>
#include <QStringList>

namespace SketchNames {

// The note line that records a cell's sketch: "Sketch=<sheet>!<label>[!n]".
inline const QString NoteName = QStringLiteral("Sketch");
// The note line that keeps the paper colour chosen for a cell's sketch (the
// drawing file has no place for it): "SketchPaper=#rrggbb"; white has none.
inline const QString PaperNoteName = QStringLiteral("SketchPaper");
// White paper, as the drawing editor starts.
constexpr quint32 WhitePaper = 0xFFFFFF;

// The note value of a paper colour (0xBBGGRR).
QString PaperText(quint32 color);
// The paper colour of a note value; white for none or one that is no colour.
quint32 PaperColor(const QString &text);

// "<sheet>!<label>" plus "!n" for n >= 2.
QString CellPart(int sheet, const QString &label, int n = 1);
// The file name of a sketch of the worksheet with key pt.
QString FileName(double pt, const QString &cellPart);
// The cell part is one CellPart could have written.
bool IsCellPart(const QString &part);
// The name is a sketch file name (no folder part).
bool IsSketchName(const QString &name);
// The sketch files of a folder's root, by name.
QStringList FilesIn(const QString &folder);
// For tests: how many folders FilesIn has listed so far.
int ListingsForTests();

} // namespace SketchNames
