/*
 * Converts between column numbers and letter names and reads A1 labels into column and row
 * numbers. parseArea() splits at the first colon and reads each end with parseCell().
 */
#include "CellLabel.h"

#include <algorithm>

namespace CellLabel {

QString columnName(int col) {
    QString s;
    while (col > 0) {
        // This is base 26 with no zero digit. For 28: d=1 gives 'B' and col becomes 1; then d=0
        // gives 'A', so the result is "AB".
        const int d = (col - 1) % 26;
        s.prepend(QChar('A' + d));
        col = (col - 1) / 26;
    }
    return s;
}

QString cellName(int col, int row) {
    if (col < 1 || row < 1 || col > MaxCol || row > MaxRow)
        return QString();
    return columnName(col) + QString::number(row);
}

bool parseCell(const QString &label, int &col, int &row) {
    const QString t = label.trimmed();
    int i = 0;
    const int n = int(t.size());
    if (i < n && t[i] == u'$')
        ++i;
    int c = 0, letters = 0;
    // A fourth letter is read only so that the letters > 3 test rejects the label.
    while (i < n && letters < 4) {
        const QChar ch = t[i].toUpper();
        if (ch < u'A' || ch > u'Z')
            break;
        c = c * 26 + (ch.unicode() - 'A' + 1);
        ++letters;
        ++i;
    }
    if (letters == 0 || letters > 3)
        return false;
    if (i < n && t[i] == u'$')
        ++i;
    long long r = 0;
    int digits = 0;
    // Only ASCII digits count, and at most eight of them, so r cannot overflow; an eight-digit row
    // above MaxRow then fails the range check.
    while (i < n && t[i].isDigit() && t[i].unicode() < 128 && digits < 8) {
        r = r * 10 + (t[i].unicode() - '0');
        ++digits;
        ++i;
    }
    // Anything left after the digits fails the whole label: for "A1 B" the space stops the digits
    // short of the end.
    if (digits == 0 || i != n || r < 1 || r > MaxRow || c > MaxCol)
        return false;
    col = c;
    row = int(r);
    return true;
}

bool parseArea(const QString &label, int &c1, int &r1, int &c2, int &r2) {
    const int colon = int(label.indexOf(u':'));
    int a, b, c, d;
    if (colon < 0) {
        if (!parseCell(label, a, b))
            return false;
        c1 = c2 = a;
        r1 = r2 = b;
        return true;
    }
    if (!parseCell(label.left(colon), a, b) || !parseCell(label.mid(colon + 1), c, d))
        return false;
    // The two ends may come in either order: "C4:A1" gives columns 1..3 and rows 1..4.
    c1 = std::min(a, c);
    c2 = std::max(a, c);
    r1 = std::min(b, d);
    r2 = std::max(b, d);
    return true;
}

} // namespace CellLabel
