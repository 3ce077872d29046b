#pragma once
// The selected cells of a sheet: one or more blocks (holding with Ctrl adds
// blocks), the last of them active. Blocks are grown to hold every merged
// block they touch whole. The walk delivers each selected cell once: block
// by block in the order they were selected, column by column inside a
// block, a merged block once by its first cell. Free of widget code.

#include "CellRange.h"

#include <QVector>

class Sheet;

class CellSelection {
public:
    bool isEmpty() const { return areas_.isEmpty(); }
    const QVector<CellRange> &areas() const { return areas_; }
    // The active block; an empty range when nothing is selected.
    CellRange active() const { return areas_.isEmpty() ? CellRange() : areas_.last(); }

    void clear();
    // Makes block the only one.
    void set(const CellRange &block);
    // Adds a further block and makes it active.
    void add(const CellRange &block);
    // Replaces the active block (the only one when there is none).
    void setActive(const CellRange &block);
    bool contains(int c, int r) const;

    // The walk: first() starts it again; both answer false when no cell is left.
    bool first(const Sheet &sheet, int &c, int &r);
    bool next(const Sheet &sheet, int &c, int &r);

    // block clamped to the data cells of sheet and grown until every merge
    // it touches lies wholly inside; an empty range when nothing is left.
    static CellRange normalised(const Sheet &sheet, const CellRange &block);

private:
    QVector<CellRange> areas_;
    int walkArea_ = 0, walkC_ = 0, walkR_ = 0;
};
