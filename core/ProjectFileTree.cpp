// ProjectFile: building the project's tree, filtered by the speciality mask
// or as a flat list of worksheets.

#include "ProjectFile.h"

#include "DbTreeView.h"
#include "INavigator.h"
#include "KeyText.h"
#include "LongWork.h"
#include "ProgramGlobals.h"
#include "Specialities.h"
#include "TField.h"
#include "TTable.h"

#include <QCoreApplication>
#include <QSet>
#include <QScrollBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Worksheet nodes of the flat list let pending messages run this often.
constexpr int RepaintEvery = 64;

// Adds every worksheet under rootPt as a top-level node of tree, depth first. A record's worksheet
// children come before the worksheets of its other children, which are recursed into. visited
// holds the Pt values already entered, so a record that is reached twice, or a parent loop, is
// walked only once. added counts the nodes made across the whole walk.
void addSubtree(ProjectFile *project, QTreeWidget *tree, double rootPt, QSet<double> &visited, int &added) {
    if (visited.contains(rootPt))
        return; // a parent loop in the table
    visited.insert(rootPt);
    TTable *table = project->table.get();
    // Filters the shared table down to the direct children of rootPt, then collects their keys
    // before any record is visited by key.
    table->SetFilter(QStringLiteral("fpt=") + KeyText::FromDouble(rootPt));
    table->SetFiltered(true);
    QList<double> worksheets, others;
    for (table->First(); !table->Eof(); table->Next()) {
        const double pt = table->FieldByName(QStringLiteral("Pt"))->AsFloat();
        if (table->FieldByName(QStringLiteral("Type"))->AsInteger() == ntWorksheet)
            worksheets.append(pt);
        else
            others.append(pt);
    }
    // The filter must be cleared before FindKey and before recursing, because both reposition the
    // same table and need all of its records.
    table->SetFiltered(false);
    table->SetFilter(QString());

    TField *deletedField = table->FindField(QStringLiteral("Deleted"));
    TField *originField = table->FindField(QStringLiteral("OriginPt"));
    for (const double pt : std::as_const(worksheets)) {
        // A worksheet that can no longer be found by its key is skipped.
        if (!table->FindKey({pt}))
            continue;
        auto *rec = new NodeRec;
        rec->Pt = pt;
        rec->Fpt = table->FieldByName(QStringLiteral("Fpt"))->AsFloat();
        // OriginPt and Deleted are optional columns. When a column is absent, the value reads as 0
        // or false.
        rec->OriginPt = originField ? originField->AsFloat() : 0;
        rec->Jj = table->FieldByName(QStringLiteral("Jj"))->AsBoolean();
        rec->Type = qint16(table->FieldByName(QStringLiteral("Type"))->AsInteger());
        rec->Deleted = deletedField && deletedField->AsBoolean();
        auto *node = new QTreeWidgetItem(QStringList{table->FieldByName(QStringLiteral("Title"))->AsString()});
        SetNodeRec(node, rec);
        // A deleted node gets image 6 whatever its Jj value. Otherwise Jj chooses between image 2
        // and image 11.
        SetNodeImage(node, rec->Deleted ? 6 : (rec->Jj ? 2 : 11));
        tree->addTopLevelItem(node);
        // Every 64th node repaints the tree and lets pending events run, so a long list shows
        // progress. For example, 130 nodes repaint after the 64th and the 128th.
        if (++added % RepaintEvery == 0) {
            tree->repaint();
            LongWork::LetPaint();
        }
    }
    // Non-worksheet records add no node themselves; their subtrees follow this level's worksheets.
    for (const double pt : std::as_const(others))
        addSubtree(project, tree, pt, visited, added);
}

} // namespace

// When the table has no name, nothing is opened and false is returned. Otherwise each table that
// is not yet active is opened.
bool ProjectFile::ActivateTables() {
    if (table->TableName().isEmpty())
        return false;
    if (!table->Active())
        table->Open();
    if (!lookupTable->Active())
        lookupTable->Open();
    return true;
}

// Returns an empty string when the table can serve the tree, and a message for the user otherwise.
// detail is written only when reading a record throws.
QString ProjectFile::TreeTableFault(QString *detail) const {
    // The tree reads the first five of every record, a worksheet window the
    // others of its own.
    static const char *const Columns[] = {"Pt",      "Fpt",      "Title",    "Type",       "Jj",
                                          "Deleted", "OriginPt", "FileName", "CreateTime", "ModifyTime"};
    QStringList missing;
    // Every missing column is listed in the message, not just the first.
    for (const char *column : Columns)
        if (!table->FindField(QLatin1String(column)))
            missing.append(QStringLiteral("“%1”").arg(QLatin1String(column)));
    if (!missing.isEmpty())
        return QStringLiteral("工程的表缺少%1列。").arg(missing.join(u'、'));
    try {
        TField *pt = table->FieldByName(QStringLiteral("Pt"));
        TField *fpt = table->FieldByName(QStringLiteral("Fpt"));
        TField *title = table->FieldByName(QStringLiteral("Title"));
        TField *type = table->FieldByName(QStringLiteral("Type"));
        TField *jj = table->FieldByName(QStringLiteral("Jj"));
        // Every record is read once through the five fields the tree uses, so a bad value shows up
        // here rather than while the tree is built. The values read are discarded.
        for (table->First(); !table->Eof(); table->Next()) {
            pt->AsFloat();
            fpt->AsFloat();
            title->AsString();
            type->AsInteger();
            jj->AsBoolean();
        }
        // Leaves the cursor back on the first record after the full pass.
        table->First();
    } catch (const std::exception &e) {
        *detail = QString::fromUtf8(e.what());
        return QStringLiteral("工程的表有记录不能读取。");
    }
    return QString();
}

