/*
 * Shows a project's worksheet tree so the user can pick one. The constructor makes the tree widget
 * and two tables owned by the dialog. LoadWorksheetTree points both tables at the project's
 * working folder and tree table, indexed by Pt, and opens them for BuildTreeFromTable. It closes
 * them again whether or not reading worked. Node records hung on the tree items are freed before
 * each rebuild and when the dialog is destroyed, so SelectedNodeRec is valid only between those
 * points.
 */
#include "TformSelectDoc.h"

#include "DbTreeView.h"
#include "DialogButtons.h"
#include "ProjectFile.h"
#include "TTable.h"
#include "Utility.h"

#include <QFileInfo>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TformSelectDoc::TformSelectDoc(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("formSelectDoc"));
    setWindowTitle(QStringLiteral("选择参考工作表"));
    tvProjectStructure = new QTreeWidget(this);
    tvProjectStructure->setObjectName(QStringLiteral("tvProjectStructure"));
    tvProjectStructure->setHeaderHidden(true);
    tvProjectStructure->setMinimumSize(320, 360);
    btnOK = DialogButton(this, "btnOK", OkCaption, &TformSelectDoc::btnOKClick, EnterKey::Default);
    btnCancel = DialogButton(this, "btnCancel", CancelCaption, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tvProjectStructure, 1);
    layout->addLayout(ButtonRow({btnOK, btnCancel}));
    tbl1 = new TTable(this);
    tbl2 = new TTable(this);
}

TformSelectDoc::~TformSelectDoc() { FormDestroy(); }

void TformSelectDoc::LoadWorksheetTree(ProjectFile *project) {
    // With no project or no tree table the tree keeps whatever it showed before.
    if (!project || !project->table)
        return;
    const QString folder = project->GetWorkFolder();
    const QString table = project->table->TableName();
    // Each table is closed before it is repointed, so a second call for another project starts
    // from closed tables.
    for (TTable *t : {tbl1, tbl2}) {
        t->Close();
        t->SetDatabaseName(folder);
        t->SetTableName(table);
        t->SetIndexFieldNames(QStringLiteral("Pt"));
    }
    try {
        tbl1->Open();
        tbl2->Open();
        // The old items' records are freed while those items still exist, and only then are the
        // items cleared.
        FreeTreeData(tvProjectStructure);
        tvProjectStructure->clear();
        BuildTreeFromTable(tvProjectStructure, tbl1, tbl2, QStringLiteral("Title"), 1);
    } catch (const std::exception &e) {
        // A failed open or build leaves the tree as the catch found it and shows the exception's
        // text as the detail.
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("不能读取工程的工作表。"), mkError, mbOK, e.what());
    }
    // Reached after success and after a caught std::exception alike.
    tbl1->Close();
    tbl2->Close();
}

const NodeRec *TformSelectDoc::SelectedNodeRec() const {
    QTreeWidgetItem *node = tvProjectStructure->currentItem();
    return node ? GetNodeRec(node) : nullptr;
}

void TformSelectDoc::btnOKClick() {
    QTreeWidgetItem *node = tvProjectStructure->currentItem();
    if (!node) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("你没有选择任何工作表。"), mkError, mbOK);
        return;
    }
    const NodeRec *rec = GetNodeRec(node);
    // An item without a record counts as not a worksheet.
    if (!rec || rec->Type != ntWorksheet) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("你选择的不是工作表。"), mkError, mbOK);
        return;
    }
    accept();
}

void TformSelectDoc::FormDestroy() {
    if (tvProjectStructure)
        FreeTreeData(tvProjectStructure);
}
