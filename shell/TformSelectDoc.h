#pragma once
// "选择参考工作表": picks a worksheet of a project's tree (recycled
// worksheets shown) for "参考其他工作表增加". The caller fills it with
// LoadWorksheetTree, shows it and on OK takes SelectedNodeRec.

#include "NodeRec.h"

#include <QDialog>

class ProjectFile;
class QPushButton;
class QTreeWidget;
class TTable;

class TformSelectDoc : public QDialog {
    Q_OBJECT
public:
    explicit TformSelectDoc(QWidget *owner = nullptr);
    // Frees the node records of the tree.
    ~TformSelectDoc() override;

    // Builds the tree from the project's tree table (its working folder and
    // table name), through two tables of its own that are closed again.
    void LoadWorksheetTree(ProjectFile *project);
    // The record of the selected node, or none; valid while the dialog lives.
    const NodeRec *SelectedNodeRec() const;

    QTreeWidget *tvProjectStructure = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    TTable *tbl1 = nullptr;
    TTable *tbl2 = nullptr;

public slots:
    // Closes with OK only on a worksheet node.
    void btnOKClick();
    void FormDestroy();
};
