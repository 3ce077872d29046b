#pragma once
// JPEG decoding through libjpeg. Every libjpeg error (and a stream that ends
// early) is caught and reported as a null image; libjpeg's default handler,
// which would end the program, is never reached.

#include <QByteArray>
#include <QImage>
#include <QString>

class JpegDecoder {
public:
    // Largest picture decoded, in pixels (about 256 MB of RGB32).
    static constexpr qint64 kMaxPixels = 64LL * 1024 * 1024;

    // Decodes bytes; a null image (and a reason in error, when given) for a
    // damaged, truncated or oversized JPEG.
    static QImage decode(const QByteArray &bytes, QString *error = nullptr);
};
