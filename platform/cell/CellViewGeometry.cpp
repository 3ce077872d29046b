/*
 * Maps between the layout pixels of a SheetLayout and view pixels. A layout coordinate is scaled
 * by k_ and placed at the viewport's top-left; data cells are then shifted back by the scroll. hw_
 * and hh_ are the scaled layout x of column 1 and y of row 1, so column and row 0 stay in place
 * while the rest scrolls. Point lookups run the same mapping backwards and pass the layout
 * coordinate to colAt and rowAt. A negative answer from those is treated as no cell.
 */
#include "CellViewGeometry.h"

#include "Sheet.h"

#include <cmath>

CellViewGeometry::CellViewGeometry(const Sheet &sheet, const QRect &viewport, QPoint scroll)
    : layout_(sheet, sheet.showSideLabel, sheet.showTopLabel), viewport_(viewport), scroll_(scroll),
      k_(sheet.screenScale > 0 ? sheet.screenScale : 1.0) {
    // A heading column 40 layout pixels wide at scale 1.5 is 60 view pixels. floor rounds the same
    // way viewX does, so the first data column starts where the heading ends when the scroll is 0.
    hw_ = int(std::floor(layout_.x(1) * k_));
    hh_ = int(std::floor(layout_.y(1) * k_));
}

QRect CellViewGeometry::dataRect() const {
    return QRect(viewport_.left() + hw_, viewport_.top() + hh_, std::max(0, viewport_.width() - hw_),
                 std::max(0, viewport_.height() - hh_));
}

QPoint CellViewGeometry::maxScroll() const {
    // ceil lets the last partial pixel of the sheet be scrolled into view. A sheet smaller than
    // the viewport answers 0.
    const int w = int(std::ceil(layout_.totalWidth() * k_));
    const int h = int(std::ceil(layout_.totalHeight() * k_));
    return QPoint(std::max(0, w - viewport_.width()), std::max(0, h - viewport_.height()));
}

int CellViewGeometry::viewX(int layoutX) const {
    return viewport_.left() + int(std::floor(layoutX * k_)) - scroll_.x();
}

int CellViewGeometry::viewY(int layoutY) const {
    return viewport_.top() + int(std::floor(layoutY * k_)) - scroll_.y();
}

QPointF CellViewGeometry::dataOrigin() const {
    return QPointF(viewport_.left() - scroll_.x(), viewport_.top() - scroll_.y());
}

QRect CellViewGeometry::cellRect(int c, int r) const { return blockRect(CellRange(c, r, c, r)); }

QRect CellViewGeometry::blockRect(const CellRange &b) const {
    // Index 0 or below means the headings, which take the fixed edges and ignore the scroll. So
    // (0,3)-(0,5) spans x from the viewport's left to left+hw_, with y following the scrolled rows
    // 3 to 5.
    const int left = b.c1 <= 0 ? viewport_.left() : viewX(layout_.x(b.c1));
    const int right = b.c2 <= 0 ? viewport_.left() + hw_ : viewX(layout_.x(b.c2 + 1));
    const int top = b.r1 <= 0 ? viewport_.top() : viewY(layout_.y(b.r1));
    const int bottom = b.r2 <= 0 ? viewport_.top() + hh_ : viewY(layout_.y(b.r2 + 1));
    return QRect(left, top, right - left, bottom - top);
}

int CellViewGeometry::colAtView(int x) const {
    // This is the inverse of viewX. With viewport left 10, scroll 30 and scale 2, x 50 gives
    // layout x (50-10+30)/2 = 35.
    const double lx = (x - viewport_.left() + scroll_.x()) / k_;
    return layout_.colAt(int(std::floor(lx)));
}

int CellViewGeometry::rowAtView(int y) const {
    const double ly = (y - viewport_.top() + scroll_.y()) / k_;
    return layout_.rowAt(int(std::floor(ly)));
}

CellViewGeometry::Hit CellViewGeometry::hit(QPoint p) const {
    Hit h;
    if (!viewport_.contains(p))
        return h;
    // The heading strips are tested on the raw point, since they do not scroll.
    const bool inHeadCol = p.x() < viewport_.left() + hw_;
    const bool inHeadRow = p.y() < viewport_.top() + hh_;
    if (inHeadCol && inHeadRow) {
        h.area = Corner;
        h.col = h.row = 0;
        return h;
    }
    const int c = inHeadCol ? 0 : colAtView(p.x());
    const int r = inHeadRow ? 0 : rowAtView(p.y());
    // A negative index from colAt or rowAt leaves the Hit at Nowhere, with col and row at -1.
    if (c < 0 || r < 0)
        return h;
    h.col = c;
    h.row = r;
    h.area = inHeadRow ? ColumnHeading : inHeadCol ? RowHeading : Cells;
    return h;
}

CellRange CellViewGeometry::cellsIn(const QRect &area) const {
    // Intersecting with dataRect cuts the headings away before any lookup.
    const QRect a = area.intersected(dataRect());
    if (a.isEmpty() || layout_.cols() < 2 || layout_.rows() < 2)
        return CellRange();
    const int c1 = colAtView(a.left()), r1 = rowAtView(a.top());
    if (c1 < 0 || r1 < 0)
        return CellRange();
    // When the far edge gets a negative answer, it is taken as the last column or row; a negative
    // near edge instead gives an empty range.
    int c2 = colAtView(a.right()), r2 = rowAtView(a.bottom());
    if (c2 < 0)
        c2 = layout_.cols() - 1;
    if (r2 < 0)
        r2 = layout_.rows() - 1;
    // dataRect starts at floor(x(1)*k_), which can map back just below layout x(1). max with 1
    // keeps column and row 0 out of the range.
    return CellRange(std::max(c1, 1), std::max(r1, 1), c2, r2);
}
