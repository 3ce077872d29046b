#pragma once
// Shared fixtures of the spreadsheet component tests: small picture files
// and a workbook that uses every feature the ".cll" file keeps.

#include <QString>

class TCell;

namespace CellFixture {

// Writes a PNG (or BMP) picture of the given size and colour; returns its path.
QString writePicture(const QString &dir, const QString &name, int w, int h, unsigned rgb, const char *format);

// Fills t with two sheets using every stored feature; pictures go to dir.
void fillAllFeatures(TCell &t, const QString &dir);

// The payload bytes of t's workbook: equal bytes mean equal models.
QByteArray modelBytes(const TCell &t);

} // namespace CellFixture
