/*
 * Builds the RTF bytes a tip box reads: a fixed header naming one font, an optional bold heading
 * paragraph, then each line of the text as its own paragraph, with all text passed through
 * escaped().
 */
#include "RichTextTips.h"

#include "Gb18030.h"

#include <QStringList>

namespace {

// Escapes text for RTF: control characters of RTF are quoted, everything
// outside ASCII goes out as \'xx bytes of its GB18030 form.
QByteArray escaped(const QString &text) {
    QByteArray out;
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u >= 0x80) {
            for (const char b : Gb18030::encode(QString(ch)))
                out += "\\'" + QByteArray::number(uchar(b), 16).rightJustified(2, '0');
        }
    }
    return out;
}

} // namespace

namespace RichTextTips {

QByteArray toRtf(const QString &heading, const QString &text) {
    // Text made only of whitespace also yields empty bytes, even when a heading is given.
    if (text.trimmed().isEmpty())
        return {};
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 " +
                     escaped(QStringLiteral("宋体")) + ";}}\n\\viewkind4\\uc1\\pard\\lang2052\\f0\\fs18 ";
    if (!heading.isEmpty())
        rtf += "\\b " + escaped(heading) + "\\b0\\par\n";
    const QStringList lines = text.split('\n');
    for (const QString &line : lines)
        rtf += escaped(line) + "\\par\n";
    rtf += "}";
    return rtf;
}

} // namespace RichTextTips
