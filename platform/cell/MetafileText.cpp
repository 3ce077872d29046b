/*
 * Converts the text of metafile records between bytes and QString. Chinese character sets go
 * through Gb18030, and every other set maps one byte to one Latin-1 character. decode can also
 * turn per-byte advances into per-character advances: gbCharLength splits the bytes into whole
 * GB18030 characters, and each character's byte advances are summed.
 */
#include "MetafileText.h"

#include "Gb18030.h"

namespace MetafileText {

bool isChinese(int charset) { return charset == Gb2312 || charset == Default || charset == Oem; }

// Byte length of the GB18030 character that starts at bytes[i].
static int gbCharLength(const QByteArray &bytes, qsizetype i) {
    const auto b0 = quint8(bytes[i]);
    // Bytes below 0x81, the byte 0xFF and a lead byte at the very end each stand alone, so a
    // cut-off character decodes byte by byte and nothing past the end is read.
    if (b0 < 0x81 || b0 == 0xFF || i + 1 >= bytes.size())
        return 1;
    const auto b1 = quint8(bytes[i + 1]);
    // A second byte in 0x30..0x39 starts a four-byte sequence, which counts as 4 only when all
    // four bytes are present. For example, 81 30 81 30 at i = 0 in 4 bytes gives 0 + 3 < 4, so 4.
    if (b1 >= 0x30 && b1 <= 0x39)
        return i + 3 < bytes.size() ? 4 : 1;
    return (b1 >= 0x40 && b1 != 0x7F && b1 != 0xFF) ? 2 : 1;
}

QString decode(const QByteArray &bytes, int charset, const QVector<double> *byteAdvances,
               QVector<double> *charAdvances) {
    const bool chinese = isChinese(charset);
    // Without both advance vectors, the whole string decodes in one call.
    if (!byteAdvances || !charAdvances)
        return chinese ? Gb18030::decode(bytes) : QString::fromLatin1(bytes);
    QString out;
    charAdvances->clear();
    for (qsizetype i = 0; i < bytes.size();) {
        const int n = chinese ? gbCharLength(bytes, i) : 1;
        const QByteArray one = bytes.mid(i, n);
        const QString ch = chinese ? Gb18030::decode(one) : QString::fromLatin1(one);
        double a = 0;
        for (int k = 0; k < n; ++k)
            a += i + k < byteAdvances->size() ? (*byteAdvances)[i + k] : 0;
        // One advance per character as the player counts them (a surrogate
        // pair is one character).
        out += ch;
        charAdvances->push_back(a);
        i += n;
    }
    return out;
}

QByteArray encode(const QString &text, int charset) {
    if (isChinese(charset))
        return Gb18030::encode(text);
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text)
        out.append(c.unicode() < 256 ? char(c.unicode()) : '?');
    return out;
}

} // namespace MetafileText
