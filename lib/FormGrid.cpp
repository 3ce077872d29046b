/*
 * Builds a grid of form cells from a JSON sheet and looks cells up by position or by
 * spreadsheet-style label. fromJson reads the column widths and row heights, then walks each row's
 * cell specs left to right, skipping columns that earlier spans cover. applyJson turns each spec's
 * keys into cell fields and "name=value" note lines, and place then stores the cell. place refuses
 * a cell outside the sheet or overlapping one already placed by calling fail, so any bad spec ends
 * the build with an exception.
 */
#include "FormGrid.h"

#include "BuildFailure.h"

#include <QRegularExpression>

#include <stdexcept>

namespace {

// Both spans are half-open, and both axes must intersect: a cell at column 2 with span 2 covers
// columns 2 and 3, so it does not overlap a cell starting at column 4, because 4 < 2+2 is false.
bool overlaps(const GridCell &a, const GridCell &b) {
    return a.col < b.col + b.colSpan && b.col < a.col + a.colSpan && a.row < b.row + b.rowSpan &&
           b.row < a.row + a.rowSpan;
}

// Names are matched exactly, case included; an unknown name ends the build with the cell's label
// in the message.
GridCell::Look lookFromName(const QString &name, const QString &where) {
    static const QHash<QString, GridCell::Look> looks{
        {"label", GridCell::Label}, {"left", GridCell::LabelLeft}, {"input", GridCell::Input},
        {"title", GridCell::Title}, {"plain", GridCell::Plain},    {"right", GridCell::PlainRight}};
    const auto it = looks.constFind(name);
    if (it == looks.constEnd())
        fail(QStringLiteral("%1: unknown look \"%2\"").arg(where, name));
    return *it;
}

// A whole number prints without a fraction (3.0 gives "3", 2.5 gives "2.5", up to 15 significant
// digits); a value that is neither a number nor a string gives an empty string through toString.
QString jsonText(const QJsonValue &v) {
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == qint64(d) ? QString::number(qint64(d)) : QString::number(d, 'g', 15);
    }
    return v.toString();
}

} // namespace

