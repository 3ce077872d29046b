/*
 * Builds prefix sums of column widths and row heights, so that xs_[c] and ys_[r] are the left and
 * top edges; a hidden heading line adds zero. colAt and rowAt find a line by binary search.
 */
#include "SheetLayout.h"

#include "Sheet.h"

#include <algorithm>

SheetLayout::SheetLayout(const Sheet &sheet, bool showSide, bool showTop) {
    xs_.resize(size_t(sheet.cols()) + 1);
    ys_.resize(size_t(sheet.rows()) + 1);
    xs_[0] = ys_[0] = 0;
    for (int c = 0; c < sheet.cols(); ++c)
        xs_[size_t(c) + 1] = xs_[size_t(c)] + (c == 0 && !showSide ? 0 : sheet.colWidth(c));
    for (int r = 0; r < sheet.rows(); ++r)
        ys_[size_t(r) + 1] = ys_[size_t(r)] + (r == 0 && !showTop ? 0 : sheet.rowHeight(r));
}

int SheetLayout::colAt(int px) const {
    if (px < 0 || px >= xs_.back())
        return -1;
    // The first edge past px, minus one, is the column. With widths 40 and 64, xs_ is 0, 40, 104,
    // so px 40 gives column 1.
    return int(std::upper_bound(xs_.begin(), xs_.end(), px) - xs_.begin()) - 1;
}

int SheetLayout::rowAt(int py) const {
    if (py < 0 || py >= ys_.back())
        return -1;
    return int(std::upper_bound(ys_.begin(), ys_.end(), py) - ys_.begin()) - 1;
}
