#include "MetafileDib.h"

#include "MetafileStream.h"
#include "PictureChecks.h"

#include <QBuffer>
#include <QImageReader>

namespace MetafileDib {

// Puts a BITMAPFILEHEADER in front of the DIB and lets the BMP reader check
// and decode the rest.
QImage decode(const QByteArray &dib, qint64 maxPixels) {
    MetafileStream s(dib);
    const quint32 headerSize = s.u32();
    if (!s.ok() || headerSize < 12 || headerSize > quint32(dib.size()))
        return QImage();
    quint32 bitCount = 0, clrUsed = 0, compression = 0;
    qint64 width = 0, height = 0;
    if (headerSize == 12) {
        width = s.u16();
        height = s.i16();
        s.u16();
        bitCount = s.u16();
    } else {
        width = s.i32();
        height = s.i32();
        s.u16();
        bitCount = s.u16();
        compression = s.u32();
        s.skip(12);
        clrUsed = s.u32();
    }
    // Compressed bitmaps may not claim more than a sixteenth of the budget:
    // their size says little about the memory they ask for.
    const bool compressed = compression != 0 && compression != 3 && compression != 6;
    if (!s.ok() || width <= 0 || height == 0 || width * std::abs(height) > (compressed ? maxPixels / 16 : maxPixels))
        return QImage();
    qint64 colours = 0;
    if (bitCount <= 8)
        colours = clrUsed ? clrUsed : (1LL << bitCount);
    else
        colours = clrUsed;
    const qint64 entry = headerSize == 12 ? 3 : 4;
    qint64 offBits = 14 + headerSize + colours * entry;
    if (headerSize == 40 && (compression == 3 || compression == 6))
        offBits += compression == 3 ? 12 : 16;
    if (offBits > 14 + dib.size())
        return QImage();
    QByteArray file;
    const quint32 total = quint32(14 + dib.size());
    file.reserve(total);
    file.append("BM", 2);
    for (quint32 v : {total, 0u, quint32(offBits)})
        for (int i = 0; i < 4; ++i)
            file.append(char((v >> (8 * i)) & 0xFF));
    file.append(dib);
    if (!PictureChecks::bmpComplete(file))
        return QImage();
    QBuffer buf(&file);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf, "bmp");
    QImage img;
    if (!reader.read(&img))
        return QImage();
    return img;
}

} // namespace MetafileDib
