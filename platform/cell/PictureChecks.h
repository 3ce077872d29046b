#pragma once
// Completeness checks for raster files whose Qt readers accept a cut-off
// file and show the part that arrived: a truncated BMP or GIF is damaged and
// must give a null picture instead.

#include "ByteReader.h"

#include <QByteArray>

namespace PictureChecks {

// What the checks need of a bitmap's header: a BITMAPCOREHEADER (12 bytes)
// or a BITMAPINFOHEADER (40 bytes, or one of its longer successors).
struct DibHeader {
    quint32 size = 0;
    qint64 width = 0, height = 0;
    quint32 bitCount = 0, compression = 0, colorsUsed = 0;
};

// Reads the header at the stream's position; false for another header size.
// A header cut off leaves the stream failed (ok() false).
bool readDibHeader(ByteReader &s, DibHeader &h);

// The headers are whole and the pixel rows (uncompressed) or at least the
// start of the pixel data (compressed) lie inside the data.
bool bmpComplete(const QByteArray &bytes);

// The block structure is whole up to the end of the first image: header,
// colour tables, extensions and the image's data blocks with their end.
bool gifComplete(const QByteArray &bytes);

} // namespace PictureChecks
