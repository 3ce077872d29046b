#pragma once
// The evaluation mark pictures: a circle ("circle1.wmf" .. "circle5.wmf")
// and a triangle ("sanjiao1.wmf" .. "sanjiao5.wmf") outlined in red at five
// colour depths, from light (1) to dark (5), as placeable Windows metafiles
// written with the spreadsheet component's metafile writer.

#include <QByteArray>
#include <QColor>
#include <QString>

namespace MarkPictures {

// The outline colour of depth 1 .. 5.
QColor depthColor(int depth);
// The metafile bytes of one mark.
QByteArray circle(int depth);
QByteArray triangle(int depth);
// Writes the ten files into imgDir. Throws std::runtime_error on failure.
void writeAll(const QString &imgDir);

} // namespace MarkPictures
