#pragma once
// Text of metafile records: byte strings in a font's character set, and the
// per-byte advances that ExtTextOut records carry.

#include <QByteArray>
#include <QString>
#include <QVector>

namespace MetafileText {

enum Charset { Ansi = 0, Default = 1, Symbol = 2, Gb2312 = 134, Oem = 255 };

// Whether text in this character set is GB18030/GBK: GB2312_CHARSET, and
// DEFAULT_CHARSET and OEM_CHARSET, whose code page is 936 on the Chinese
// systems this program's files come from.
bool isChinese(int charset);

// Decodes bytes written with a font of the given character set. When
// byteAdvances is given (one per byte), charAdvances receives one advance per
// decoded character (the sum over its bytes).
QString decode(const QByteArray &bytes, int charset, const QVector<double> *byteAdvances = nullptr,
               QVector<double> *charAdvances = nullptr);

// Encodes text for a font of the given character set (characters the set
// cannot hold become '?').
QByteArray encode(const QString &text, int charset);

} // namespace MetafileText
