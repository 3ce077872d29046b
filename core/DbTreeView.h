#pragma once
// Tree tables shown as trees: building a QTreeWidget from a table (every
// record a node, linked to its parent by key), inserting a record with a
// fresh key between its neighbours, and the node records (NodeRec) and
// images hung on the nodes.
//
// Every node carries a NodeRec* (GetNodeRec) that the tree does not own:
// whoever clears or deletes nodes frees their records first
// (FreeSubtreeData, FreeTreeData, DeleteNode). Node images are indexes into
// the navigator's image list (NodeImageIndex); the icons themselves come
// from SetNodeImageList.

#include "NodeRec.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QtGlobal>

class QTreeWidget;
class QTreeWidgetItem;
class TTable;

// --- Node records and images -----------------------------------------------

NodeRec *GetNodeRec(const QTreeWidgetItem *node);
void SetNodeRec(QTreeWidgetItem *node, NodeRec *rec);

// The node's image index (-1: none), and setting it (the icon follows from
// the image list).
int NodeImageIndex(const QTreeWidgetItem *node);
void SetNodeImage(QTreeWidgetItem *node, int imageIndex);
// The icons of the image indexes, shared by every tree (the navigator's
// ilTreeViewStatus).
void SetNodeImageList(const QList<QIcon> &icons);

// The image a builder gives a record: worksheets 2 (11 not qualified, 6 in
// the recycle bin), folders 0, templates 4, outside files 7 + file kind;
// -1 for folders of outside files and unknown types.
int ImageIndexFor(int type, bool jj, bool deleted);

// Frees the records of node and every node below it (leaving the nodes
// without record), or of every node of the tree.
void FreeSubtreeData(QTreeWidget *tree, QTreeWidgetItem *node);
void FreeTreeData(QTreeWidget *tree);
// Frees the records of a node's subtree and deletes the node.
void DeleteNode(QTreeWidgetItem *node);
// The first node (in display order) whose record has key pt; none when the
// tree shows no such node or there is no tree. Windows keep keys, never
// nodes, and look their node up through this whenever they need it.
QTreeWidgetItem *FindNodeByKey(const QTreeWidget *tree, double pt);

// --- Check boxes -----------------------------------------------------------

// Whether a node's check box is ticked (anything but unchecked).
bool IsNodeChecked(const QTreeWidgetItem *node);
// Ticks or clears a node's check box.
void SetNodeChecked(QTreeWidgetItem *node, bool checked);
// Ticks or clears the box of a node and of every node below it.
void SetSubtreeChecked(QTreeWidgetItem *node, bool checked);

// --- Building --------------------------------------------------------------

// Rebuilds tree from table: one node per record with a key, under its
// parent's node (Fpt 0: top level), captioned from titleField, in key order
// within a pass; records whose parents sort after them are placed in later
// passes. Recycled records are shown for mode 1, follow ShowRecycledDocs for
// mode 0, and are left out otherwise. Each shown record's slot number is
// written to TempId (in one transaction; not for a table that cannot be
// written). When parents are missing or form a loop the tree holds only the
// node "数据不完整". The main window's alphabetical sort is applied. The
// table's filter is off during the build and restored afterwards.
void BuildTreeFromTable(QTreeWidget *tree, TTable *table, TTable *lookupTable, const QString &titleField,
                        quint8 mode);

// Makes the table (opened when inactive) stand on the selected node's
// record; false when there is none.
bool LocateSelectedNode(QTreeWidget *tree, TTable *table);
// Whether a record with key pt exists; the table's position is restored.
bool PtExists(TTable *table, double pt);
// A pseudo-random integer from 6553 to 32767.
int RandomAbove6552();

// Inserts a record after the selected node's record in key order, as its
// child or as its next sibling, with a fresh key between the selected key
// and the next key of the whole table (above the largest key: up to 1 above
// it), and adds its node, selected, where a rebuilt tree would place it.
// originPt -1 means none (the record's OriginPt becomes its own key). jj is
// the verdict of the worksheet the record stands for (record field Jj and
// the node's picture). The new key goes to newPt. None when no node is
// selected or its record is missing.
QTreeWidgetItem *InsertNodeRecord(QTreeWidget *tree, TTable *table, bool asChild, const QString &titleField,
                                  const QString &title, double &newPt, int type, double originPt, bool jj = true);
// The same record as InsertNodeRecord with asChild, below record parentPt
// and without a node (for a parent the tree does not show); the new key, or
// 0 when there is no record parentPt.
double InsertChildRecord(TTable *table, double parentPt, const QString &titleField, const QString &title, int type,
                         double originPt, bool jj = true);
// The same record below record parentPt, placed in key order right after
// record afterPt (one of parentPt's children, or parentPt itself); the new
// key, or 0 when there is no record afterPt.
double InsertRecordAfter(TTable *table, double afterPt, double parentPt, const QString &titleField,
                         const QString &title, int type, double originPt, bool jj = true);

// Adds the records below parentPt as children of parent, level by level
// (folders, worksheets, templates). The table is left filtered on the last
// parent visited.
void AddChildNodes(QTreeWidget *tree, QTreeWidgetItem *parent, TTable *table, double parentPt);

// A key rounded as stored: 14 significant digits, at most 13 decimals.
double RoundKey(double key);
