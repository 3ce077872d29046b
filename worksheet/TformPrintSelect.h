#pragma once
// "选择打印": the documents below one folder or template of a project, with
// a check box each, the number of copies and "不打印模板". A tick on a node
// spreads to its whole subtree; a parent never follows its children. The
// dialog prints nothing: the navigator reads the ticked records
// (GetCheckedDocuments), chkExceptTemplate and lbledtCount after OK.

#include "NodeRec.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TTable;

class TformPrintSelect : public QDialog {
    Q_OBJECT
public:
    explicit TformPrintSelect(QWidget *owner = nullptr);
    // Frees the records of every node (FormDestroy).
    ~TformPrintSelect() override;

    // Fills the tree with the record of rootPt and everything below it, each
    // node unticked, siblings in key order, recycled records included. A key
    // already shown is not followed again, so a table whose parents form a
    // loop ends. The table's filter is as before afterwards. Nothing when
    // rootPt is not in the table.
    void LoadPrintTree(TTable *table, double rootPt);
    // The records of the ticked nodes in tree order (a node before its
    // children): worksheets only, or every type when includeAll.
    const QList<NodeRec *> &GetCheckedDocuments(bool includeAll);

    // The number of copies in lbledtCount; 0 when it is not a whole number
    // above 0.
    int Copies() const;
    // Accepts when the copies are a whole number above 0; otherwise
    // "打印份数必需是大于0的数字！" and the dialog stays open.
    void btnOKClick();

    QTreeWidget *tvProjectDocs = nullptr;
    QCheckBox *chkExceptTemplate = nullptr;
    QLineEdit *lbledtCount = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void AddPrintTreeChildren(QTreeWidgetItem *parentNode, TTable *table, double parentPt, QList<double> &visited);
    QTreeWidgetItem *AddNode(QTreeWidgetItem *parentNode, const QString &title, NodeRec *rec);
    void NodeChanged(QTreeWidgetItem *node, int column);

    QList<NodeRec *> checkedDocuments;
    // Guards the spreading of a tick against the changes it makes itself.
    bool spreading_ = false;
};
