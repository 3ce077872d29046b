#pragma once
// Paints a sheet, or a block of it, onto any QPainter: backgrounds, grid
// lines, pictures, texts (font, colour, alignment, wrap, cut-off,
// orientation), check boxes, drop-down markers, borders and diagonal lines,
// merged blocks drawn once. The widget, printing and picture export all use
// it, so screen, paper and PDF agree.
//
// Coordinates are SheetLayout pixels (96 dpi, scale 1); the caller's painter
// transform places and scales them.

#include "CellRange.h"

#include <QColor>
#include <QString>

class CellRenderCache;
class QPainter;
class Workbook;
class SheetLayout;

struct RenderOptions {
    bool printing = false;    // print-hidden cells are left out; no drop-down markers
    bool gridLines = true;    // light lines between cells
    int rdonlyColor = -1;     // background of read-only cells without their own (0x00BBGGRR, -1 none)
    int numColor = -1;        // text colour of number cells without their own
    int formulaColor = -1;    // text colour of formula cells without their own
    CellRenderCache *cache = nullptr; // screen painting: layouts and pictures kept between paints
};

namespace CellRenderer {

// Paints the data cells of block (clamped to the sheet) of sheet s.
void paint(QPainter &painter, const Workbook &book, int s, const SheetLayout &layout, const CellRange &block,
           const RenderOptions &options);
// Paints the column headings of columns c1..c2 in the band top..top+height,
// and the row headings of rows r1..r2 in the band left..left+width.
void paintColumnHeadings(QPainter &painter, const SheetLayout &layout, int c1, int c2, int top, int height);
void paintRowHeadings(QPainter &painter, const SheetLayout &layout, int r1, int r2, int left, int width);

// The text of a cell as it is laid out to wrap: a date as the forms write
// it ("2026年12月14日", "2026年 3月 5日") keeps every number with its
// unit, so that a narrow cell breaks it only between its year, month and
// day. Any other text is returned as it is.
QString wrappingText(const QString &text);

// A colour from the program's 0x00BBGGRR form.
inline QColor fromBgr(quint32 bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

} // namespace CellRenderer
