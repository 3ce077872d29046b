#pragma once
// Device-independent bitmaps inside metafile records (StretchDIB and
// friends): a BITMAPINFO header, its colour table and the pixels.

#include <QByteArray>
#include <QImage>

namespace MetafileDib {

// Decodes a packed DIB (header, colours, bits); a null image when it is
// damaged, when its rows are not all there, or when it has more than
// maxPixels pixels.
QImage decode(const QByteArray &dib, qint64 maxPixels);

} // namespace MetafileDib
