#include "MetafileDib.h"

#include "ByteReader.h"
#include "PictureChecks.h"

#include <QBuffer>
#include <QImageReader>

namespace MetafileDib {

// Puts a BITMAPFILEHEADER in front of the DIB and lets the BMP reader check
// and decode the rest.
QImage decode(const QByteArray &dib, qint64 maxPixels) {
    ByteReader s(dib);
    PictureChecks::DibHeader h;
    if (!PictureChecks::readDibHeader(s, h) || h.size > quint32(dib.size()))
        return QImage();
    // Compressed bitmaps may not claim more than a sixteenth of the budget:
    // their size says little about the memory they ask for.
    const bool compressed = h.compression != 0 && h.compression != 3 && h.compression != 6;
    if (!s.ok() || h.width <= 0 || h.height == 0 ||
        h.width * std::abs(h.height) > (compressed ? maxPixels / 16 : maxPixels))
        return QImage();
    qint64 colours = 0;
    if (h.bitCount <= 8)
        colours = h.colorsUsed ? h.colorsUsed : (1LL << h.bitCount);
    else
        colours = h.colorsUsed;
    const qint64 entry = h.size == 12 ? 3 : 4;
    qint64 offBits = 14 + h.size + colours * entry;
    if (h.size == 40 && (h.compression == 3 || h.compression == 6))
        offBits += h.compression == 3 ? 12 : 16;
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
