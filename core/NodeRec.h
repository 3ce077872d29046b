#pragma once
// The record hung on every node of a tree built from a tree table: the
// node's key fields. Made with new by the tree builders; the tree does not
// own it, so whoever clears or deletes nodes frees their records first
// (FreeSubtreeData, FreeTreeData in DbTreeView.h).

#include <QtGlobal>

struct NodeRec {
    double Pt = 0;
    double Fpt = 0;
    double OriginPt = 0;
    bool Jj = false;
    qint16 Type = 0;
    bool Deleted = false;
};

// Values of the tree table's Type column.
enum NodeType : qint16 {
    ntWorksheet = 0,
    ntFolder = 1,
    ntTemplate = 2,
    ntOutsideFolder = 3,
    // 50 + (1 embedded, 0 linked) + 2 x file kind (0 Word, 1 Excel, 2 text, 3 other)
    ntOutsideFirst = 50,
    ntOutsideLast = 57,
};
