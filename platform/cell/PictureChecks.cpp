#include "PictureChecks.h"

#include "ByteReader.h"

#include <cstdlib>

namespace PictureChecks {

bool readDibHeader(ByteReader &s, DibHeader &h) {
    h = DibHeader();
    h.size = s.u32();
    if (h.size == 12) {
        h.width = s.u16();
        h.height = s.i16();
        s.u16();  // planes
        h.bitCount = s.u16();
        return true;
    }
    if (h.size < 40)
        return false;
    h.width = s.i32();
    h.height = s.i32();
    s.u16();  // planes
    h.bitCount = s.u16();
    h.compression = s.u32();
    s.skip(12);  // image size, resolution
    h.colorsUsed = s.u32();
    return true;
}

bool bmpComplete(const QByteArray &bytes) {
    ByteReader s(bytes);
    s.skip(10);
    const quint32 offBits = s.u32();
    DibHeader h;
    if (!readDibHeader(s, h))
        return false;
    if (!s.ok() || h.width <= 0 || h.height == 0 || h.bitCount == 0 || qint64(offBits) >= bytes.size() ||
        14 + qint64(h.size) > bytes.size())
        return false;
    if (h.compression == 0 || h.compression == 3 || h.compression == 6) {
        // width < 2^32 and bitCount < 2^16, so the stride fits; the rows are
        // compared by division, as their product may not.
        const qint64 stride = ((h.width * h.bitCount + 31) / 32) * 4;
        const qint64 rows = h.height < 0 ? -h.height : h.height;
        return stride <= (bytes.size() - qint64(offBits)) / rows;
    }
    return true;
}

// Skips a chain of data sub-blocks; false when it runs past the end.
static bool skipSubBlocks(ByteReader &s) {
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
    ByteReader s(bytes);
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
