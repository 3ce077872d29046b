/*
 * Splits and joins lists of lines, and finds, reads, sets and removes name=value entries in them.
 * Value, Set and Remove all find their line through IndexOf, so they share its rules: a
 * case-insensitive match on the part before the first '=', and the first match only. FromBytes and
 * ToBytes wrap Split and Join with GB18030 decoding and encoding.
 */
#include "NameValueLines.h"

#include "Gb18030.h"

namespace NameValueLines {

QStringList Split(const QString &text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF counts as one break: with "a\r\nb" the LF is skipped, giving "a" and "b" with no
        // empty line between.
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // A text ending in a break leaves start equal to n and adds nothing, so "a\n" gives just "a"
    // and an empty text gives an empty list.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString Join(const QStringList &lines) {
    QString text;
    for (const QString &line : lines) {
        text += line;
        // Join of Split may differ from its input: a lone CR or LF becomes CR LF, and a final
        // break is always added.
        text += QStringLiteral("\r\n");
    }
    return text;
}

QStringList FromBytes(const QByteArray &bytes) { return Split(Gb18030::decode(bytes)); }

QByteArray ToBytes(const QStringList &lines) { return Gb18030::encode(Join(lines)); }

QString NameOf(const QString &line) {
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? line : line.left(eq);
}

QString ValueOf(const QString &line) {
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.mid(eq + 1);
}

int IndexOf(const QStringList &lines, const QString &name) {
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const qsizetype eq = line.indexOf(u'=');
        // A line without '=' never matches, even when the whole line equals name.
        if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString Value(const QStringList &lines, const QString &name) {
    const int i = IndexOf(lines, name);
    return i < 0 ? QString() : ValueOf(lines.at(i));
}

void Set(QStringList &lines, const QString &name, const QString &value) {
    const int i = IndexOf(lines, name);
    if (i < 0)
        lines.append(name + u'=' + value);
    else if (value.isEmpty())
        lines.removeAt(i);
    else
        lines[i] = name + u'=' + value;
}

bool Remove(QStringList &lines, const QString &name) {
    const int i = IndexOf(lines, name);
    if (i < 0)
        return false;
    lines.removeAt(i);
    return true;
}

} // namespace NameValueLines
