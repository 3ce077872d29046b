#pragma once
// Completeness checks for raster files whose Qt readers accept a cut-off
// file and show the part that arrived: a truncated BMP or GIF is damaged and
// must give a null picture instead.

#include <QByteArray>

namespace PictureChecks {

// The headers are whole and the pixel rows (uncompressed) or at least the
// start of the pixel data (compressed) lie inside the data.
bool bmpComplete(const QByteArray &bytes);

// The block structure is whole up to the end of the first image: header,
// colour tables, extensions and the image's data blocks with their end.
bool gifComplete(const QByteArray &bytes);

} // namespace PictureChecks
