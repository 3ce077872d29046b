#pragma once
// Device-independent bitmaps inside metafile records (StretchDIB and
// friends): a BITMAPINFO header, its colour table and the pixels.

#include <QByteArray>
#include <QImage>

namespace MetafileDib {

// Decodes a packed DIB (header, colours, bits); a null image when it is
// damaged or larger than a picture may be.
QImage decode(const QByteArray &dib);

} // namespace MetafileDib
