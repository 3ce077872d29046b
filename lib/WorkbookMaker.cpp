/*
 * Fills the spreadsheet component's workbook from FormGrid sheets. build() clears it, inserts
 * sheets until their count matches, and lets buildSheet() lay out each one; it then applies the
 * first sheet's print settings and checks the pagination of every sheet. A cell's look supplies
 * defaults for alignment, text style, font style and size, and frame, and the cell's own nonzero
 * fields override them. save() sets the password before saving, so the password applies to that
 * file.
 */
#include "WorkbookMaker.h"

#include "CellPrinter.h"
#include "CllCodec.h"
#include "TCell.h"

#include <stdexcept>

namespace {

// Per-look defaults: align and textStyle are used when the cell's own value is 0, while fontStyle
// is OR-ed with the cell's bits.
struct LookDefaults {
    int align;
    int textStyle;
    int fontStyle;
    double fontSize;
    bool framed;
};

LookDefaults defaultsOf(GridCell::Look look) {
    switch (look) {
    case GridCell::Label:
        return {4 | 32, 2, 0, 10, true};
    case GridCell::LabelLeft:
        return {1 | 32, 2, 0, 10, true};
    case GridCell::Input:
        return {1 | 32, 2, 0, 10, true};
    case GridCell::Title:
        return {4 | 32, 1, 2, 16, false};
    case GridCell::Plain:
        return {1 | 32, 1, 0, 9, false};
    case GridCell::PlainRight:
        return {2 | 32, 1, 0, 10, false};
    }
    // Reached only for a look value outside the listed cases; the zeros leave every setting to the
    // cell and draw no frame.
    return {0, 0, 0, 0, false};
}

void buildSheet(TCell &t, int s, const FormGrid &g) {
    t.SetCurSheet(s);
    Sheet *sheet = t.workbook().sheet(s);
    // One extra column and row are added because the loops address cells from 1 to cols() and
    // rows().
    sheet->resize(g.cols() + 1, g.rows() + 1);
    t.SetSheetLabel(s, g.label.isEmpty() ? Sheet::PageLabel(s) : g.label);
    for (int c = 1; c <= g.cols(); ++c)
        t.SetColWidth(0, g.colWidths[c - 1], c, s);
    for (int r = 1; r <= g.rows(); ++r)
        t.SetRowHeight(0, g.rowHeights[r - 1], r, s);

    for (const GridCell &cell : g.cells) {
        const int c = cell.col, r = cell.row;
        // A span of 1 gives c2 == c and r2 == r, so only a larger span merges. For example,
        // colSpan 2 at column 3, row 4 merges (3,4)-(4,4).
        const int c2 = c + cell.colSpan - 1, r2 = r + cell.rowSpan - 1;
        if (c2 > c || r2 > r)
            t.MergeCells(c, r, c2, r2);
        const LookDefaults d = defaultsOf(cell.look);
        if (cell.number)
            t.D(c, r, s, *cell.number);
        else if (!cell.text.isEmpty())
            t.S(c, r, s, cell.text);
        if (!cell.font.isEmpty())
            t.SetCellFont(c, r, s, t.FindFontIndex(cell.font, 1));
        const double size = cell.fontSize > 0 ? cell.fontSize : d.fontSize;
        if (size != 10)
            t.SetCellFontSize(c, r, s, size);
        if (const int style = d.fontStyle | cell.fontStyle)
            t.SetCellFontStyle(c, r, s, style);
        t.SetCellAlign(c, r, s, cell.align ? cell.align : d.align);
        t.SetCellTextStyle(c, r, s, cell.textStyle ? cell.textStyle : d.textStyle);
        if (cell.orientation)
            t.SetCellTextOrientation(c, r, s, cell.orientation);
        // The frame, the bottom border and the input style cover the whole merged block. The
        // value, font, alignment, type and note go only to its top-left cell.
        if (d.framed)
            t.DrawGridLine(c, r, c2, r2, 1, 2, -1);
        if (cell.bottomLine)
            for (int cc = c; cc <= c2; ++cc)
                t.SetCellBorder(cc, r2, s, 3, cell.bottomLine);
        for (int rr = r; rr <= r2; ++rr)
            for (int cc = c; cc <= c2; ++cc)
                t.SetCellInput(cc, rr, s, cell.readOnly ? 5 : 1);
        if (cell.cellType) {
            t.SetCellType(c, r, s, cell.cellType);
            if (cell.cellType == 3)
                t.SetDroplistCell(c, r, s, cell.items, 0);
        }
        if (!cell.note.isEmpty())
            t.SetCellNote(c, r, s, WorkbookMaker::noteText(cell.note));
    }
}

} // namespace

namespace WorkbookMaker {

QString noteText(const QStringList &lines) {
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

void build(TCell &cell, const QVector<FormGrid> &sheets) {
    // Clearing first makes the workbook hold exactly the given sheets; an empty list leaves it
    // cleared, with no print settings applied.
    cell.workbook().clear();
    if (sheets.isEmpty())
        return;
    if (sheets.size() > 1)
        cell.InsertSheet(1, int(sheets.size()) - 1);
    for (int s = 0; s < sheets.size(); ++s)
        buildSheet(cell, s, sheets[s]);
    const FormGrid &first = sheets.first();
    // Margins, paper, scale and orientation come from the first sheet only and hold for the whole
    // workbook.
    cell.PrintSetMargin(first.marginTopBottom, first.marginLeftRight, first.marginTopBottom, first.marginLeftRight);
    cell.PrintSetPaper(9);
    cell.PrintSetScale(first.printScale);
    cell.workbook().print.orientation = first.landscape ? 1 : 0;
    // Every sheet prints on whole pages of the paper: all its columns fit
    // the width between the margins.
    for (int s = 0; s < sheets.size(); ++s)
        for (const PrintPage &page : CellPrinter::paginate(cell.workbook(), s))
            if (page.block.c1 != 1)
                throw std::runtime_error(
                    QStringLiteral("sheet \"%1\" is wider than the page").arg(sheets[s].label).toStdString());
    // Leaves the first sheet current with the cursor at (1,1) and the workbook marked unmodified.
    cell.SetCurSheet(0);
    cell.MoveToCell(1, 1);
    cell.SetModified(0);
}

void save(TCell &cell, const QString &path, const QString &password) {
    cell.SetFilePassword(password);
    // A result of zero or below is a failure; CllCodec turns the code into the message text.
    const int rc = cell.SaveFile(path, 1);
    if (rc <= 0)
        throw std::runtime_error(QStringLiteral("%1: %2").arg(path, CllCodec::resultText(rc)).toStdString());
}

} // namespace WorkbookMaker
