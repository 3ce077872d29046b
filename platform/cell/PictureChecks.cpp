#include "PictureChecks.h"

#include "MetafileStream.h"

#include <cstdlib>

namespace PictureChecks {

bool bmpComplete(const QByteArray &bytes) {
    MetafileStream s(bytes);
    s.skip(10);
    const quint32 offBits = s.u32();
    const quint32 headerSize = s.u32();
    qint64 width = 0, height = 0;
    quint32 bitCount = 0, compression = 0;
    if (headerSize == 12) {
        width = s.u16();
        height = s.i16();
        s.u16();
        bitCount = s.u16();
    } else if (headerSize >= 40) {
        width = s.i32();
        height = s.i32();
        s.u16();
        bitCount = s.u16();
        compression = s.u32();
    } else {
        return false;
    }
    if (!s.ok() || width <= 0 || height == 0 || bitCount == 0 || qint64(offBits) >= bytes.size() ||
        14 + qint64(headerSize) > bytes.size())
        return false;
    if (compression == 0 || compression == 3 || compression == 6) {
        const qint64 stride = ((width * bitCount + 31) / 32) * 4;
        return qint64(offBits) + stride * std::abs(height) <= bytes.size();
    }
    return true;
}

// Skips a chain of data sub-blocks; false when it runs past the end.
static bool skipSubBlocks(MetafileStream &s) {
    for (;;) {
        const quint8 n = s.u8();
        if (!s.ok())
            return false;
        if (n == 0)
            return true;
        s.skip(n);
        if (!s.ok())
            return false;
    }
}

bool gifComplete(const QByteArray &bytes) {
    MetafileStream s(bytes);
    s.skip(6 + 4);  // signature, screen size
    const quint8 flags = s.u8();
    s.skip(2);
    if (flags & 0x80)
        s.skip(3 * (2 << (flags & 7)));
    while (s.ok()) {
        const quint8 tag = s.u8();
        if (!s.ok())
            return false;
        if (tag == 0x21) {  // extension: label, then sub-blocks
            s.u8();
            if (!skipSubBlocks(s))
                return false;
        } else if (tag == 0x2C) {  // image: descriptor, local table, code size, data
            s.skip(8);
            const quint8 imageFlags = s.u8();
            if (imageFlags & 0x80)
                s.skip(3 * (2 << (imageFlags & 7)));
            s.u8();
            return s.ok() && skipSubBlocks(s);
        } else {
            return false;  // the trailer, or garbage, before any image
        }
    }
    return false;
}

} // namespace PictureChecks
