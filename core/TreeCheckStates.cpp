// Check boxes of tree nodes, kept as the items' check states of column 0.

#include "DbTreeView.h"

#include <QTreeWidgetItem>

bool IsNodeChecked(const QTreeWidgetItem *node) { return node && node->checkState(0) != Qt::Unchecked; }

void SetNodeChecked(QTreeWidgetItem *node, bool checked) {
    if (node)
        node->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void SetSubtreeChecked(QTreeWidgetItem *node, bool checked) {
    if (!node)
        return;
    SetNodeChecked(node, checked);
    for (int i = 0; i < node->childCount(); ++i)
        SetSubtreeChecked(node->child(i), checked);
}
