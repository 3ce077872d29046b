#pragma once
// Conversion between the program's in-memory text (QString) and the GB18030
// bytes that every shared on-disk text format uses (settings, property lists,
// archive entry names). GB18030 is a superset of GB2312 and GBK and
// byte-identical with them for their characters.

#include <QByteArray>
#include <QString>

namespace Gb18030 {

// Encodes text as GB18030. Every Unicode character has a GB18030 form, so
// this never loses text.
QByteArray encode(const QString &text);

// Decodes GB18030 bytes. A byte sequence that is not valid GB18030 becomes
// U+FFFD for the offending bytes; decoding goes on after them.
QString decode(const QByteArray &bytes);

// Number of GB18030 bytes of text (rules that count bytes of GB2312 text
// count these).
int byteLength(const QString &text);

// The longest prefix of text whose GB18030 form has at most maxBytes bytes;
// a multi-byte character is never split.
QString leftBytes(const QString &text, int maxBytes);

} // namespace Gb18030
