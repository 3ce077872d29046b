#pragma once
// A worksheet layout before it becomes a workbook: column widths, row
// heights and the cells placed on them, each with its span, text, look,
// input rules and the name=value lines of its note. The layouts of the
// record forms and the hand-drawn sheets of the library sources both end up
// here, and WorkbookMaker turns a grid into a sheet of a TCell.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

struct GridCell {
    // Looks a cell can take; each sets font, alignment and frame together.
    enum Look {
        Label,      // framed, centred, read-only caption
        LabelLeft,  // framed, left-aligned, read-only caption
        Input,      // framed, editable, left-aligned, wrapping
        Title,      // unframed, bold, large, centred heading
        Plain,      // unframed text
        PlainRight, // unframed, right-aligned
    };

    int col = 1, row = 1; // first data cell of the block (1-based)
    int colSpan = 1, rowSpan = 1;
    QString text;
    bool formula = false;     // text is a formula ("=...")
    std::optional<double> number;
    Look look = Label;
    bool readOnly = true;
    int align = 0;            // 0: the look's alignment
    int fontStyle = 0;        // bits 2 bold, 4 italic, 8 underline (added to the look's)
    double fontSize = 0;      // 0: the look's size
    QString font;             // empty: default
    int textStyle = 0;        // 0: the look's (wrap for inputs and framed labels)
    int orientation = 0;      // 3: vertical text
    int cellType = 0;         // 3 drop-down list, 4 check box
    QString items;            // drop-down items, one per line
    QStringList note;         // name=value lines
    int bottomLine = 0;       // unframed cells: a line under the block (2 thin)

    // The value of a note line (case-insensitive name), or empty.
    QString noteValue(const QString &name) const;
    void setNote(const QString &name, const QString &value);
    // A check box's state: its text ("1" or "0") and its "Checked" note.
    void setChecked(bool on);
};

class FormGrid {
public:
    QString label;                 // the sheet's tab label
    QVector<int> colWidths;        // data columns 1..n, pixels at 96 dpi
    QVector<int> rowHeights;       // data rows 1..n
    QVector<GridCell> cells;
    bool landscape = false;
    double printScale = 1.0;
    int marginLeftRight = 150;     // tenths of a millimetre
    int marginTopBottom = 150;

    int cols() const { return int(colWidths.size()); }
    int rows() const { return int(rowHeights.size()); }

    // Appends a row of the given height and returns its number.
    int addRow(int height);
    // Places a cell; the block must lie inside the grid and overlap no other.
    // Throws std::runtime_error otherwise, naming the cell.
    GridCell &place(const GridCell &cell);
    // The cell whose block starts at (col, row), or null.
    GridCell *cellAt(int col, int row);
    const GridCell *cellAt(int col, int row) const;
    // The cell whose block covers (col, row), or null.
    const GridCell *cellCovering(int col, int row) const;
    // The cell at an A1-style label ("D12"), or null.
    GridCell *cellAtLabel(const QString &label);

    // Reads a hand-drawn sheet: {"label":"评分表", "cols":[widths], "rows":[{"h":22,"cells":[...]}]}
    // (optional "landscape", "scale").
    // Cells are placed left to right, skipping positions that a cell above
    // still covers. A cell is a text (a framed caption) or an object:
    //   t text, f formula, n number, span, rspan, rep (repeat the cell),
    //   at (start column label, "E"), look (label, left, input, title,
    //   plain, right), in (editable), bind (bound project property),
    //   bold, size, font, align (l, c, r, plus t for top), wrap, vertical,
    //   dd (drop-down items), unq (failing answers), cb (check box 0/1),
    //   radio, selfset, name, pv (PrintVisible), max, min, setmax, setmin,
    //   comeva, summary, note ({name: value}), line (a line under it).
    // Throws std::runtime_error naming the row and cell of a mistake.
    static FormGrid fromJson(const QJsonObject &sheet);

    // Column letters of a data column (1 -> "A", 27 -> "AA") and a label.
    static QString colName(int col);
    static QString cellLabel(int col, int row);
    // A label back to a cell; false when it is none.
    static bool parseLabel(const QString &label, int &col, int &row);

    // Applies the cell description keys of fromJson to a cell (shared by
    // the record forms, which take the same keys in their item lists).
    static void applyJson(GridCell &cell, const QJsonObject &spec);
};
