#pragma once
// The picture of a cell's sketch as the cell shows it. The editor's canvas
// is as large as its window was, so the picture it exports is mostly empty
// paper around what was drawn; the cell gets what was drawn.

#include <QSizeF>
#include <QString>

namespace SketchPicture {

// Writes picture (an EMF) anew from the drawing file, cut to what is drawn
// with a small margin. A drawing cropped by hand keeps its frame, and an
// empty one its paper; both, and every failure, leave picture as it is
// (false).
bool Trim(const QString &drawingFile, const QString &picture);

// The picture style of a sketch in a cell: its own size when it fits,
// else fitted to the cell keeping its proportions.
int CellStyle(QSizeF picture, QSizeF cell);

} // namespace SketchPicture