// Only the text before a line's first '=' is compared, ignoring case; a line with no '=' or
// starting with '=' never matches, and no match gives an empty string.
QString GridCell::noteValue(const QString &name) const {
    for (const QString &line : note) {
        const int eq = line.indexOf('=');
        if (eq > 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

// A matching line is rewritten with this call's spelling of the name, otherwise one is appended,
// so a name keeps one line however often it is set.
void GridCell::setNote(const QString &name, const QString &value) {
    for (QString &line : note) {
        const int eq = line.indexOf('=');
        if (eq > 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            line = name + '=' + value;
            return;
        }
    }
    note << name + '=' + value;
}

// The checkbox state is kept twice: the text as "1" or "0", and a Checked note as "true" or
// "false".
void GridCell::setChecked(bool on) {
    text = on ? QStringLiteral("1") : QStringLiteral("0");
    setNote("Checked", on ? QStringLiteral("true") : QStringLiteral("false"));
}

// Rows are numbered from 1, so the new count is the number of the row just added.
int FormGrid::addRow(int height) {
    rowHeights << height;
    return rows();
}

// The whole span must fit: a cell at column 3 with span 2 needs at least 4 columns. Each new cell
// is checked against every placed one, and the reference returned is to the stored copy.
GridCell &FormGrid::place(const GridCell &cell) {
    const QString where = cellLabel(cell.col, cell.row);
    if (cell.colSpan < 1 || cell.rowSpan < 1 || cell.col < 1 || cell.row < 1 ||
        cell.col + cell.colSpan - 1 > cols() || cell.row + cell.rowSpan - 1 > rows())
        fail(QStringLiteral("%1 (%2x%3) lies outside the %4x%5 sheet")
                 .arg(where)
                 .arg(cell.colSpan)
                 .arg(cell.rowSpan)
                 .arg(cols())
                 .arg(rows()));
    for (const GridCell &other : cells)
        if (overlaps(cell, other))
            fail(QStringLiteral("%1 overlaps %2").arg(where, cellLabel(other.col, other.row)));
    cells << cell;
    return cells.last();
}

// Matches only a cell's top-left corner; a position inside a span gives null, which cellCovering
// answers instead.
GridCell *FormGrid::cellAt(int col, int row) {
    for (GridCell &c : cells)
        if (c.col == col && c.row == row)
            return &c;
    return nullptr;
}

const GridCell *FormGrid::cellAt(int col, int row) const { return const_cast<FormGrid *>(this)->cellAt(col, row); }

const GridCell *FormGrid::cellCovering(int col, int row) const {
    for (const GridCell &c : cells)
        if (col >= c.col && col < c.col + c.colSpan && row >= c.row && row < c.row + c.rowSpan)
            return &c;
    return nullptr;
}

GridCell *FormGrid::cellAtLabel(const QString &label) {
    int c = 0, r = 0;
    return parseLabel(label, c, r) ? cellAt(c, r) : nullptr;
}

// Uses bijective base 26: 28 gives 'B' from (28-1)%26, then n becomes 1 and gives 'A', so "AB"; 26
// gives "Z", and zero or less gives an empty string.
QString FormGrid::colName(int col) {
    QString name;
    for (int n = col; n > 0; n = (n - 1) / 26)
        name.prepend(QChar('A' + (n - 1) % 26));
    return name;
}

QString FormGrid::cellLabel(int col, int row) { return colName(col) + QString::number(row); }

// Accepts one to three letters in either case, then a row from 1 to 999999 with no leading zero,
// after trimming: "ab12" gives column 28 and row 12.
bool FormGrid::parseLabel(const QString &label, int &col, int &row) {
    static const QRegularExpression re(QStringLiteral("^([A-Za-z]{1,3})([1-9][0-9]{0,5})$"));
    const auto m = re.match(label.trimmed());
    if (!m.hasMatch())
        return false;
    int c = 0;
    for (QChar ch : m.captured(1).toUpper())
        c = c * 26 + (ch.unicode() - 'A' + 1);
    col = c;
    row = m.captured(2).toInt();
    return true;
}

// QJsonObject iterates its keys in sorted order, so "in" is applied before "look" and "ro" after
// both; "span", "rspan", "rep" and "at" are read by fromJson and only let through here.
void FormGrid::applyJson(GridCell &cell, const QJsonObject &spec) {
    const QString where = cellLabel(cell.col, cell.row);
    for (auto it = spec.begin(); it != spec.end(); ++it) {
        const QString key = it.key();
        const QJsonValue v = it.value();
        if (key == "t") {
            cell.text = jsonText(v);
        } else if (key == "f") {
            // A formula always starts with '=': "A1+B1" is stored as "=A1+B1".
            cell.text = v.toString();
            if (!cell.text.startsWith('='))
                cell.text.prepend('=');
            cell.formula = true;
        } else if (key == "n") {
            cell.number = v.toDouble();
        } else if (key == "look") {
            cell.look = lookFromName(v.toString(), where);
            // Every look other than Input makes the cell read-only.
            cell.readOnly = cell.look != GridCell::Input;
        } else if (key == "in") {
            if (v.toBool()) {
                cell.look = GridCell::Input;
                cell.readOnly = false;
            }
        } else if (key == "ro") {
            cell.readOnly = v.toBool();
        } else if (key == "bind") {
            cell.setNote("Type", v.toString());
        } else if (key == "bold") {
            // Sets bit 2 only; false leaves any bit already set.
            cell.fontStyle |= v.toBool() ? 2 : 0;
        } else if (key == "size") {
            cell.fontSize = v.toDouble();
        } else if (key == "font") {
            cell.font = v.toString();
        } else if (key == "align") {
            const QString a = v.toString();
            // 'l' is tested before 'r', and 't' before 'b'; a letter may appear anywhere, so "rt"
            // gives 2|8 = 10 and "" gives 4|32 = 36.
            int align = a.contains('l') ? 1 : a.contains('r') ? 2 : 4;
            align |= a.contains('t') ? 8 : a.contains('b') ? 16 : 32;
            cell.align = align;
        } else if (key == "wrap") {
            cell.textStyle = v.toBool() ? 2 : 1;
        } else if (key == "vertical") {
            cell.orientation = v.toBool() ? 3 : 0;
        } else if (key == "dd") {
            QStringList items;
            for (const QJsonValue &item : v.toArray())
                items << item.toString();
            cell.cellType = 3;
            cell.items = items.join('\n');
        } else if (key == "unq") {
            cell.setNote("UnQualifiedWords", v.toString());
        } else if (key == "cb") {
            cell.cellType = 4;
            cell.readOnly = false;
            cell.setChecked(v.toInt() != 0);
        } else if (key == "radio") {
            cell.setNote("radio", v.toString());
        } else if (key == "selfset") {
            cell.setNote("SelfSet", v.toString());
        } else if (key == "name") {
            cell.setNote("name", v.toString());
        } else if (key == "pv") {
            cell.setNote("PrintVisible", jsonText(v));
        } else if (key == "max" || key == "min") {
            // The note keeps the key's own lower-case name and wraps the value in brackets: 5
            // gives "[5]".
            cell.setNote(key, '[' + jsonText(v) + ']');
        } else if (key == "setmax") {
            cell.setNote("SetMax", v.toString());
        } else if (key == "setmin") {
            cell.setNote("SetMin", v.toString());
        } else if (key == "comeva") {
            cell.setNote("ComEva", jsonText(v));
        } else if (key == "summary") {
            cell.setNote("SummaryCol", v.toString());
        } else if (key == "note") {
            const QJsonObject lines = v.toObject();
            for (auto n = lines.begin(); n != lines.end(); ++n)
                cell.setNote(n.key(), jsonText(n.value()));
        } else if (key == "line") {
            cell.bottomLine = v.toBool() ? 2 : 0;
        } else if (key != "span" && key != "rspan" && key != "rep" && key != "at") {
            fail(QStringLiteral("%1: unknown cell key \"%2\"").arg(where, key));
        }
    }
}

FormGrid FormGrid::fromJson(const QJsonObject &sheet) {
    FormGrid grid;
    grid.label = sheet.value("label").toString();
    grid.landscape = sheet.value("landscape").toBool();
    grid.printScale = sheet.value("scale").toDouble(1.0);
    for (const QJsonValue &w : sheet.value("cols").toArray())
        grid.colWidths << w.toInt();
    if (grid.colWidths.isEmpty())
        fail(QStringLiteral("a sheet without columns"));

    // A row is either an array of cells or an object with "h" (default 22) and "cells"; any other
    // value gives a 22-high row with no cells.
    const QJsonArray rows = sheet.value("rows").toArray();
    for (const QJsonValue &rv : rows)
        grid.addRow(rv.isObject() ? rv.toObject().value("h").toInt(22) : 22);

    // covered[r][c]: a cell of an earlier row (or this one) covers it.
    QVector<QVector<bool>> covered(grid.rows() + 1, QVector<bool>(grid.cols() + 2, false));
    for (int r = 1; r <= grid.rows(); ++r) {
        const QJsonValue rv = rows.at(r - 1);
        const QJsonArray cellSpecs = rv.isArray() ? rv.toArray() : rv.toObject().value("cells").toArray();
        int c = 1;
        for (const QJsonValue &cv : cellSpecs) {
            const QJsonObject spec = cv.isObject() ? cv.toObject() : QJsonObject{{"t", cv}};
            // The same spec is placed this many times side by side; zero or a negative count
            // places nothing.
            const int repeat = spec.value("rep").toInt(1);
            if (spec.contains("at")) {
                int atCol = 0, dummy = 0;
                // "1" is appended so the column letters parse as a label, and the start may not
                // lie left of the next free column.
                if (!parseLabel(spec.value("at").toString() + "1", atCol, dummy) || atCol < c)
                    fail(QStringLiteral("row %1: bad start column \"%2\"").arg(r).arg(spec.value("at").toString()));
                c = atCol;
            }
            for (int k = 0; k < repeat; ++k) {
                // If every column to the right is covered, c passes the sheet's width and place
                // then fails.
                while (c <= grid.cols() && covered[r][c])
                    ++c;
                GridCell cell;
                cell.col = c;
                cell.row = r;
                cell.colSpan = spec.value("span").toInt(1);
                cell.rowSpan = spec.value("rspan").toInt(1);
                applyJson(cell, spec);
                // Cells are marked covered only after place accepts them, so the marking stays
                // inside the sheet. A cell at row 3, column 2 with both spans 2 covers columns 2
                // and 3 of rows 3 and 4, and row 4's next cell after column 1 then starts at
                // column 4.
                grid.place(cell);
                for (int rr = r; rr < r + cell.rowSpan; ++rr)
                    for (int cc = c; cc < c + cell.colSpan; ++cc)
                        covered[rr][cc] = true;
                c += cell.colSpan;
            }
        }
    }
    return grid;
}
