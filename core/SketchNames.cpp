/*
 * Builds and checks sketch file names and turns paper colours between 0xBBGGRR and "#rrggbb".
 * FilesIn keeps the names of a folder that pass IsSketchName and counts its listings for tests.
 */
#include "SketchNames.h"

#include "KeyText.h"

#include <QDir>
#include <QRegularExpression>

#include <atomic>

namespace SketchNames {

namespace {

std::atomic<int> listings{0};

} // namespace

// Red, 0x0000FF, gives "#ff0000": the low byte comes first, written as two lowercase hex digits.
QString PaperText(quint32 color) {
    return QStringLiteral("#%1%2%3")
        .arg(color & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((color >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((color >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

quint32 PaperColor(const QString &text) {
    static const QRegularExpression re(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return WhitePaper;
    const uint rgb = t.mid(1).toUInt(nullptr, 16);
    // "#ff8000" gives rgb 0xFF8000, reordered to 0x0080FF: red to the low byte, blue to the high
    // one.
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

QString CellPart(int sheet, const QString &label, int n) {
    QString part = QString::number(sheet) + u'!' + label;
    // n of 1 or less adds nothing, matching IsCellPart, which takes a suffix only from 2 upward.
    if (n >= 2)
        part += u'!' + QString::number(n);
    return part;
}

QString FileName(double pt, const QString &cellPart) { return KeyText::FromDouble(pt) + u'!' + cellPart; }

bool IsCellPart(const QString &part) {
    // Sheet 0 or up to five digits without a leading zero, one to three capitals with a row of one
    // to seven digits not starting with 0, and an optional "!n" for n from 2 to 999999.
    static const QRegularExpression re(QStringLiteral("\\A(0|[1-9][0-9]{0,4})![A-Z]{1,3}[1-9][0-9]{0,6}(![2-9]|![1-9][0-9]{1,5})?\\z"));
    return re.match(part).hasMatch();
}

bool IsSketchName(const QString &name) {
    const int bang = name.indexOf(u'!');
    if (bang <= 0)
        return false;
    const QString key = name.left(bang);
    const auto value = KeyText::ToDouble(key);
    // The key must read back as exactly the text FromDouble writes, so each key has a single
    // spelling and SketchIndex lookups find it.
    return value && KeyText::FromDouble(*value) == key && IsCellPart(name.mid(bang + 1));
}

QStringList FilesIn(const QString &folder) {
    ++listings;
    QStringList names;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (IsSketchName(name))
            names << name;
    return names;
}

int ListingsForTests() { return listings.load(); }

} // namespace SketchNames