// Builds the whole tree and removes the roots of unchecked specialities. When a navigator exists
// but its tree form is not shown, BuildTreeBySpeciality builds the tree instead.
void ProjectFile::RefreshTree() {
    if (!treeView)
        return;
    BusyScope busy(this);
    INavigator *navigator = ProgramGlobals::formContent();
    // Focus is noted before the tree is hidden and is given back on every exit that shows the tree
    // again.
    const bool hadFocus = treeView->hasFocus();
    if (!navigator || navigator->IsTreeFormShown()) {
        // Hidden while it is rebuilt: the roots of specialities the project
        // does not show are made and dropped without being seen.
        treeView->setVisible(false);
        FreeTreeData(treeView);
        if (!ActivateTables()) {
            treeView->clear();
            treeView->setVisible(true);
            if (hadFocus)
                treeView->setFocus();
            return;
        }
        BuildTreeFromTable(treeView, table.get(), lookupTable.get(), QStringLiteral("Title"), 0);
        if (navigator) {
            bool ok = false;
            // A CheckStatus value that does not parse as an unsigned number counts as no
            // specialities checked, so every speciality root is then removed.
            const unsigned mask = GetSysProperty(QStringLiteral("CheckStatus")).toUInt(&ok);
            const unsigned checked = ok ? mask : 0;
            // The loop walks backwards, so deleting a top-level node does not shift the indexes
            // still to be visited.
            for (int i = treeView->topLevelItemCount() - 1; i >= 0; --i) {
                QTreeWidgetItem *node = treeView->topLevelItem(i);
                const NodeRec *rec = GetNodeRec(node);
                if (!rec)
                    continue;
                for (const Speciality &speciality : Specialities) {
                    if (rec->Pt == navigator->GetRootPt(speciality.bit) && !(checked & speciality.bit)) {
                        DeleteNode(node);
                        break;
                    }
                }
            }
        }
    } else {
        BuildTreeBySpeciality();
    }
    treeView->setVisible(true);
    if (hadFocus)
        treeView->setFocus();
}

// Rebuilds the tree like RefreshTree but restores expansion, the current node and the scroll
// position. Nodes are matched by Pt, because the old items are destroyed by the rebuild.
void ProjectFile::RefreshTreeKeepingView() {
    if (!treeView) {
        RefreshTree();
        return;
    }
    QSet<double> expanded;
    for (QTreeWidgetItemIterator it(treeView); *it; ++it)
        if (const NodeRec *rec = GetNodeRec(*it); rec && (*it)->isExpanded())
            expanded.insert(rec->Pt);
    // The current node, else the nearest of its ancestors still shown.
    QList<double> currentChain;
    // The chain runs from the current node up to the top, so the first Pt found again after the
    // rebuild is the nearest node still shown.
    for (QTreeWidgetItem *node = treeView->currentItem(); node; node = node->parent())
        if (const NodeRec *rec = GetNodeRec(node))
            currentChain.append(rec->Pt);
    const int scrolled = treeView->verticalScrollBar()->value();

    RefreshTree();

    for (QTreeWidgetItemIterator it(treeView); *it; ++it)
        if (const NodeRec *rec = GetNodeRec(*it); rec && expanded.contains(rec->Pt))
            (*it)->setExpanded(true);
    for (const double pt : std::as_const(currentChain))
        if (QTreeWidgetItem *node = FindNodeByKey(treeView, pt)) {
            treeView->setCurrentItem(node);
            break;
        }
    // The scroll position is restored last, after expanding nodes has changed the content's
    // height.
    treeView->verticalScrollBar()->setValue(scrolled);
}

// Lists the worksheets of each checked speciality as one flat list. With no navigator, or tables
// that cannot be opened, the tree is left empty.
void ProjectFile::BuildTreeBySpeciality() {
    if (!treeView)
        return;
    FreeTreeData(treeView);
    treeView->clear();
    INavigator *navigator = ProgramGlobals::formContent();
    if (!navigator || !ActivateTables())
        return;
    for (const Speciality &speciality : Specialities)
        if (navigator->IsSpecialityChecked(speciality.bit))
            AddSubtree(treeView, navigator->GetRootPt(speciality.bit));
}

void ProjectFile::AddSubtree(QTreeWidget *tree, double rootPt) {
    if (!tree || !ActivateTables())
        return;
    // visited is fresh for each call, so a worksheet reachable from two checked speciality roots
    // is listed once for each.
    QSet<double> visited;
    int added = 0;
    addSubtree(this, tree, rootPt, visited, added);
}
