/*
 * Keeps the selected blocks in areas_ in the order they were selected, with the last one active,
 * and walks their cells one by one. set, add and setActive edit the list and never store an empty
 * block. clear also resets the walk position. The walk keeps its place in walkArea_, walkC_ and
 * walkR_, so first() must start it before next() is called. add and setActive leave that place as
 * it is. normalised is a static helper that clamps a block to the data cells and widens it over
 * merges.
 */
#include "CellSelection.h"

#include "Sheet.h"

void CellSelection::clear() {
    areas_.clear();
    // Resetting the walk here means a walk that was going on finds no further cell, since
    // walkArea_ 0 is not below the size of an empty list.
    walkArea_ = walkC_ = walkR_ = 0;
}

void CellSelection::set(const CellRange &block) {
    clear();
    // An empty block is dropped, so set(empty) leaves no selection at all.
    if (!block.isEmpty())
        areas_.push_back(block);
}

void CellSelection::add(const CellRange &block) {
    if (!block.isEmpty())
        areas_.push_back(block);
}

void CellSelection::setActive(const CellRange &block) {
    // With no block yet, setActive acts like set. An empty block removes the active block instead
    // of storing it, which makes the block before it active.
    if (areas_.isEmpty()) {
        set(block);
        return;
    }
    if (block.isEmpty())
        areas_.removeLast();
    else
        areas_.last() = block;
}

bool CellSelection::contains(int c, int r) const {
    for (const CellRange &a : areas_)
        if (a.contains(c, r))
            return true;
    return false;
}

bool CellSelection::first(const Sheet &sheet, int &c, int &r) {
    // With no blocks, walkC_ and walkR_ keep their old values, but next() stops at once because
    // walkArea_ 0 is not below 0.
    walkArea_ = 0;
    if (!areas_.isEmpty()) {
        walkC_ = areas_[0].c1;
        walkR_ = areas_[0].r1;
    }
    return next(sheet, c, r);
}

bool CellSelection::next(const Sheet &sheet, int &c, int &r) {
    while (walkArea_ < areas_.size()) {
        const CellRange &a = areas_[walkArea_];
        // The column has run past this block, so the walk moves to the next block's top-left. When
        // no block is left, walkArea_ equals the size and the loop ends.
        if (walkC_ > a.c2) {
            if (++walkArea_ < areas_.size()) {
                walkC_ = areas_[walkArea_].c1;
                walkR_ = areas_[walkArea_].r1;
            }
            continue;
        }
        // The cell is taken before the position advances, so every check below may skip it with a
        // plain continue. Rows run fastest: for the block (1,1)-(2,3) the order is (1,1), (1,2),
        // (1,3), (2,1), (2,2), (2,3).
        const int cc = walkC_, rr = walkR_;
        if (++walkR_ > a.r2) {
            walkR_ = a.r1;
            ++walkC_;
        }
        if (!sheet.isValid(cc, rr))
            continue;
        const CellRange m = sheet.mergeRange(cc, rr);
        // A cell is skipped unless mergeRange gives it as its own first cell, so a merged block is
        // delivered once, by its top-left.
        if (m.c1 != cc || m.r1 != rr)
            continue;
        // A cell an earlier block held was delivered there.
        bool seen = false;
        for (int k = 0; k < walkArea_ && !seen; ++k)
            seen = areas_[k].contains(cc, rr);
        if (seen)
            continue;
        c = cc;
        r = rr;
        return true;
    }
    // -1 in both outputs marks the end of the walk.
    c = r = -1;
    return false;
}

CellRange CellSelection::normalised(const Sheet &sheet, const CellRange &block) {
    // Column 0 and row 0 are never kept, so a sheet with fewer than 2 columns or rows has no data
    // cell to select.
    if (block.isEmpty() || sheet.cols() < 2 || sheet.rows() < 2)
        return CellRange();
    CellRange b(std::clamp(block.c1, 1, sheet.cols() - 1), std::clamp(block.r1, 1, sheet.rows() - 1),
                std::clamp(block.c2, 1, sheet.cols() - 1), std::clamp(block.r2, 1, sheet.rows() - 1));
    // Growing over one merge can make the block touch a merge that was checked earlier in the
    // pass, so passes repeat until none grows. For example, take the block (2,2)-(2,2) and the
    // merges (1,3)-(4,3) and (1,2)-(2,3), in that order. The first pass grows the block to
    // (1,2)-(2,3), the second to (1,2)-(4,3), and the third finds nothing more.
    for (bool grown = true; grown;) {
        grown = false;
        for (const CellRange &m : sheet.merges())
            if (m.intersects(b) && !(b.contains(m.c1, m.r1) && b.contains(m.c2, m.r2))) {
                b = CellRange(std::min(b.c1, m.c1), std::min(b.r1, m.r1), std::max(b.c2, m.c2),
                              std::max(b.r2, m.r2));
                grown = true;
            }
    }
    return b;
}
