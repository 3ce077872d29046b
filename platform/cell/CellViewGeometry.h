#pragma once
// Where a sheet lies in a view: the heading column and heading row stay in
// place, the data cells move with the scroll offsets, and everything is
// zoomed by the sheet's screen scale. Maps cells to rectangles in view
// coordinates and points back to cells. Free of widget code, so the
// window-less component answers GetCellRect the same way.

#include "CellRange.h"
#include "SheetLayout.h"

#include <QPoint>
#include <QRect>
#include <QRectF>

class Sheet;

class CellViewGeometry {
public:
    enum Area { Nowhere, Corner, ColumnHeading, RowHeading, Cells };
    struct Hit {
        Area area = Nowhere;
        int col = -1, row = -1;
    };

    // viewport: the part of the view that shows the sheet (headings and
    // cells); scroll: how far the data cells are scrolled, in view pixels.
    CellViewGeometry(const Sheet &sheet, const QRect &viewport, QPoint scroll);

    double scale() const { return k_; }
    const SheetLayout &layout() const { return layout_; }
    const QRect &viewport() const { return viewport_; }
    QPoint scroll() const { return scroll_; }
    // Width of the heading column and height of the heading row (0 when hidden).
    int headingWidth() const { return hw_; }
    int headingHeight() const { return hh_; }
    // The part of the viewport where data cells show.
    QRect dataRect() const;
    // The largest useful scroll offsets.
    QPoint maxScroll() const;

    // The rectangle of a cell, of a block, in view coordinates. Column 0 and
    // row 0 are the headings, which do not scroll.
    QRect cellRect(int c, int r) const;
    QRect blockRect(const CellRange &block) const;
    // View x of a layout x of the data area, and view y likewise.
    int viewX(int layoutX) const;
    int viewY(int layoutY) const;
    // The painter transform that puts layout pixels of the data cells in place.
    QPointF dataOrigin() const;

    // What lies under a point of the view.
    Hit hit(QPoint p) const;
    // The data cells that show, wholly or partly, inside a view rectangle.
    CellRange cellsIn(const QRect &area) const;
    CellRange visibleCells() const { return cellsIn(dataRect()); }

private:
    int colAtView(int x) const;
    int rowAtView(int y) const;

    SheetLayout layout_;
    QRect viewport_;
    QPoint scroll_;
    double k_ = 1;
    int hw_ = 0, hh_ = 0;
};
