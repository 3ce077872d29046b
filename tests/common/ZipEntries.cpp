/*
 * Reads the entries of a ZIP file through its central directory. The end-of-central-directory
 * record gives the entry count and the directory's offset, and each 46-byte central header, with
 * its variable name, extra and comment fields, is walked in turn. Each entry's data starts after
 * its local header, so that header's own lengths are read. Stored data is copied as it is, and
 * other methods are inflated as raw deflate. le16 and le32 return 0 for fields past the end.
 */
#include "ZipEntries.h"

#include <zlib.h>

namespace {

quint32 le32(const QByteArray &b, qsizetype at) {
    if (at < 0 || at + 4 > b.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    return p[0] | (p[1] << 8) | (p[2] << 16) | (quint32(p[3]) << 24);
}
quint16 le16(const QByteArray &b, qsizetype at) {
    if (at < 0 || at + 2 > b.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    return quint16(p[0] | (p[1] << 8));
}

} // namespace

QMap<QString, QByteArray> ZipEntries(const QByteArray &zip) {
    QMap<QString, QByteArray> out;
    const qsizetype eocd = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0)
        return out;
    const int entries = le16(zip, eocd + 10);
    qsizetype at = le32(zip, eocd + 16);
    for (int i = 0; i < entries && at + 46 <= zip.size(); ++i) {
        const int method = le16(zip, at + 10);
        const quint32 csize = le32(zip, at + 20), usize = le32(zip, at + 24);
        const int nlen = le16(zip, at + 28), xlen = le16(zip, at + 30), clen = le16(zip, at + 32);
        const quint32 local = le32(zip, at + 42);
        const QString name = QString::fromUtf8(zip.mid(at + 46, nlen));
        at += 46 + nlen + xlen + clen;
        // The local header is 30 fixed bytes plus its own name and extra lengths, at offsets 26
        // and 28, which can differ from the central header's.
        const qsizetype data = local + 30 + le16(zip, local + 26) + le16(zip, local + 28);
        const QByteArray packed = zip.mid(data, csize);
        if (method == 0) {
            out.insert(name, packed);
            continue;
        }
        // The output buffer is sized from the recorded uncompressed size, so inflate stops when it
        // is full.
        QByteArray raw(qsizetype(usize), '\0');
        z_stream zs{};
        // Negative window bits select raw deflate, with no zlib header or trailer, as ZIP stores
        // it.
        inflateInit2(&zs, -MAX_WBITS);
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
        zs.avail_in = uInt(packed.size());
        zs.next_out = reinterpret_cast<Bytef *>(raw.data());
        zs.avail_out = uInt(raw.size());
        inflate(&zs, Z_FINISH);
        inflateEnd(&zs);
        out.insert(name, raw);
    }
    return out;
}
